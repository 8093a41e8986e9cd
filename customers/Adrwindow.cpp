#include "customers/Adrwindow.h"

#include "core/app/WindowRegistry.h"
#include "core/controls/DbControls.h"
#include "core/controls/DbGrid.h"
#include "core/controls/DbRadioGroup.h"
#include "core/controls/Modal.h"
#include "core/controls/SafeConnect.h"
#include "core/controls/Shell.h"
#include "core/controls/TabStrip.h"
#include "core/data/Data.h"
#include "core/data/EntryParser.h"
#include "core/data/IniFile.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"
#include "core/data/Registry.h"
#include "core/data/Rights.h"
#include "core/data/Session.h"
#include "core/data/TextFiles.h"
#include "core/data/TextWidth.h"
#include "customers/Adraufschlaege.h"
#include "customers/CustomerRules.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCollator>
#include <QComboBox>
#include <QFileInfo>
#include <QFocusEvent>
#include <QMdiSubWindow>
#include <QStyledItemDelegate>
#include <QTabBar>

#include <algorithm>

namespace lb {

namespace {

const QString kLastKdNr = QStringLiteral("Lastadrkdnr");

bool editing(const Dataset *ds)
{
    return ds->editing();
}

GridColumn col(const char *field, const QString &caption = {}, int widthChars = 0, const QString &format = {})
{
    return GridColumn{QLatin1String(field), caption, widthChars, format, 0};
}

// A cell that takes no input in an otherwise editable grid.
class ReadOnlyDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override { return nullptr; }
};

// A time of day typed through the mask "90:00", as the dialog "Aufschläge einstellen" takes it.
class TimeMaskDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *e = new QLineEdit(parent);
        e->setInputMask(QStringLiteral("90:00;_"));
        return e;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        QTime t;
        auto *e = static_cast<QLineEdit *>(editor);
        e->setText(ParseMaskedTimeEntry(index.data(Qt::EditRole).toString(), &t, nullptr) ? t.toString(QStringLiteral("HH:mm")) : QString());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        const QString shown = static_cast<QLineEdit *>(editor)->displayText();
        QTime t;
        if (!shown.contains(QRegularExpression(QStringLiteral("\\d"))))
            model->setData(index, QString()); // emptied
        else if (ParseMaskedTimeEntry(shown, &t, nullptr))
            model->setData(index, t.toString(QStringLiteral("HH:mm")));
        else
            prompter().warning(QStringLiteral("\"%1\" ist keine gültige Uhrzeit für das Feld \"%2\".")
                                   .arg(shown, model->headerData(index.column(), Qt::Horizontal).toString()));
    }
};

// The weekday number shown and chosen by its name from the table Tage.
class DayDelegate : public QStyledItemDelegate {
public:
    DayDelegate(Dataset *days, QObject *parent) : QStyledItemDelegate(parent), m_days(days) {}
    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        const int row = dayRow(value);
        return row < 0 ? QStyledItemDelegate::displayText(value, locale) : name(row);
    }
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter; // a name, not a number
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *box = new QComboBox(parent);
        if (m_days && m_days->Active())
            for (int r = 0; r < m_days->RecordCount(); ++r)
                box->addItem(name(r), m_days->valueAt(r, m_days->FieldIndex(QStringLiteral("Tagnr"))));
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *box = static_cast<QComboBox *>(editor);
        box->setCurrentIndex(std::max(0, dayRow(index.data(Qt::EditRole))));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        const QVariant day = static_cast<QComboBox *>(editor)->currentData();
        if (day.isValid())
            model->setData(index, day.toString());
    }

private:
    int dayRow(const QVariant &value) const
    {
        if (!m_days || !m_days->Active() || value.toString().isEmpty())
            return -1;
        return m_days->indexOfValue(m_days->FieldIndex(QStringLiteral("Tagnr")), value.toString().toLongLong());
    }
    QString name(int row) const { return m_days->valueAt(row, m_days->FieldIndex(QStringLiteral("Tag"))).toString(); }

    QPointer<Dataset> m_days;
};

} // namespace

