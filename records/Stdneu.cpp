#include "records/Stdneu.h"

#include "core/data/Data.h"
#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/DbError.h"
#include "core/data/DisplayFormat.h"
#include "core/app/Pickers.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"
#include "core/data/Registry.h"
#include "core/data/Session.h"
#include "records/WorkRecordRules.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QSpinBox>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace lb {

std::function<QDateTime()> TFStdneu::Clock = [] { return NowWallClock(); };

namespace {

QSqlDatabase workDb()
{
    return QSqlDatabase::database(QLatin1String(TData::ConnectionName), false);
}

// A project date as the date labels show it; a date never set is no bound and shows nothing.
QString dateText(const QDateTime &dt)
{
    if (!dt.isValid() || dt.date() == TimeBaseDate())
        return {};
    return dt.date().toString(QStringLiteral("dd.MM.yyyy"));
}

template <typename T>
T *named(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// Runs a handler from a button; database errors are shown, never thrown into Qt's event loop.
template <typename F>
void guarded(F f)
{
    try {
        f();
    } catch (const std::exception &e) {
        ShowError(e);
    }
}

} // namespace

// --- radio group -----------------------------------------------------------------------------------

TRadioGroup::TRadioGroup(const QString &caption, const QStringList &items, QWidget *parent) : QGroupBox(caption, parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *group = new QButtonGroup(this);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], this);
        group->addButton(b, i);
        layout->addWidget(b);
        Items << b;
    }
}

int TRadioGroup::ItemIndex() const
{
    for (int i = 0; i < Items.size(); ++i)
        if (Items[i]->isChecked())
            return i;
    return -1;
}

void TRadioGroup::SetItemIndex(int index)
{
    if (index >= 0 && index < Items.size())
        Items[index]->setChecked(true);
}

// --- dialog ------------------------------------------------------------------------------------------

TFStdneu::TFStdneu(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("FStdneu"));
    setWindowTitle(QStringLiteral("Leistungsbogen anlegen"));
    build();
    FormCreate();
}

TFStdneu::~TFStdneu() = default;

