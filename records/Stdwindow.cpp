#include "records/Stdwindow.h"

#include "core/app/Globals.h"

#include "core/data/Session.h"
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/DbError.h"
#include "core/app/Pickers.h"
#include "core/data/Prompter.h"
#include "core/data/Rights.h"
#include "core/app/WindowRegistry.h"
#include "records/TimeSpan.h"
#include "records/WorkRecordRules.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace lb {

QPointer<Tfstd> fstd;

namespace {

template <class T>
T *named(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

QLabel *caption(const QString &text, QWidget *parent)
{
    return new QLabel(text, parent);
}

QLabel *redLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    return l;
}

} // namespace

// --- construction ---------------------------------------------------------------------------------

Tfstd::Tfstd(QWidget *parent, const QString &filter) : QWidget(parent)
{
    setObjectName(QStringLiteral("fstd"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Leistungsbogen"));
    QSqlDatabase db = Data->LBconnection();
    uProjekt = new Dataset(db, this);
    uProjekt->setObjectName(QStringLiteral("uProjekt"));
    uProjekt->setSql(QStringLiteral("SELECT id, titel FROM Projekt"));
    uStdTypen = new Dataset(db, this);
    uStdTypen->setObjectName(QStringLiteral("uStdTypen"));
    uStdTypen->setSql(WorkRecordHourTypeSql(0));
    uadr = new Dataset(db, this);
    uadr->setObjectName(QStringLiteral("uadr"));
    uadr->setSql(WorkRecordCustomerSql());
    System_MA = new Dataset(db, this);
    System_MA->setObjectName(QStringLiteral("System_MA"));
    System_MA->setSql(QStringLiteral("SELECT id, trim(COALESCE(Vorname, '') || ' ' || COALESCE(Name, '')) AS MName, Name, "
                                     "Kuerzel, nrkreisvon, nrkreisbis FROM System_MA\nWHERE aktiv = 1\nORDER BY Name"));
    Query = new Dataset(db, this);
    Query->setObjectName(QStringLiteral("Query"));

    std = new Dataset(db, this);
    std->setObjectName(QStringLiteral("std"));
    std->setTableName(QStringLiteral("Std"));
    std->addLookupField(QStringLiteral("KundeName"), QStringLiteral("adrkdnr"), uadr, QStringLiteral("kdnr"),
                        QStringLiteral("Name"));
    std->addLookupField(QStringLiteral("Typname"), QStringLiteral("Typ"), uStdTypen, QStringLiteral("id"),
                        QStringLiteral("Bezeichnung"));
    std->addLookupField(QStringLiteral("MitarbeiterName"), QStringLiteral("Mitarbeiter"), System_MA,
                        QStringLiteral("id"), QStringLiteral("MName"));
    std->addLookupField(QStringLiteral("Projekttitel"), QStringLiteral("ProjektID"), uProjekt, QStringLiteral("id"),
                        QStringLiteral("titel"));
    AddWorkRecordRuleFields(*std, Data->Adr, uadr, uStdTypen);
    BindWorkRecordRules(*std);

    build();
    connectRules();
    FormCreate(filter);
}


void Tfstd::build()
{
    buildMenu();
    buildToolBar();

    PageControl1 = named(new QTabWidget(this), "PageControl1");
    PageControl1->setTabPosition(QTabWidget::West);
    TabDetails = buildDetails();
    PageControl1->addTab(TabDetails, QStringLiteral("Details"));

    TabUebersicht = named(new QWidget, "TabUebersicht");
    DBGrid1 = named(new DBGrid(TabUebersicht), "DBGrid1");
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setDataSource(std);
    DBGrid1->setColumns({{QStringLiteral("Nr"), {}, 8, {}, 0},
                         {QStringLiteral("Datum"), {}, 11, {}, 0},
                         {QStringLiteral("KundeName"), QStringLiteral("Kunde"), 24, {}, 0},
                         {QStringLiteral("MitarbeiterName"), QStringLiteral("Mitarbeiter"), 18, {}, 0},
                         {QStringLiteral("von"), {}, 8, {}, 0},
                         {QStringLiteral("Typname"), {}, 14, {}, 0},
                         {QStringLiteral("Projekttitel"), {}, 20, {}, 0},
                         {QStringLiteral("DauerReal"), {}, 8, {}, 0},
                         {QStringLiteral("DauerAbrechnung"), {}, 8, {}, 0},
                         {QStringLiteral("Mindauer"), {}, 8, {}, 0}});
    auto *gl = new QVBoxLayout(TabUebersicht);
    gl->addWidget(DBGrid1);
    PageControl1->addTab(TabUebersicht, QStringLiteral("Übersicht"));

    auto *top = new QVBoxLayout(this);
    top->setMenuBar(MainMenu1);
    top->addWidget(ToolBar1);
    top->addWidget(PageControl1, 1);

    connect(DBGrid1, &DBGrid::rowActivated, this, &Tfstd::DBGrid1DblClick);
    resize(720, 560);
}

void Tfstd::buildMenu()
{
    MainMenu1 = named(new QMenuBar(this), "MainMenu1");
    StundenNachweis1 = named(MainMenu1->addMenu(QStringLiteral("&StundenNachweis")), "StundenNachweis1");
    auto add = [this](QMenu *menu, const char *name, const QString &text, void (Tfstd::*slot)()) {
        QAction *a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    NeuohneProjekt1 = add(StundenNachweis1, "NeuohneProjekt1", QStringLiteral("&Neu ohne Projekt"), &Tfstd::neu2Click);
    NeuimProjekt1 = add(StundenNachweis1, "NeuimProjekt1", QStringLiteral("Neu im &Projekt"), &Tfstd::neu1Click);
    StundenNachweis1->addSeparator();
    Speichern1 = StundenNachweis1->addAction(QStringLiteral("&Speichern"));
    Speichern1->setObjectName(QStringLiteral("Speichern1"));
    Speichern1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    Speichern1->setEnabled(false);
    connect(Speichern1, &QAction::triggered, this, [this] { btspeichernClick(); });
    Lschen1 = add(StundenNachweis1, "Lschen1", QStringLiteral("&Löschen"), &Tfstd::LoeschenClick);
    stdmove = add(StundenNachweis1, "stdmove", QStringLiteral("Einem &Projekt zuordnen"), &Tfstd::stdmoveClick);
    EinemTodozuordnen1 = add(StundenNachweis1, "EinemTodozuordnen1", QStringLiteral("Einem Todo zuordnen"),
                             &Tfstd::EinemTodozuordnen1Click);
    Zeitenlschen1 = add(StundenNachweis1, "Zeitenlschen1", QStringLiteral("&Zeitraum löschen"),
                        &Tfstd::Zeitenlschen1Click);
    Administration1 = named(StundenNachweis1->addMenu(QStringLiteral("&Administration")), "Administration1");
    Leistungsbogenentsperren1 = add(Administration1, "Leistungsbogenentsperren1",
                                    QStringLiteral("&Leistungsbogen entsperren"),
                                    &Tfstd::Leistungsbogenentsperren1Click);
    Leistungsbogenwiedersperren1 = add(Administration1, "Leistungsbogenwiedersperren1",
                                       QStringLiteral("&Leistungsbogen wieder sperren"),
                                       &Tfstd::Leistungsbogenwiedersperren1Click);

    neuMenu = named(new QMenu(this), "neuMenu");
    NeuerLeistungsbogen1 = add(neuMenu, "NeuerLeistungsbogen1", QStringLiteral("Neuer Leistungsbogen"), &Tfstd::neu2Click);
    NeuerLeistungsbogenimgleichenProjekt1 =
        add(neuMenu, "NeuerLeistungsbogenimgleichenProjekt1", QStringLiteral("Neuen Leistungsbogen im gleichen Projekt"),
            &Tfstd::neu1Click);
    AusdruckMenu = named(new QMenu(this), "AusdruckMenu");
    Vorschau1 = add(AusdruckMenu, "Vorschau1", QStringLiteral("&Vorschau"), &Tfstd::Vorschau1Click);
    Ausdruck1 = add(AusdruckMenu, "Ausdruck1", QStringLiteral("&Ausdruck"), &Tfstd::Ausdruck1Click);
    BlankoAusdruck1 = add(AusdruckMenu, "BlankoAusdruck1", QStringLiteral("&Blanko-Ausdruck"),
                          &Tfstd::BlankoAusdruck1Click);
}

void Tfstd::buildToolBar()
{
    ToolBar1 = named(new QWidget(this), "ToolBar1");
    auto *row = new QHBoxLayout(ToolBar1);
    row->setContentsMargins(0, 0, 0, 0);
    stundennavi = named(new DBNavigator(ToolBar1), "stundennavi");
    stundennavi->setVisibleButtons(DBNavigator::First | DBNavigator::Prior | DBNavigator::Next | DBNavigator::Last);
    stundennavi->setDataSource(std);
    row->addWidget(stundennavi);
    auto button = [this, row](const char *name, const QString &text, const QString &hint, void (Tfstd::*slot)()) {
        auto *b = named(new QToolButton(ToolBar1), name);
        b->setText(text);
        b->setToolTip(hint);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        if (slot)
            connect(b, &QToolButton::clicked, this, slot);
        row->addWidget(b);
        return b;
    };
    neu = button("neu", QStringLiteral("Anlegen"), QStringLiteral("Leistungsbogen anlegen"), &Tfstd::neuClick);
    neu->setMenu(neuMenu);
    neu->setPopupMode(QToolButton::MenuButtonPopup);
    Loeschen = button("Loeschen", QStringLiteral("Löschen"), QStringLiteral("Leistungsbogen löschen"),
                      &Tfstd::LoeschenClick);
    btspeichern = button("btspeichern", QStringLiteral("Speichern"), QStringLiteral("Datensatz speichern"), nullptr);
    connect(btspeichern, &QToolButton::clicked, this, [this] { btspeichernClick(); });
    btspeichern->setEnabled(false);
    btabbruch = button("btabbruch", QStringLiteral("Abbruch"), QStringLiteral("Eingabe abbrechen"),
                       &Tfstd::btabbruchClick);
    btabbruch->setEnabled(false);
    ToolButton2 = button("ToolButton2", QString(), QStringLiteral("Leistungsbeschreibung kopieren"),
                         &Tfstd::ToolButton2Click);
    ToolButton2->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    ToolButton2->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolButton3 = button("ToolButton3", QStringLiteral("Ausdruck"), QStringLiteral("Leistungsbogen drucken"),
                         &Tfstd::Ausdruck1Click);
    ToolButton3->setMenu(AusdruckMenu);
    ToolButton3->setPopupMode(QToolButton::MenuButtonPopup);
    btmoveSTD = button("btmoveSTD", QStringLiteral("Verschieben"), QString(), &Tfstd::stdmoveClick);
    row->addStretch(1);
}

QWidget *Tfstd::buildDetails()
{
    auto *page = named(new QWidget, "TabDetails");
    auto *v = new QVBoxLayout(page);

    auto dbText = [](QWidget *parent, const char *name, const QString &field, Dataset *ds) {
        auto *t = named(new DBText(parent), name);
        t->setDataSource(ds, field);
        return t;
    };
    auto dbEdit = [](DBEdit *e, const char *name, const QString &field, Dataset *ds) {
        e->setObjectName(QLatin1String(name));
        e->setDataSource(ds, field);
        return e;
    };

    // Top line.
    auto *head = new QHBoxLayout;
    Nr = dbText(page, "Nr", QStringLiteral("Nr"), std);
    erstellt = dbText(page, "erstellt", QStringLiteral("erstellt"), std);
    erstellt->setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    erstelltvon = dbText(page, "erstelltvon", QStringLiteral("erstelltvon"), std);
    geaendert = dbText(page, "geaendert", QStringLiteral("geaendert"), std);
    geaendert->setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    geaendertvon = dbText(page, "geaendertvon", QStringLiteral("geaendertvon"), std);
    Projekttitel = dbText(page, "Projekttitel", QStringLiteral("Projekttitel"), std);
    const std::pair<QString, QWidget *> heads[] = {{QStringLiteral("Nr:"), Nr},
                                                   {QStringLiteral("Erstellt:"), erstellt},
                                                   {QStringLiteral("von:"), erstelltvon},
                                                   {QStringLiteral("geändert:"), geaendert},
                                                   {QStringLiteral("von:"), geaendertvon},
                                                   {QStringLiteral("Projekt:"), Projekttitel}};
    for (const auto &[text, w] : heads) {
        head->addWidget(caption(text, page));
        head->addWidget(w);
    }
    head->addStretch(1);
    v->addLayout(head);

    // Input panel: everything the lock covers.
    Eingabe = named(new QWidget(page), "Eingabe");
    auto *g = new QGridLayout(Eingabe);
    KundeName = dbEdit(new DBEdit(Eingabe), "KundeName", QStringLiteral("KundeName"), std);
    KundeName->setReadOnly(true);
    EditBeginn = dbEdit(new DBEdit(Eingabe), "EditBeginn", QStringLiteral("Datum"), std);
    EditEnde = dbEdit(new DBEdit(Eingabe), "EditEnde", QStringLiteral("DatumEnde"), std);
    bttime = named(new QToolButton(Eingabe), "bttime");
    bttime->setText(QStringLiteral("..."));
    editdauer = dbEdit(new DBEdit(Eingabe), "editdauer", QStringLiteral("DauerReal"), std);
    DauerAbrechnung = dbText(Eingabe, "DauerAbrechnung", QStringLiteral("DauerAbrechnung"), std);
    DauerAbrechnungMin = dbText(Eingabe, "DauerAbrechnungMin", QStringLiteral("DauerAbrechnungMin"), std);
    abrZyklus = dbText(Eingabe, "abrZyklus", QStringLiteral("abrZyklus"), std);
    EditTyp = named(new DBLookupComboBox(Eingabe), "EditTyp");
    EditTyp->setListSource(uStdTypen, QStringLiteral("id"), QStringLiteral("Bezeichnung"));
    EditTyp->setDataSource(std, QStringLiteral("Typ"));
    EditTyp->setMaxVisibleItems(9);
    EditMA = named(new DBLookupComboBox(Eingabe), "EditMA");
    EditMA->setListSource(System_MA, QStringLiteral("id"), QStringLiteral("MName"));
    EditMA->setDataSource(std, QStringLiteral("Mitarbeiter"));
    EditAnsprechpartner = dbEdit(new DBEdit(Eingabe), "EditAnsprechpartner", QStringLiteral("Ansprechpartner"), std);
    SpeedButton1 = named(new QToolButton(Eingabe), "SpeedButton1");
    SpeedButton1->setText(QStringLiteral("..."));
    Abrechnen = named(new DBCheckBox(Eingabe), "Abrechnen");
    Abrechnen->setText(QStringLiteral("Abrechnen"));
    Abrechnen->setDataSource(std, QStringLiteral("Abrechnen"));
    Anfahrt = named(new DBCheckBox(Eingabe), "Anfahrt");
    Anfahrt->setText(QStringLiteral("Anfahrt"));
    Anfahrt->setDataSource(std, QStringLiteral("Anfahrt"));
    edab = dbEdit(new DBEdit(Eingabe), "edab", QStringLiteral("AB"), std);
    edab->setMaxLength(10);
    TDID = dbText(Eingabe, "TDID", QStringLiteral("TDID"), std);

    Abbox = named(new QGroupBox(QStringLiteral("Leistungsbogen ist abgeschlossen"), Eingabe), "Abbox");
    auto *ab = new QGridLayout(Abbox);
    Recnr = dbText(Abbox, "Recnr", QStringLiteral("Recnr"), std);
    Abgerechnetam = dbText(Abbox, "Abgerechnetam", QStringLiteral("Abgerechnetam"), std);
    Abgerechnetam->setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    Abgerechnetvon = dbText(Abbox, "Abgerechnetvon", QStringLiteral("Abgerechnetvon"), std);
    ab->addWidget(caption(QStringLiteral("RecNr"), Abbox), 0, 0);
    ab->addWidget(Recnr, 0, 1);
    ab->addWidget(caption(QStringLiteral("Datum"), Abbox), 1, 0);
    ab->addWidget(Abgerechnetam, 1, 1);
    ab->addWidget(caption(QStringLiteral("von"), Abbox), 2, 0);
    ab->addWidget(Abgerechnetvon, 2, 1);
    ab->addWidget(redLabel(QStringLiteral("Bearbeitung gesperrt!"), Abbox), 3, 0, 1, 2);
    Lbearbeitung = named(redLabel(QStringLiteral("Bearbeitung gesperrt!"), Eingabe), "Lbearbeitung");

    auto *abrTakt = caption(QStringLiteral("Abr.-Takt"), Eingabe);
    abrTakt->setToolTip(QStringLiteral("Abrechnungs-Takt"));
    auto *dauerAbr = caption(QStringLiteral("Dauer (Abr.)"), Eingabe);
    dauerAbr->setToolTip(QStringLiteral("Abrechenbare Zeit"));
    int r = 0;
    g->addWidget(caption(QStringLiteral("Kunde"), Eingabe), r, 0);
    g->addWidget(KundeName, r++, 1, 1, 3);
    g->addWidget(caption(QStringLiteral("Datum Beginn"), Eingabe), r, 0);
    g->addWidget(EditBeginn, r, 1);
    g->addWidget(bttime, r++, 2);
    g->addWidget(caption(QStringLiteral("Datum Ende"), Eingabe), r, 0);
    g->addWidget(EditEnde, r++, 1);
    g->addWidget(caption(QStringLiteral("Dauer (real)"), Eingabe), r, 0);
    g->addWidget(editdauer, r, 1);
    g->addWidget(caption(QStringLiteral("Std"), Eingabe), r++, 2);
    g->addWidget(dauerAbr, r, 0);
    g->addWidget(DauerAbrechnung, r, 1);
    g->addWidget(DauerAbrechnungMin, r++, 2);
    g->addWidget(abrTakt, r, 0);
    g->addWidget(abrZyklus, r++, 1);
    g->addWidget(caption(QStringLiteral("Typ"), Eingabe), r, 0);
    g->addWidget(EditTyp, r++, 1, 1, 2);
    g->addWidget(caption(QStringLiteral("Mitarbeiter"), Eingabe), r, 0);
    g->addWidget(EditMA, r++, 1, 1, 2);
    g->addWidget(caption(QStringLiteral("Ansprechpartner"), Eingabe), r, 0);
    g->addWidget(EditAnsprechpartner, r, 1);
    g->addWidget(SpeedButton1, r++, 2);
    g->addWidget(Abrechnen, r, 0);
    g->addWidget(Anfahrt, r++, 1);
    g->addWidget(caption(QStringLiteral("AB"), Eingabe), r, 0);
    g->addWidget(edab, r, 1);
    g->addWidget(TDID, r++, 2);
    g->addWidget(Abbox, 0, 4, 5, 1);
    g->addWidget(Lbearbeitung, 5, 4);
    v->addWidget(Eingabe);

    // Lower pages.
    PageControl2 = named(new QTabWidget(page), "PageControl2");
    PageControl2->setTabPosition(QTabWidget::South);
    TabLeistung = named(new QWidget, "TabLeistung");
    editInhalt = named(new DBMemo(TabLeistung), "editInhalt");
    editInhalt->setDataSource(std, QStringLiteral("Inhalt"));
    (new QVBoxLayout(TabLeistung))->addWidget(editInhalt);
    PageControl2->addTab(TabLeistung, QStringLiteral("Leistungsbeschreibung"));

    TabAnfahrt = named(new QWidget, "TabAnfahrt");
    auto *an = new QGridLayout(TabAnfahrt);
    editOrt = dbEdit(new DBEdit(TabAnfahrt), "editOrt", QStringLiteral("Ort"), std);
    editkm = dbEdit(new DBEdit(TabAnfahrt), "editkm", QStringLiteral("km"), std);
    BitBtn1 = named(new QPushButton(QStringLiteral("aus Kundenndaten"), TabAnfahrt), "BitBtn1");
    an->addWidget(caption(QStringLiteral("Ort"), TabAnfahrt), 0, 0);
    an->addWidget(editOrt, 0, 1);
    an->addWidget(caption(QStringLiteral("gefahrene KM"), TabAnfahrt), 1, 0);
    an->addWidget(editkm, 1, 1);
    an->addWidget(BitBtn1, 2, 1);
    an->setRowStretch(3, 1);
    PageControl2->addTab(TabAnfahrt, QStringLiteral("Anfahrt"));

    TabNotizen = named(new QWidget, "TabNotizen");
    editNotizen = named(new DBMemo(TabNotizen), "editNotizen");
    editNotizen->setDataSource(std, QStringLiteral("Notizen"));
    (new QVBoxLayout(TabNotizen))->addWidget(editNotizen);
    PageControl2->addTab(TabNotizen, QStringLiteral("Notizen"));
    v->addWidget(PageControl2, 1);

    intern = dbEdit(new DBEdit(page), "intern", QStringLiteral("id"), std);
    intern->setReadOnly(true);
    intern->hide();
    return page;
}

void Tfstd::connectRules()
{
    // Errors of a handler are shown here: a rule that throws leaves the row as it was.
    auto guarded = [](auto fn) {
        return [fn] {
            try {
                fn();
            } catch (const std::exception &e) {
                ShowError(e);
            }
        };
    };
    connect(EditBeginn, &QLineEdit::editingFinished, this, guarded([this] { NormalizeTimes(*std); }));
    connect(EditEnde, &QLineEdit::editingFinished, this, guarded([this] { NormalizeTimes(*std); }));
    connect(editdauer, &QLineEdit::editingFinished, this, guarded([this] {
                if (editing())
                    editdauerExit(*std);
            }));
    connect(bttime, &QToolButton::clicked, this, guarded([this] { bttimeClick(*std); }));
    connect(EditTyp, QOverload<int>::of(&QComboBox::activated), this, guarded([this] { EditTypCloseUp(*std); }));
    connect(SpeedButton1, &QToolButton::clicked, this, &Tfstd::SpeedButton1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &Tfstd::BitBtn1Click);

    // The record-change handler runs whenever another id becomes current (a new row receiving its id too).
    auto follow = [this] {
        if (m_closing || !std->Active())
            return;
        const QVariant id = std->state() == Dataset::State::Insert ? QVariant() : std->currentKey();
        if (std->IsEmpty() && std->state() != Dataset::State::Insert) {
            internChange();
            return;
        }
        if (id.isValid() && id != m_shownId)
            internChange();
    };
    connect(std, &Dataset::currentChanged, this, follow);
    connect(std, &Dataset::rowsChanged, this, follow);
    connect(std, &Dataset::stateChanged, this, [this, follow] {
        stateChanged();
        follow();
    });
}

void Tfstd::FormCreate(const QString &filter)
{
    stundennavi->hide();
    uProjekt->Open();
    uStdTypen->Open();
    uadr->Open();
    System_MA->Open();
    if (!filter.isEmpty()) {
        std->setFilter(filter);
        std->setFiltered(true);
    }
    std->Open();

    const bool del17 = session().hasRight(Right::DeleteAnyWorkRecord);
    const bool del78 = session().hasRight(Right::DeleteOwnWorkRecords);
    Loeschen->setVisible(del17 || del78);
    Lschen1->setVisible(del78);
    Administration1->menuAction()->setVisible(session().hasRight(Right::Billing));
    Ausdruck1->setVisible(session().hasRight(Right::PrintWorkRecord));
    const bool move = session().hasRight(Right::EditForeignWorkRecords);
    btmoveSTD->setVisible(move);
    stdmove->setVisible(move);
    EinemTodozuordnen1->setVisible(session().hasRight(Right::ToDo));
    internChange();
}

// --- openers --------------------------------------------------------------------------------------

namespace {
Tfstd *sharedWindow(const QString &filter, bool showNavigator)
{
    Tfstd *w = fstd;
    if (!w) {
        w = new Tfstd(nullptr, filter);
        if (w->isClosing()) // nothing matched: it closed itself already
            return nullptr;
        fstd = w;
    } else {
        w->std->setFilter(filter);
        w->std->setFiltered(true);
        if (w->isClosing())
            return nullptr;
    }
    if (showNavigator)
        w->stundennavi->show();
    ShowChildWindow(w);
    return w;
}
} // namespace

Tfstd *Tfstd::ShowRecord(int id, bool showNavigator)
{
    return sharedWindow(QStringLiteral("id = %1").arg(id), showNavigator);
}

Tfstd *Tfstd::ShowProject(int projectId, bool showNavigator)
{
    return sharedWindow(QStringLiteral("projektid = %1").arg(projectId), showNavigator);
}

void Tfstd::LocateByFilter(const QString &filter)
{
    std->setFilter(filter);
    std->FindFirst();
}

// --- record change --------------------------------------------------------------------------------

void Tfstd::internChange()
{
    if (std->IsEmpty() && std->state() != Dataset::State::Insert) {
        // Nothing to show: close without touching fields of a row that does not exist.
        m_shownId = QVariant();
        closeWindow();
        return;
    }
    m_shownId = std->state() == Dataset::State::Insert ? QVariant() : std->currentKey();

    QString title = QStringLiteral("Leistungsbogen \"%1\"").arg(std->FieldByName(QStringLiteral("Nr")).AsInteger());
    const QString project = std->FieldByName(QStringLiteral("Projekttitel")).AsString();
    if (!project.isEmpty())
        title = QStringLiteral("%1 von Projekt \"%2\"").arg(title, project);
    setWindowTitle(title);

    bool editable = true;
    m_lock = Lock::Open;
    Abbox->hide();
    Lbearbeitung->hide();
    neu->setEnabled(true);
    Loeschen->setEnabled(true);
    if (!session().hasRight(Right::EditForeignWorkRecords)
        && std->FieldByName(QStringLiteral("erstelltvon")).AsString() != session().Initials) {
        editable = false;
        m_lock = Lock::Foreign;
        Lbearbeitung->show();
    }
    if (std->FieldByName(QStringLiteral("Abgerechnet")).AsBoolean()) {
        Abbox->show();
        editable = false;
        m_lock = Lock::Closed;
        neu->setEnabled(false);
        Loeschen->setEnabled(false);
    }
    Eingabe->setEnabled(editable);
    editInhalt->setEnabled(editable);
    edab->setEnabled(editable);

    // The list depends on the customer only: moving between records of one customer keeps it.
    const int kdnr = std->FieldByName(QStringLiteral("adrkdnr")).AsInteger();
    if (kdnr != m_typesKdnr || !uStdTypen->Active()) {
        uStdTypen->Close();
        uStdTypen->setSql(WorkRecordHourTypeSql(kdnr));
        uStdTypen->Open();
        m_typesKdnr = kdnr;
    }
}

void Tfstd::stateChanged()
{
    switch (std->state()) {
    case Dataset::State::Edit:
        Speichern1->setEnabled(true);
        btspeichern->setEnabled(true);
        btabbruch->setEnabled(true);
        break;
    case Dataset::State::Insert:
        Speichern1->setEnabled(true);
        break;
    default:
        Speichern1->setEnabled(false);
        btspeichern->setEnabled(false);
        btabbruch->setEnabled(false);
        break;
    }
}

bool Tfstd::changeRow(const std::function<void()> &assign, bool save)
{
    try {
        if (!editing())
            std->Edit();
        assign();
        if (save)
            std->Post();
    } catch (const std::exception &e) {
        ShowError(e);
        return false;
    }
    return true;
}

bool Tfstd::editing() const
{
    return std->state() == Dataset::State::Edit || std->state() == Dataset::State::Insert;
}

// --- commands -------------------------------------------------------------------------------------

void Tfstd::neuClick()
{
    if (!session().checkRight(Right::NewWorkRecord))
        return;
    if (!std->IsEmpty() && std->FieldByName(QStringLiteral("ProjektID")).AsInteger() != 0)
        neu1Click();
    else
        neu2Click();
}

void Tfstd::neu1Click()
{
    if (!session().checkRight(Right::NewWorkRecord))
        return;
    const int project = std->IsEmpty() ? -1 : std->FieldByName(QStringLiteral("ProjektID")).AsInteger();
    const int kdnr = std->IsEmpty() ? -1 : std->FieldByName(QStringLiteral("adrkdnr")).AsInteger();
    try {
        if (!CreateWorkRecord(*std, project, kdnr, 0, this))
            closeWindow();
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

void Tfstd::neu2Click()
{
    if (!session().checkRight(Right::NewWorkRecord))
        return;
    try {
        if (!CreateWorkRecord(*std, -1, -1, 0, this))
            closeWindow();
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

bool Tfstd::btspeichernClick()
{
    PageControl2->setCurrentWidget(TabLeistung);
    // Moving the focus completes an entry in another edit and runs its exit rule.
    if (editInhalt->isEnabled() && PageControl1->currentWidget() == TabDetails)
        editInhalt->setFocus();
    if (!CommitControls(std))
        return false;
    if (!editing())
        return true;
    try {
        std->Post();
    } catch (const std::exception &e) {
        ShowError(e);
        return false;
    }
    return true;
}

void Tfstd::btabbruchClick()
{
    if (editing())
        std->Cancel();
}

void Tfstd::LoeschenClick()
{
    if (std->IsEmpty())
        return;
    const bool own = session().hasRight(Right::DeleteOwnWorkRecords)
                     && std->FieldByName(QStringLiteral("erstelltvon")).AsString() == session().Initials;
    const bool allowed = session().hasRight(Right::DeleteAnyWorkRecord) || own;
    if (!allowed) {
        prompter().plain(QStringLiteral("Sie haben keine Lösch-Berechtigung."));
        return;
    }
    const QString text = QStringLiteral("Wollen Sie den Leistungsbogen %1 (%2) wirklich löschen?")
                             .arg(std->FieldByName(QStringLiteral("Nr")).AsInteger())
                             .arg(std->FieldByName(QStringLiteral("KundeName")).AsString());
    if (prompter().askYesNo(text) != Answer::Yes)
        return;
    try {
        if (std->state() == Dataset::State::Insert) {
            std->Cancel();
        } else {
            if (std->state() == Dataset::State::Edit)
                std->Cancel();
            std->Delete();
        }
    } catch (const std::exception &e) {
        ShowError(e);
        return;
    }
    closeWindow();
}

void Tfstd::print(bool preview, bool blank)
{
    if (!session().checkRight(Right::PrintWorkRecord) || std->IsEmpty())
        return;
    try {
        // The sheet reads the stored record: pending edits are saved first.
        if (editing() && !btspeichernClick())
            return;
        ArbeitsnachweisDrucken(std->FieldByName(QStringLiteral("id")).AsInteger(),
                               std->FieldByName(QStringLiteral("Nr")).AsInteger(), preview, blank);
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

void Tfstd::Vorschau1Click()
{
    print(true, false);
}

void Tfstd::Ausdruck1Click()
{
    print(false, false);
}

void Tfstd::BlankoAusdruck1Click()
{
    print(true, true);
}

void Tfstd::ToolButton2Click()
{
    editInhalt->selectAll();
    QApplication::clipboard()->setText(editInhalt->toPlainText());
}

void Tfstd::stdmoveClick()
{
    // The menu item and the button are hidden without the right; the handler checks it all the same.
    if (!session().checkRight(Right::EditForeignWorkRecords) || std->IsEmpty())
        return;
    ProjectPickRequest request;
    request.customerKdNr = std->FieldByName(QStringLiteral("adrkdnr")).AsInteger();
    request.allowCustomerChange = true;
    ProjectChoice choice;
    if (!PickProject(request, &choice, this))
        return;
    try {
        const QVariant id = std->currentKey();
        if (editing() && !btspeichernClick())
            return;
        std->setFiltered(false);
        std->Locate(QStringLiteral("id"), id);
        std->Edit();
        std->FieldByName(QStringLiteral("ProjektID")).SetAsInteger(choice.projectId);
        std->FieldByName(QStringLiteral("adrkdnr")).SetAsInteger(choice.customerKdNr);
        std->Post();
        std->setFilter(QStringLiteral("projektid = %1").arg(choice.projectId));
        std->setFiltered(true);
        std->Locate(QStringLiteral("id"), id);
        internChange();
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

void Tfstd::EinemTodozuordnen1Click()
{
    if (!session().checkRight(Right::ToDo) || std->IsEmpty())
        return;
    int todo = 0;
    if (!PickTodo(std->FieldByName(QStringLiteral("adrkdnr")).AsInteger(), &todo, nullptr))
        return;
    changeRow([&] { std->FieldByName(QStringLiteral("TDID")).SetAsInteger(todo); }, false);
}

void Tfstd::Zeitenlschen1Click()
{
    if (!session().checkRight(Right::EditForeignWorkRecords) || std->IsEmpty())
        return;
    if (prompter().askYesNo(QStringLiteral("Wollen Sie den Zeitraum wirklich löschen?")) != Answer::Yes)
        return;
    changeRow(
        [this] {
            const QDateTime day = WallClock(std->FieldByName(QStringLiteral("Datum")).AsDateTime().date(), QTime(0, 0));
            std->FieldByName(QStringLiteral("Datum")).SetAsDateTime(day);
            std->FieldByName(QStringLiteral("DatumEnde")).SetAsDateTime(day);
            std->FieldByName(QStringLiteral("DauerReal")).SetAsFloat(0);
            std->FieldByName(QStringLiteral("DauerAbrechnung")).SetAsFloat(0);
        },
        true);
}

void Tfstd::Leistungsbogenentsperren1Click()
{
    if (!session().checkRight(Right::UnlockWorkRecord) || std->IsEmpty())
        return;
    if (prompter().askYesNo(QStringLiteral("Wollen Sie die Bearbeitungs-Sperre wirklich aufheben?")) != Answer::Yes)
        return;
    if (!changeRow([this] { std->FieldByName(QStringLiteral("Abgerechnet")).SetAsBoolean(false); }, true))
        return;
    internChange();
}

void Tfstd::Leistungsbogenwiedersperren1Click()
{
    if (!session().checkRight(Right::UnlockWorkRecord) || std->IsEmpty())
        return;
    if (!changeRow([this] { std->FieldByName(QStringLiteral("Abgerechnet")).SetAsBoolean(true); }, true))
        return;
    internChange();
    prompter().information(QStringLiteral("Der Leistungsbogen ist wieder gesperrt!"));
}

void Tfstd::SpeedButton1Click()
{
    if (std->IsEmpty())
        return;
    QString partner;
    if (!PickContact(std->FieldByName(QStringLiteral("adrkdnr")).AsInteger(), &partner, this))
        return;
    changeRow([&] { std->FieldByName(QStringLiteral("Ansprechpartner")).SetAsString(partner); }, false);
}

void Tfstd::BitBtn1Click()
{
    if (std->IsEmpty())
        return;
    try {
        Query->Close();
        Query->setSql(QStringLiteral("SELECT km, ort FROM adr WHERE kdnr = :kdnr"));
        Query->setParam(QStringLiteral("kdnr"), std->FieldByName(QStringLiteral("adrkdnr")).AsInteger());
        Query->Open();
        if (Query->IsEmpty())
            return;
        const QString ort = Query->FieldByName(QStringLiteral("ort")).AsString().trimmed();
        const double km = Query->FieldByName(QStringLiteral("km")).AsFloat();
        Query->Close();
        changeRow(
            [&] {
                std->FieldByName(QStringLiteral("Ort")).SetAsString(ort);
                std->FieldByName(QStringLiteral("km")).SetAsInteger(qRound(km * 2));
            },
            false);
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

void Tfstd::DBGrid1DblClick()
{
    PageControl1->setCurrentWidget(TabDetails);
}

// --- closing --------------------------------------------------------------------------------------

void Tfstd::closeWindow()
{
    if (m_closing)
        return;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
}

void Tfstd::closeEvent(QCloseEvent *event)
{
    if (editing() && !std->IsEmpty()) {
        const Answer a = prompter().askYesNoCancel(
            QStringLiteral("Dieser Leistungsbogen ist noch nicht gespeichert. Soll er jetzt gespeichert werden?"));
        if (a == Answer::Cancel) {
            event->ignore();
            return;
        }
        if (a == Answer::Yes) {
            if (!btspeichernClick()) {
                event->ignore();
                return;
            }
        } else {
            std->Cancel();
        }
    } else if (editing()) {
        std->Cancel();
    }
    m_closing = true;
    uadr->Close();
    uStdTypen->Close();
    System_MA->Close();
    // Only the shared window clears the shared reference.
    if (fstd == this)
        fstd = nullptr;
    event->accept();
}

} // namespace lb