// --- construction ---------------------------------------------------------------------------------

TFAdr::TFAdr(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setupForm();
    // Before any control is bound: bound controls read the current customer's details, which would be the
    // list's first customer, read only to be left at once.
    locateStartCustomer();
    bindFields();
    connectHandlers();
    FormCreate();
}

TFAdr::~TFAdr()
{
    if (FAdr == this)
        FAdr = nullptr;
}

TFAdr *TFAdr::Open()
{
    const bool created = !FAdr;
    if (created)
        FAdr = new TFAdr;
    ShowChildWindow(FAdr);
    // Opened while the main window is still small (the start window, before it is maximised), the work
    // area would be scrolled to show the window's right part and stay so once it has grown: begin at the left.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(FAdr->parentWidget()); created && sub && (sub->x() < 0 || sub->y() < 0))
        sub->move(0, 0);
    return FAdr;
}

QSize TFAdr::sizeHint() const
{
    // Room for the grids of the pages, not just their smallest size.
    return QWidget::sizeHint().expandedTo(QSize(1200, 760));
}

QStringList TFAdr::DefaultDesigns()
{
    return {QStringLiteral("QiM"), QStringLiteral("VQT")};
}

int TFAdr::CurrentKdNr() const
{
    Dataset *adr = Data ? Data->Adr : nullptr;
    if (!adr || !adr->Active() || (adr->IsEmpty() && adr->state() != Dataset::State::Insert))
        return -1;
    return adr->value(QStringLiteral("KDNR")).toInt();
}

void TFAdr::setupForm()
{
    setupUi(this);
    FAdrLayout->setMenuBar(adrmenu);

    // The view and edit tabs stand on the left edge, beside the letter tabs that hold the pages.
    TabControl1 = new QTabBar(this);
    TabControl1->setObjectName(QStringLiteral("TabControl1"));
    TabControl1->setShape(QTabBar::RoundedWest);
    TabControl1->setExpanding(false);
    TabControl1->setDrawBase(false);
    TabControl1->addTab(QStringLiteral("Ansicht"));
    TabControl1->addTab(QStringLiteral("Bearbeiten"));
    bodyLayout->insertWidget(0, TabControl1, 0, Qt::AlignTop);

    control->setPosition(TabStrip::Right);
    // The strip makes room for its tabs at the height it has when they are added; before the first layout
    // that is a child's default of a few pixels, a column per tab, which would widen the window for good.
    control->resize(control->width(), height());
    control->addTab(QStringLiteral("#"));
    for (char c = 'A'; c <= 'Z'; ++c)
        control->addTab(QString(QLatin1Char(c)));

    // The mail and web buttons line up at the right edge of their fields.
    SpeedButton2->setFixedWidth(SpeedButton3->sizeHint().width());
    ToolButton5->setMenu(Sortmenu1);
    SortGroup = new QActionGroup(this);
    for (QAction *a : {Vorname1, Nachname1, Ort1})
        SortGroup->addAction(a);
    PControl->setCurrentWidget(SAdr);
}