void TFStdneu::build()
{
    Mitarbeiter = named(new QGroupBox(QStringLiteral("Zeit / Mitarbeiter"), this), "Mitarbeiter");
    datum = named(new QDateEdit(Mitarbeiter), "datum");
    datum->setCalendarPopup(true);
    datum->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    Zeit = named(new QTimeEdit(Mitarbeiter), "Zeit");
    Zeit->setDisplayFormat(QStringLiteral("HH:mm"));
    maBox = named(new QComboBox(Mitarbeiter), "maBox");
    maBox->setMaxVisibleItems(12);
    edmin1 = named(new QSpinBox(Mitarbeiter), "edmin1");
    edmin1->setRange(1, 999);
    edmin = edmin1->findChild<QLineEdit *>();
    edmin->setObjectName(QStringLiteral("edmin"));
    lmin = named(new QLabel(QStringLiteral("Minuten"), Mitarbeiter), "lmin");
    Stunden = named(new QCheckBox(QStringLiteral("Stunden"), Mitarbeiter), "Stunden");
    Stunden->setToolTip(QStringLiteral("Dauer in Stunden oder Minuten"));
    checkanfahrt = named(new QCheckBox(QStringLiteral("Hinfahrt"), Mitarbeiter), "checkanfahrt");
    checkanfahrt->setToolTip(QStringLiteral("Eintrag als Anfahrt definieren"));
    checkabfahrt = named(new QCheckBox(QStringLiteral("Rückfahrt"), Mitarbeiter), "checkabfahrt");
    checkabfahrt->setToolTip(QStringLiteral("Eintrag als Abfahrt definieren"));
    cbMonat = named(new QCheckBox(QStringLiteral("Monatsabrechnung"), Mitarbeiter), "cbMonat");
    cbMonat->hide();
    lProjektbeginn = named(new QLabel(QLatin1String(NoProjectBegin), Mitarbeiter), "lProjektbeginn");
    lProjektende = named(new QLabel(QLatin1String(NoProjectEnd), Mitarbeiter), "lProjektende");

    auto *top = new QGridLayout(Mitarbeiter);
    top->addWidget(datum, 0, 0);
    top->addWidget(Zeit, 0, 1);
    top->addWidget(maBox, 0, 2, 1, 2);
    top->addWidget(edmin1, 1, 0);
    top->addWidget(lmin, 1, 1);
    top->addWidget(Stunden, 1, 2);
    top->addWidget(cbMonat, 1, 3);
    top->addWidget(checkanfahrt, 2, 0);
    top->addWidget(checkabfahrt, 2, 1);
    top->addWidget(lProjektbeginn, 2, 2);
    top->addWidget(lProjektende, 2, 3);

    KundeBox = named(new QGroupBox(QStringLiteral("Kunde / Projekt"), this), "KundeBox");
    sKunde = named(new QLineEdit(QStringLiteral("(Kunde wählen)"), KundeBox), "sKunde");
    sKunde->setReadOnly(true);
    BKunde = named(new QToolButton(KundeBox), "BKunde");
    BKunde->setText(QStringLiteral("wählen"));
    lProjekt = named(new QLabel(QStringLiteral("Projekt"), KundeBox), "lProjekt");
    sProjekt = named(new QLineEdit(QStringLiteral("(kein Projekt)"), KundeBox), "sProjekt");
    sProjekt->setReadOnly(true);
    BProjekt = named(new QToolButton(KundeBox), "BProjekt");
    BProjekt->setText(QStringLiteral("wählen"));
    BProjekt->setEnabled(false);
    auto *middle = new QGridLayout(KundeBox);
    middle->addWidget(new QLabel(QStringLiteral("Kunde"), KundeBox), 0, 0);
    middle->addWidget(sKunde, 0, 1);
    middle->addWidget(BKunde, 0, 2);
    middle->addWidget(lProjekt, 1, 0);
    middle->addWidget(sProjekt, 1, 1);
    middle->addWidget(BProjekt, 1, 2);

    Druckbox = named(new QWidget(this), "Druckbox");
    Ziel = named(new TRadioGroup(QStringLiteral("Ausgabe-Ziel"), {QStringLiteral("Bildschirm"), QStringLiteral("Drucker")},
                                 Druckbox),
                 "Ziel");
    Ziel->SetItemIndex(1);
    Ziel->hide();
    Typ = named(new TRadioGroup(QStringLiteral("Bericht-Typ"), {QStringLiteral("Standard"), QStringLiteral("Erweitert")},
                                Druckbox),
                "Typ");
    Typ->SetItemIndex(1);
    Typ->hide();
    auto *print = new QHBoxLayout(Druckbox);
    print->setContentsMargins(0, 0, 0, 0);
    print->addWidget(Ziel);
    print->addWidget(Typ);

    titelbox = named(new QGroupBox(QStringLiteral("Bericht-Titel"), this), "titelbox");
    Titel = named(new QLineEdit(QStringLiteral("Stunden ohne Projekt"), titelbox), "Titel");
    auto *title = new QHBoxLayout(titelbox);
    title->addWidget(Titel);

    Button1 = named(new QPushButton(QStringLiteral("OK"), this), "Button1");
    Button1->setDefault(true);
    Button2 = named(new QPushButton(QStringLiteral("Abbruch"), this), "Button2");

    auto *left = new QVBoxLayout;
    left->addWidget(Mitarbeiter);
    left->addWidget(KundeBox);
    left->addWidget(Druckbox);
    left->addWidget(titelbox);
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(Button1);
    right->addWidget(Button2);
    right->addStretch();
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addLayout(right);

    // The report options and the title lie outside the work-record dialog; roles that need them show them.
    Druckbox->hide();
    titelbox->hide();

    QMA = new Dataset(workDb(), this);
    QMA->setObjectName(QStringLiteral("QMA"));
    QMA->SQL() << QStringLiteral("SELECT id, trim(COALESCE(Vorname, '') || ' ' || COALESCE(Name, '')) AS MName, Name, "
                                 "Kuerzel FROM System_MA")
               << QStringLiteral("WHERE aktiv = 1") << QStringLiteral("ORDER BY Name");

    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BKunde, &QToolButton::clicked, this, [this] { guarded([this] { BKundeClick(); }); });
    connect(BProjekt, &QToolButton::clicked, this, [this] { guarded([this] { BProjektClick(); }); });
    connect(Stunden, &QCheckBox::toggled, this, [this] { StundenClick(); });
    connect(cbMonat, &QCheckBox::toggled, this, [this] { cbMonatClick(); });
    connect(datum, &QDateEdit::dateChanged, this, [this] { datumChange(); });
    connect(maBox, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            guarded([this] { maBoxChange(); });
    });
}