void TFAdr::bindFields()
{
    Dataset *adr = Data->Adr;
    const auto navigate = DBNavigator::First | DBNavigator::Prior | DBNavigator::Next | DBNavigator::Last;
    const auto keep = navigate | DBNavigator::Insert | DBNavigator::Delete | DBNavigator::Post | DBNavigator::Cancel;
    DBNavigator1->setVisibleButtons(navigate | DBNavigator::Post | DBNavigator::Cancel | DBNavigator::Refresh);
    DBNavigator1->setDataSource(adr);

    const std::pair<DbControl *, const char *> adrFields[] = {
        {sName, "NAME1"},         {sAngelegt, "ANGELEGT"},   {sGeaendert, "GEAENDERT"},  {sKDNr, "KDNR"},
        {DBText1, "MA"},          {EditKDNR, "KDNR"},        {EditVORNAME, "VORNAME"},   {EditNAME, "NAME1"},
        {eStrasse, "STRASSE"},    {ePLZ, "PLZ"},             {eOrt, "ORT"},              {eTelefon1, "Telefon1"},
        {eEmail, "Email"},        {eTelefax, "TELEFAX"},     {eWWW, "WWW"},              {mNamen, "Namen"},
        {DBCheckBox3, "deaktiviert"}, {DBEdit2, "MinDauer"}, {DBEdit3, "Stdzyklus"},    {DBEdit4, "Stdnetto"},
        {DBEdit5, "km"},          {DBEdit6, "kmpreis"},      {DBEdit7, "kmpauschale"},   {DBText2, "kmgesamtpreis"},
        {Design, "design"},       {Eingabe3, "BEMERKUNG"},
    };
    for (const auto &[control, field] : adrFields)
        control->setDataSource(adr, QLatin1String(field));
    EditKDNR->setReadOnly(true);
    Eingabe3->setReadOnly(true);
    DBText2->setDisplayFormat(QStringLiteral("#,##0.00"));

    // Contacts and their communication entries.
    TabPartner->setColumns({col("FUNKTION", QStringLiteral("Funktion"), 12), col("NAME", QStringLiteral("Name"), 16),
                            col("VORNAME", QStringLiteral("Vorname"), 12)});
    TabPartner->setDataSource(Data->AdrPersonen);
    DBNavigator3->setVisibleButtons(DBNavigator::Post | DBNavigator::Cancel);
    DBNavigator3->setDataSource(Data->AdrPersonen);
    TabKomm->setColumns({col("TypText", QStringLiteral("Typ"), 10), col("Text", {}, 30)});
    TabKomm->setDataSource(Data->AdrKommunikation);
    TabKomm->setReadOnly(false);
    DBNavigator4->setVisibleButtons(DBNavigator::Post | DBNavigator::Cancel);
    DBNavigator4->setDataSource(Data->AdrKommunikation);

    // The pages behind "Adresse" bind their details when first shown (bindPage): a detail nobody looks at is
    // then not read at the window's opening nor again for every customer moved to.
    DBGrid2->setColumns({col("Bezeichnung", {}, 28), col("exakt"), col("Anfahrt"), col("Abrechnen")});
    DBNavigator5->setVisibleButtons(keep);
    DBGrid4->setColumns({col("Anzahl"), col("Verfall", {}, 11)});
    DBGrid4->setReadOnly(false);
    DBNavigator6->setVisibleButtons(keep);
    DBGrid5->setColumns({col("Tag", QStringLiteral("Tag"), 11), col("von", {}, 6, QStringLiteral("hh:nn")),
                         col("bis", {}, 6, QStringLiteral("hh:nn")), col("Faktor", {}, 6)});
    DBGrid5->setReadOnly(false);
    DBGrid5->setItemDelegateForColumn(0, new DayDelegate(Data->Tage, DBGrid5));
    auto *times = new TimeMaskDelegate(DBGrid5);
    DBGrid5->setItemDelegateForColumn(1, times);
    DBGrid5->setItemDelegateForColumn(2, times);
    DBNavigator7->setVisibleButtons(keep);
    DBGrid6->setColumns({col("bis", QStringLiteral("Kontingent"), 9), col("Faktor", {}, 6)});
    DBGrid6->setReadOnly(false);
    DBNavigator2->setVisibleButtons(keep);
    DBGrid3->setColumns({col("Datum", {}, 11, QStringLiteral("dd/mm/yyyy")), col("Typ", {}, 14), col("Text", {}, 40)});
    Vtypbox->setEditable(true);
    DBGrid1->setColumns({col("KDNR", QStringLiteral("Kd-Nr"), 7), col("NAME1", QStringLiteral("Name"), 28),
                         col("VORNAME", QStringLiteral("Vorname"), 14), col("STRASSE", QStringLiteral("Straße"), 22),
                         col("PLZ", {}, 6), col("ORT", QStringLiteral("Ort"), 16),
                         col("TELEFON1", QStringLiteral("Telefon"), 14), col("TELEFAX", QStringLiteral("Telefax"), 14),
                         col("KONTAKT", QStringLiteral("Kontakt"), 10), col("ANGELEGT", QStringLiteral("angelegt"), 10),
                         col("GEAENDERT", QStringLiteral("letzte Änderung"), 14)});
    DBGrid7->setColumns({col("KDNR", {}, 7), col("NAME1", {}, 28), col("Stdzyklus"), col("Stdnetto"), col("km", {}, 6),
                         col("kmpreis"), col("kmpauschale"), col("deaktiviert")});
    // The number is changed only by the number change, which rewrites the tables that refer to it.
    DBGrid7->setItemDelegateForColumn(0, new ReadOnlyDelegate(DBGrid7));
    for (QWidget *page : {TabSheet1, TabSheet2, TabSheet4, TabSheet7})
        page->installEventFilter(this);
}

void TFAdr::bindPage(QWidget *page)
{
    if (m_boundPages.contains(page))
        return;
    m_boundPages.insert(page);
    if (page == TabSheet1) {
        // The customer's own hour types.
        DBGrid2->setDataSource(Data->AdrStunden);
        const std::pair<DbControl *, const char *> typeFields[] = {
            {editstdbeschreibung, "Bezeichnung"}, {cbAnfahrt, "Anfahrt"},   {cbAbrechnen, "Abrechnen"},
            {cbUnterschrift, "Unterschrift"},     {cbExakt, "exakt"},
        };
        for (const auto &[control, field] : typeFields)
            control->setDataSource(Data->AdrStunden, QLatin1String(field));
        // Contingents, surcharge windows, discount tiers.
        DBNavigator5->setDataSource(Data->AdrProjektstunden);
        DBGrid4->setDataSource(Data->AdrProjektstunden);
        DBNavigator6->setDataSource(Data->adrstdaufschlag);
        DBGrid5->setDataSource(Data->adrstdaufschlag);
        DBNavigator7->setDataSource(Data->Adrstdrabatt);
        DBGrid6->setDataSource(Data->Adrstdrabatt);
    } else if (page == TabSheet2) {
        DBNavigator2->setDataSource(Data->Verlauf);
        DBGrid3->setDataSource(Data->Verlauf);
        DBEdit1->setDataSource(Data->Verlauf, QStringLiteral("Datum"));
        Vtypbox->setDataSource(Data->Verlauf, QStringLiteral("Typ"));
        DBMemo1->setDataSource(Data->Verlauf, QStringLiteral("Text"));
    } else if (page == TabSheet4) {
        DBGrid1->setDataSource(Data->Adr);
    } else if (page == TabSheet7) {
        DBGrid7->setDataSource(Data->Adr);
    }
}

void TFAdr::connectHandlers()
{
    auto on = [this](auto *sender, auto signal, void (TFAdr::*handler)()) {
        SafeConnect(sender, signal, this, [this, handler] { (this->*handler)(); });
    };
    setupProjectPages();
    SafeConnect(fastfind, &QLineEdit::textChanged, this, [this](const QString &t) { fastfindChange(t); });
    fastfind->installEventFilter(this);
    SafeConnect(control, &TabStrip::currentChanged, this, [this](int index) { controlChange(index); });
    on(Vorname1, &QAction::triggered, &TFAdr::Vorname1Click);
    on(Nachname1, &QAction::triggered, &TFAdr::Nachname1Click);
    on(Ort1, &QAction::triggered, &TFAdr::Ort1Click);
    SafeConnect(edit1, &QToolButton::clicked, this, [this](bool checked) {
        // The pressed look is no toggle of the button: only the tab and the rights decide it.
        edit1->setChecked(!checked);
        edit1Click();
    });
    on(edit2, &QAction::triggered, &TFAdr::edit1Click);
    SafeConnect(TabControl1, &QTabBar::currentChanged, this, [this](int index) { TabControl1Change(index); });
    on(Speichern1, &QAction::triggered, &TFAdr::Speichern1Click);
    on(Filtersetzen1, &QAction::triggered, &TFAdr::Filtersetzen1Click);
    on(DBGrid1, &DBGrid::rowActivated, &TFAdr::DBGrid1DblClick);
    on(SpeedButton2, &QToolButton::clicked, &TFAdr::SpeedButton2Click);
    on(SpeedButton3, &QToolButton::clicked, &TFAdr::SpeedButton3Click);
    DBText1->installEventFilter(this);
    on(AlsStartformulardefinieren1, &QAction::triggered, &TFAdr::AlsStartformulardefinieren1Click);
    on(adrdel, &QToolButton::clicked, &TFAdr::adrdelClick);
    on(Adresselschen1, &QAction::triggered, &TFAdr::adrdelClick);
    on(STneu, &QToolButton::clicked, &TFAdr::STneuClick);
    on(DBGrid2, &DBGrid::rowActivated, &TFAdr::DBGrid2DblClick);
    on(SpeedButton1, &QToolButton::clicked, &TFAdr::SpeedButton1Click);
    on(STloeschen, &QToolButton::clicked, &TFAdr::STloeschenClick);
    on(Button3, &QPushButton::clicked, &TFAdr::Button2Click);
    connectContactHandlers();
}