void TFStdneu::FormCreate()
{
    KeepTitle = false;
    const QDateTime now = Clock();
    Zeit->setTime(WorkHours::QuarterFloor(now.time()));
    datum->setDate(now.date());
    CustomerKdNr = -1;
    ProjectId = 0;
    guarded([this] { FillEmployeeBox(session().Initials); });
    Registry reg{QString::fromLatin1(ProgramRegistryKey)};
    const QString value = QLatin1String(DurationInHoursValue);
    if (reg.ValueExists(value))
        Stunden->setChecked(reg.ReadBool(value, false));
    else
        reg.WriteBool(value, false);
}

void TFStdneu::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFStdneu::FormShow()
{
    StundenClick();
}

void TFStdneu::StundenClick()
{
    if (Stunden->isChecked()) {
        edmin1->setValue(1);
        lmin->setText(QStringLiteral("Stunden:"));
    } else {
        edmin1->setValue(15);
        lmin->setText(QStringLiteral("Minuten"));
    }
}

void TFStdneu::FillEmployeeBox(const QString &initials)
{
    m_filling = true;
    const auto done = qScopeGuard([this] { m_filling = false; });
    maBox->clear();
    if (!QMA->Active())
        QMA->Open();
    QMA->First();
    int position = 0;
    int id = QMA->IsEmpty() ? 0 : (*QMA)[QStringLiteral("id")].AsInteger();
    for (int row = 0; !QMA->Eof(); ++row, QMA->Next()) {
        maBox->addItem((*QMA)[QStringLiteral("MName")].AsString());
        // A later match replaces an earlier one.
        if ((*QMA)[QStringLiteral("Kuerzel")].AsString() == initials) {
            position = row;
            id = (*QMA)[QStringLiteral("id")].AsInteger();
        }
    }
    maBox->setCurrentIndex(maBox->count() ? position : -1);
    EmployeeId = id;
    EmployeeInitials = initials;
}

void TFStdneu::maBoxChange()
{
    EmployeeId = 0;
    const QString chosen = maBox->currentText();
    for (QMA->First(); !QMA->Eof(); QMA->Next()) {
        if ((*QMA)[QStringLiteral("MName")].AsString() == chosen) {
            EmployeeId = (*QMA)[QStringLiteral("id")].AsInteger();
            EmployeeInitials = (*QMA)[QStringLiteral("Kuerzel")].AsString();
            break;
        }
    }
}

void TFStdneu::BKundeClick()
{
    CustomerChoice choice;
    if (PickCustomer(-1, &choice, this)) {
        const QString text = QStringLiteral("%1: %2").arg(choice.kdNr).arg(choice.name);
        sKunde->setText(text);
        sKunde->setToolTip(text);
        CustomerKdNr = choice.kdNr;
        BProjekt->setEnabled(true);
        sProjekt->setText(QStringLiteral("[wählen]"));
        ProjectId = -1;
    }
    // Also after a cancelled customer choice; the new-project role has no project button.
    if (BProjekt->isVisibleTo(this))
        BProjektClick();
}

void TFStdneu::BProjektClick()
{
    ProjectChoice choice;
    if (!PickProject({CustomerKdNr, false}, &choice, this))
        return;
    const QString text = choice.projectId != 0 ? QStringLiteral("%1: %2").arg(choice.projectNr).arg(choice.title)
                                               : QStringLiteral("(Kein Projekt)");
    sProjekt->setText(text);
    sProjekt->setToolTip(text);
    ProjectId = choice.projectId;
    ProjectNr = choice.projectNr;
    if (choice.projectId != 0) {
        lProjektbeginn->setText(dateText(choice.begin));
        lProjektende->setText(dateText(choice.end));
    } else {
        lProjektbeginn->setText(QLatin1String(NoProjectBegin));
        lProjektende->setText(QLatin1String(NoProjectEnd));
    }
    if (!KeepTitle)
        Titel->setText(choice.title);
}

void TFStdneu::cbMonatClick()
{
    if (!cbMonat->isChecked())
        return;
    const QDate d = datum->date();
    const QLocale german(QLocale::German, QLocale::Germany);
    Titel->setText(QStringLiteral("Abrechnung %1 %2").arg(german.monthName(d.month(), QLocale::LongFormat)).arg(d.year()));
    datum->setDate(QDate(d.year(), d.month(), 1));
}

void TFStdneu::datumChange()
{
    if (cbMonat->isChecked())
        cbMonatClick();
}