// --- set-up and activation --------------------------------------------------------------------------

void TFAdr::FormCreate()
{
    // 1. The firm designs.
    QStringList designs = DefaultDesigns();
    const QString designFile = ProgramFolder + QStringLiteral("design.txt");
    if (QFileInfo::exists(designFile)) {
        QStringList items;
        QString error;
        if (ReadItemFile(designFile, &items, &error))
            designs = items;
        else
            prompter().warning(QStringLiteral("Die Firmendesigns können nicht geladen werden: %1").arg(error));
    }
    Design->setItems(designs);

    // 2.
    Data->Verlauf->Open();

    // 3. The note types. Without them the history only offers no types: set-up goes on.
    QStringList types;
    QString error;
    if (!ReadItemFile(TxtFolder + QStringLiteral("notiztyp.txt"), &types, &error))
        prompter().warning(QStringLiteral("Die Notiztypen können nicht geladen werden: %1\nDie Auswahl der Typen bleibt leer.")
                               .arg(error));
    QCollator byName(QLocale(QLocale::German, QLocale::Germany));
    byName.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(types.begin(), types.end(), byName);
    Vtypbox->setItems(types);

    // 4. The customer shown when the window was last closed: located before the controls were bound
    // (locateStartCustomer).

    // 5. to 8. What the user's rights allow (checked silently).
    const Session &s = session();
    if (s.hasRight(Right::NewCustomer))
        NeueAdresse1->setVisible(true);
    if (s.hasRight(Right::DeleteCustomerData)) {
        adrdel->setVisible(true);
        Adresselschen1->setVisible(true);
    }
    const bool mayEdit = s.hasRight(Right::EditCustomer);
    if (!mayEdit) {
        edit1->setVisible(false);
        edit2->setVisible(false);
        Filtersetzen1->setVisible(false);
        edit3->setVisible(false);
    }
    // Rates, cycles and distances are customer input like any other: the price list takes it only with the
    // right to edit customers, whatever the edit mode.
    DBGrid7->setReadOnly(!mayEdit);
    RunGuarded([this] {
        if (CurrentKdNr() != m_listsKdNr)
            EditKDNRChange();
        m_listsFresh = true; // just read: the first activation, right after the window is shown, keeps them
    });
}

void TFAdr::locateStartCustomer()
{
    Registry reg{QLatin1String(ProgramRegistryKey)};
    bool ok = false;
    int last = reg.ReadString(kLastKdNr).trimmed().toInt(&ok);
    if (!ok) {
        last = 0;
        reg.WriteInteger(kLastKdNr, 0);
    }
    // Only where to start: when that customer was deleted or deactivated since, the window starts on the
    // list's first customer, where the list already stands; nothing acts on the row.
    Data->Adr->Locate(QStringLiteral("kdnr"), last);
}

void TFAdr::FormActivate()
{
    Dataset *adr = Data->Adr;
    // A pending change is the user's, not to be stored behind their back by a re-read.
    if (adr->Active() && !adr->IsEmpty() && adr->state() == Dataset::State::Browse)
        adr->RefreshRecord();
    reopenCustomerLists();
}

bool TFAdr::event(QEvent *e)
{
    // Activation of the window is the activation of its frame in the main window's work area.
    if (e->type() == QEvent::ParentChange) {
        auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
        if (sub && sub != m_subWindow) {
            m_subWindow = sub;
            SafeConnect(sub, &QMdiSubWindow::windowStateChanged, this, [this](Qt::WindowStates before, Qt::WindowStates now) {
                if ((before & Qt::WindowActive) && !(now & Qt::WindowActive))
                    m_listsFresh = false;
                else if (!m_closing && !(before & Qt::WindowActive) && (now & Qt::WindowActive) && !m_listsFresh)
                    FormActivate();
            });
        }
    } else if (e->type() == QEvent::WindowDeactivate && !m_subWindow) {
        m_listsFresh = false;
    } else if (e->type() == QEvent::WindowActivate && !m_subWindow && !m_closing && !m_listsFresh) {
        RunGuarded([this] { FormActivate(); });
    }
    return QWidget::event(e);
}

// --- search, letter tabs, sorting ---------------------------------------------------------------------

void TFAdr::locateName(const QString &prefix)
{
    // A search: no matching name leaves the shown customer, and nothing acts on it. Names match as the
    // list files them (Ä under A, "van" under V).
    Data->Adr->Locate(QStringLiteral("Name1"), prefix, Dataset::LoGermanPrefix);
}

void TFAdr::fastfindChange(const QString &text)
{
    if (!text.isEmpty())
        locateName(text);
}

void TFAdr::fastfindEnter()
{
    fastfind->clear();
}

void TFAdr::controlChange(int index)
{
    locateName(control->tabText(index));
}

void TFAdr::sortBy(QAction *item, const QString &field)
{
    item->setChecked(true);
    Data->Adr->setIndexFieldNames(field);
    Data->Adr->First();
}

void TFAdr::Vorname1Click()
{
    sortBy(Vorname1, QStringLiteral("Vorname"));
}

void TFAdr::Nachname1Click()
{
    sortBy(Nachname1, QStringLiteral("Name1"));
}

void TFAdr::Ort1Click()
{
    sortBy(Ort1, QStringLiteral("Ort"));
}

// --- edit mode --------------------------------------------------------------------------------------

void TFAdr::invertEditMode()
{
    // Each control's own state: Abrechnung2 lies inside Wartung, which may disable it as a parent.
    for (QWidget *w : std::initializer_list<QWidget *>{SAdrTop, Box_Kunden, TabKomm, Abrechnung1, Abrechnung2, Design, Wartung,
                                                       Eingabe1})
        w->setEnabled(w->testAttribute(Qt::WA_ForceDisabled));
    for (QWidget *w : std::initializer_list<QWidget *>{APtoolbar, KoToolbar, Lansicht})
        w->setHidden(!w->isHidden());
    TabPartner->setReadOnly(!TabPartner->isReadOnly());
}

void TFAdr::edit1Click()
{
    if (!session().checkRight(Right::EditCustomer)) {
        edit1->setChecked(false);
        return;
    }
    invertEditMode();
}

void TFAdr::TabControl1Change(int index)
{
    if (!session().checkRight(Right::EditCustomer))
        return;
    invertEditMode();
    edit1->setChecked(index == 1);
}

// --- commands ---------------------------------------------------------------------------------------

bool TFAdr::postPending(Dataset *ds)
{
    if (!editing(ds))
        return true;
    if (!CommitControls(ds))
        return false;
    ds->Post();
    return true;
}

void TFAdr::Speichern1Click()
{
    postPending(Data->Adr);
}

void TFAdr::Filtersetzen1Click()
{
    Data->Adr->setFiltered(false);
}