void TFStdneu::Button1Click()
{
    bool ok = true;
    if (CustomerKdNr == -1) {
        prompter().warning(QStringLiteral("Bitte wählen Sie einen Kunden aus!"));
        ok = false;
    }
    // An empty bound (a project without begin or end date) does not limit the date.
    const QDate begin = ParseGermanDate(lProjektbeginn->text()).date();
    const QDate end = ParseGermanDate(lProjektende->text()).date();
    const QDate day = datum->date();
    if ((begin.isValid() && day < begin) || (end.isValid() && day > end)) {
        prompter().warning(QStringLiteral("Das Datum des Leistungsbogens ist ausserhalb des Projekts"));
        ok = false;
    }
    Registry(QLatin1String(ProgramRegistryKey)).WriteBool(QLatin1String(DurationInHoursValue), Stunden->isChecked());
    if (ok)
        accept();
}

void TFStdneu::SetRole(Role role)
{
    switch (role) {
    case Role::WorkRecord:
        setWindowTitle(QStringLiteral("Leistungsbogen anlegen"));
        break;
    case Role::Project:
        setWindowTitle(QStringLiteral("Projekt anlegen"));
        for (QWidget *w : std::initializer_list<QWidget *>{BProjekt, sProjekt, lProjekt, Zeit, Stunden, lmin, edmin1,
                                                           checkanfahrt, checkabfahrt, Druckbox, lProjektbeginn,
                                                           lProjektende})
            w->hide();
        titelbox->setTitle(QStringLiteral("Projekt-Titel"));
        Titel->setText(QStringLiteral("(Neues Projekt)"));
        titelbox->show();
        cbMonat->show();
        break;
    case Role::ToDo:
        KeepTitle = true;
        setWindowTitle(QStringLiteral("ToDo anlegen"));
        for (QWidget *w : std::initializer_list<QWidget *>{Zeit, Stunden, checkanfahrt, checkabfahrt, cbMonat, Druckbox,
                                                           edmin1, lmin, lProjektbeginn, lProjektende})
            w->hide();
        titelbox->setTitle(QStringLiteral("ToDo-Titel"));
        Titel->clear();
        titelbox->show();
        break;
    case Role::HoursReport:
        setWindowTitle(QStringLiteral("Stunden-Bericht drucken"));
        Ziel->show();
        Typ->show();
        Druckbox->show();
        titelbox->show();
        Zeit->hide();
        Mitarbeiter->hide();
        break;
    }
    adjustSize();
}

bool TFStdneu::PresetCustomer(int kdNr)
{
    CustomerKdNr = kdNr;
    QSqlQuery q(workDb());
    QString err;
    if (!Db::run(workDb(), q, QStringLiteral("SELECT kdnr, Name1 FROM Adr WHERE kdnr = ?"), QVariantList{kdNr}, &err))
        throw DbError(QStringLiteral("Der Kunde konnte nicht gelesen werden: %1").arg(err));
    if (!q.next())
        return false;
    const QString text = QStringLiteral("%1: %2").arg(q.value(0).toInt()).arg(q.value(1).toString());
    sKunde->setText(text);
    sKunde->setToolTip(text);
    BProjekt->setEnabled(true);
    return true;
}

bool TFStdneu::PresetProject(int projectId)
{
    ProjectId = projectId;
    QSqlQuery q(workDb());
    QString err;
    if (!Db::run(workDb(), q, QStringLiteral("SELECT titel, nr, beginn, ende FROM Projekt WHERE id = ?"),
                 QVariantList{projectId}, &err))
        throw DbError(QStringLiteral("Das Projekt konnte nicht gelesen werden: %1").arg(err));
    if (!q.next())
        return false;
    lProjektende->setText(dateText(DbDate::fromDb(q.value(3))));
    lProjektbeginn->setText(dateText(DbDate::fromDb(q.value(2))));
    const QString text = QStringLiteral("%1: %2").arg(q.value(1).toInt()).arg(q.value(0).toString());
    sProjekt->setText(text);
    sProjekt->setToolTip(text);
    return true;
}

QDate TFStdneu::Date() const
{
    return datum->date();
}

QTime TFStdneu::StartTime() const
{
    return WorkHours::QuarterFloor(Zeit->time());
}

double TFStdneu::DurationHours() const
{
    return Stunden->isChecked() ? double(edmin1->value()) : edmin1->value() / 60.0;
}

} // namespace lb