void TFAdr::DBGrid1DblClick()
{
    PControl->setCurrentWidget(SAdr);
}

void TFAdr::SpeedButton2Click()
{
    OpenMailTo(Data->Adr->value(QStringLiteral("EMAIL")).toString());
}

void TFAdr::SpeedButton3Click()
{
    const QString www = Data->Adr->value(QStringLiteral("WWW")).toString();
    if (!www.isEmpty())
        ShellOpen(www);
}

void TFAdr::DBText1DblClick()
{
    Dataset *adr = Data->Adr;
    if (CurrentKdNr() < 0)
        return;
    QString initials = adr->value(QStringLiteral("MA")).toString();
    if (!prompter().askText(QStringLiteral("verantwortlicher Mitarbeiter ändern"), QStringLiteral("Kürzel:"), initials))
        return;
    CheckTextWidth(adr->connection(), QStringLiteral("Adr"), QStringLiteral("MA"), initials, QStringLiteral("Kürzel"));
    adr->Edit();
    adr->FieldByName(QStringLiteral("MA")).SetAsString(initials);
    adr->Post();
}

void TFAdr::AlsStartformulardefinieren1Click()
{
    const QString path = UserIni(session().Initials);
    if (path.isEmpty()) {
        prompter().warning(QStringLiteral("Für diesen Benutzer kann keine Einstellung gespeichert werden."));
        return;
    }
    IniFile ini(path);
    ini.WriteString(QStringLiteral("Start"), QStringLiteral("Formular"), QStringLiteral("Adresse"));
    if (!ini.Save())
        prompter().warning(QStringLiteral("Die Einstellung konnte nicht gespeichert werden: %1").arg(ini.error()));
}

void TFAdr::adrdelClick()
{
    if (!session().checkRight(Right::DeleteCustomerData))
        return;
    Dataset *adr = Data->Adr;
    const int kdnr = CurrentKdNr();
    if (kdnr < 0 || adr->state() == Dataset::State::Insert)
        return;
    const QString name = adr->value(QStringLiteral("NAME1")).toString();
    if (prompter().askYesNo(QStringLiteral("Wollen Sie wirklich die Adresse %1 löschen?").arg(name)) != Answer::Yes)
        return;
    // Pending changes belong to rows that are about to go.
    if (editing(Data->AdrPersonen))
        Data->AdrPersonen->Cancel();
    if (editing(adr))
        adr->Cancel();
    DeleteCustomerAndContacts(adr->connection(), kdnr);
    adr->Refresh(); // on the customer that followed it; the details follow
}

// --- billing terms ----------------------------------------------------------------------------------

void TFAdr::STneuClick()
{
    bindPage(TabSheet1); // the new type is typed into the page's fields
    Data->AdrStunden->Insert();
    EingabeTyp->show();
    editstdbeschreibung->setFocus();
}

void TFAdr::DBGrid2DblClick()
{
    Dataset *types = Data->AdrStunden;
    if (types->IsEmpty() && types->state() != Dataset::State::Insert)
        return;
    EingabeTyp->show();
}

void TFAdr::SpeedButton1Click()
{
    if (!postPending(Data->AdrStunden))
        return;
    EingabeTyp->hide();
}

void TFAdr::STloeschenClick()
{
    if (!session().checkRight(Right::DeleteAnyWorkRecord))
        return;
    Dataset *types = Data->AdrStunden;
    if (types->IsEmpty() && types->state() != Dataset::State::Insert)
        return;
    const QString name = types->value(QStringLiteral("Bezeichnung")).toString();
    const QString question = QStringLiteral("Wollen Sie wirklich %1 löschen?").arg(name);
    if (types->state() == Dataset::State::Insert) {
        // Not stored yet: nothing can use it.
        if (prompter().askYesNo(question) == Answer::Yes)
            types->Cancel();
        return;
    }
    const qint64 id = types->currentKey().toLongLong();
    HourTypeUse use = CountHourTypeUse(types->connection(), id);
    if (!use.used()) {
        if (prompter().askYesNo(question) != Answer::Yes)
            return;
        if (editing(types))
            types->Cancel();
        use = DeleteHourTypeIfUnused(types->connection(), id);
    }
    if (use.used()) {
        prompter().warning(HourTypeInUseMessage(name, use));
        return;
    }
    types->Refresh();
}

void TFAdr::Button2Click()
{
    Dataset *windows = Data->adrstdaufschlag;
    const int kdnr = CurrentKdNr();
    if (kdnr < 0 || Data->Adr->state() == Dataset::State::Insert || !postPending(windows))
        return;
    const QSqlDatabase db = windows->connection();
    if (CountSurchargeWindows(db, kdnr) > 0
        && prompter().askYesNo(QStringLiteral("Wollen Sie alle Einträge löschen?")) == Answer::Yes) {
        DeleteSurchargeWindows(db, kdnr);
        windows->Refresh();
        return;
    }
    Tfadraufschlaege dlg(this);
    if (ExecModal(dlg) != QDialog::Accepted)
        return;
    StoreSurchargeWindows(db, kdnr, DefaultSurchargeWindows(dlg.Terms));
    windows->Refresh();
}

// --- closing ----------------------------------------------------------------------------------------

bool TFAdr::FormCloseQuery()
{
    const struct {
        Dataset *ds;
        const char *question;
    } pending[] = {
        {Data->Adr, "Der aktuelle Datensatz ist noch nicht gespeichert. Wollen Sie jetzt speichern?"},
        {Data->AdrPersonen, "Der aktuelle Ansprechpartner ist noch nicht gespeichert. Wollen Sie jetzt speichern?"},
        {Data->AdrKommunikation, "Die Kommunikation zum Ansprechpartner ist noch nicht gespeichert. Wollen Sie jetzt speichern?"},
        {Data->AdrStunden, "Der benutzerdefinierte Leistungsbogentyp ist noch nicht gespeichert. Wollen Sie jetzt speichern?"},
    };
    bool canClose = true;
    // Every question is asked, whatever was answered before.
    for (const auto &p : pending) {
        if (!editing(p.ds))
            continue;
        switch (prompter().askYesNoCancel(QString::fromUtf8(p.question))) {
        case Answer::Yes: {
            // A row that cannot be stored keeps the window open rather than lose it.
            bool posted = false;
            RunGuarded([&] { posted = postPending(p.ds); });
            canClose = canClose && posted;
            break;
        }
        case Answer::No:
            RunGuarded([&] { p.ds->Cancel(); });
            break;
        default:
            canClose = false;
            break;
        }
    }
    return canClose;
}

void TFAdr::FormClose()
{
    Data->Verlauf->Close();
    if (FAdr == this)
        FAdr = nullptr;
    const int kdnr = CurrentKdNr();
    if (kdnr >= 0)
        Registry(QLatin1String(ProgramRegistryKey)).WriteInteger(kLastKdNr, kdnr);
}

void TFAdr::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // The history entry is stored without a question; one that cannot be stored keeps the window open.
    bool stored = false;
    RunGuarded([&] { stored = postPending(Data->Verlauf); });
    if (!stored) {
        event->ignore();
        return;
    }
    m_closing = true;
    RunGuarded([this] { FormClose(); });
    event->accept();
}

bool TFAdr::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType())
        RunGuarded([this, watched] { bindPage(static_cast<QWidget *>(watched)); });
    // The header is disabled in view mode: then the double click does nothing.
    if (watched == DBText1 && event->type() == QEvent::MouseButtonDblClick && DBText1->isEnabled()) {
        RunGuarded([this] { DBText1DblClick(); });
        return true;
    }
    // Only a move into the field from another control empties it: coming back to the window keeps the text.
    if (watched == fastfind && event->type() == QEvent::FocusIn) {
        switch (static_cast<QFocusEvent *>(event)->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::MouseFocusReason:
        case Qt::ShortcutFocusReason:
            fastfindEnter();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace lb
