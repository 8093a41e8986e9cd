/*
 * Collects customer, project, date, time, employee and duration for a new record, in one dialog
 * that SetRole adapts to four purposes. The constructor builds the controls and then fills in
 * defaults; a caller may next set the role and presets, and reads the fields after OK. Choosing a
 * customer leads on to the project choice, and the project's begin and end go into two labels.
 * Those labels are shared state: Button1Click parses their text again to check the date, so
 * whatever writes them also sets the permitted range.
 */
#include "records/Stdneu.h"

#include "core/controls/EntryEdit.h"

#include "core/data/Data.h"
#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/Employees.h"
#include "core/data/DbError.h"
#include "core/data/DisplayFormat.h"
#include "core/app/Pickers.h"
#include "core/controls/SafeConnect.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"
#include "core/data/Registry.h"
#include "core/data/Session.h"
#include "records/WorkRecordRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>

namespace lb {

// FormCreate asks the clock during construction, so a replacement has to be in place before the
// dialog is created.
std::function<QDateTime()> TFStdneu::Clock = [] { return NowWallClock(); };

namespace {

QSqlDatabase workDb()
{
    // The false keeps Qt from opening a closed connection as a side effect of this lookup.
    return QSqlDatabase::database(QLatin1String(TData::ConnectionName), false);
}

// A project date as the date labels show it; a date never set is no bound and shows nothing.
QString dateText(const QDateTime &dt)
{
    if (!dt.isValid() || dt.date() == TimeBaseDate())
        return {};
    // Button1Click reads this text back with ParseGermanDate, so the format must stay one that
    // function understands.
    return dt.date().toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace

int LineEditWidthFor(const QLineEdit *edit, const QString &text)
{
    QStyleOptionFrame opt;
    opt.initFrom(edit);
    // The style adds the frame from this width; an edit without a frame must not be given room for
    // one.
    opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
    const QFontMetrics fm = edit->fontMetrics();
    const QMargins margins = edit->textMargins();
    // As the edit lays out its text: 2 pixels inside the frame on either side, 1 for the cursor, and room for
    // glyphs reaching over their cell.
    const int bearings = 2 * qMax(0, -fm.minLeftBearing()) + qMax(0, -fm.minRightBearing());
    // A text 200 pixels wide, without bearings or text margins, gives 200 + 4 + 1 = 205; the style
    // then adds its frame.
    const int inner = fm.horizontalAdvance(text) + 2 * 2 + 1 + bearings + margins.left() + margins.right();
    return edit->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(inner, fm.height()), edit).width();
}

// --- dialog ------------------------------------------------------------------------------------------

TFStdneu::TFStdneu(QWidget *owner) : QDialog(owner)
{
    // Goes before FormCreate, which fills maBox from the QMA created here and relies on the
    // connected signals: ticking Stunden there runs StundenClick.
    setupForm();
    FormCreate();
    adjustSize(); // with the employees' names in the box
}

TFStdneu::~TFStdneu() = default;

void TFStdneu::setupForm()
{
    setupUi(this);
    // The text part of the duration box carries its own name.
    edmin = edmin1->findChild<QLineEdit *>();
    edmin->setObjectName(QStringLiteral("edmin"));
    // Room for the usual customer names and project titles (about 40 characters) behind their numbers; the
    // titles of the other roles are project and to-do titles too.
    sKunde->setMinimumWidth(LineEditWidthFor(sKunde, QStringLiteral("88888: Ölschläger Haustechnik GmbH & Co. KG Bremen")));
    const int titleWidth = LineEditWidthFor(sProjekt, QStringLiteral("8888888: Einrichtung Arbeitsplätze Außenstelle Nord 24"));
    sProjekt->setMinimumWidth(titleWidth);
    Titel->setMinimumWidth(titleWidth);
    // No project chosen yet: the widest bounds.
    lProjektbeginn->setText(QLatin1String(NoProjectBegin));
    // These texts are the limits Button1Click checks against, even in roles that hide the labels.
    lProjektende->setText(QLatin1String(NoProjectEnd));

    // The report options, the title and the monthly billing lie outside the work-record dialog; the roles
    // that need them show them.
    for (QWidget *w : std::initializer_list<QWidget *>{cbMonat, Druckbox, titelbox})
        w->hide();

    // Stays open once filled, because maBoxChange searches it for each newly chosen name.
    QMA = new Dataset(workDb(), this);
    QMA->setObjectName(QStringLiteral("QMA"));
    QMA->setSql(EmployeeNamesSql(EmployeeScope::Active));

    // Handlers run guarded (the pickers and the employee list read the database); cancelling only closes.
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    SafeConnect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    SafeConnect(BKunde, &QToolButton::clicked, this, [this] { BKundeClick(); });
    SafeConnect(BProjekt, &QToolButton::clicked, this, [this] { BProjektClick(); });
    // Filling the box changes its index too; the flag keeps maBoxChange from moving QMA while
    // FillEmployeeBox is reading it.
    SafeConnect(maBox, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            maBoxChange();
    });
    SafeConnect(Stunden, &QCheckBox::toggled, this, [this] { StundenClick(); });
    SafeConnect(cbMonat, &QCheckBox::toggled, this, [this] { cbMonatClick(); });
    SafeConnect(datum, &DateField::dateChanged, this, [this] { datumChange(); });
}

void TFStdneu::FormCreate()
{
    KeepTitle = false;
    const QDateTime now = Clock();
    Zeit->setTime(WorkHours::QuarterFloor(now.time()));
    datum->setDate(now.date());
    CustomerKdNr = -1;
    ProjectId = 0;
    // A failed read is reported here and the dialog still comes up, with EmployeeId at 0.
    RunGuarded([this] { FillEmployeeBox(session().Initials); });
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
    // Spontaneous show events come from the window system, for example after minimising. Running
    // FormShow for them would throw away a duration already typed.
    if (!event->spontaneous())
        FormShow();
}

void TFStdneu::FormShow()
{
    // Sets the starting duration for the current unit, so a value a caller puts into edmin1 before
    // the dialog shows is replaced.
    StundenClick();
}

// Switching the unit starts over with that unit's default and converts nothing: 90 minutes become
// 1 hour after the tick, and 15 minutes after it is removed.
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
    // Resets the flag on every way out, also when reading the employees throws; otherwise later
    // choices in the box would be ignored.
    const auto done = qScopeGuard([this] { m_filling = false; });
    maBox->clear();
    if (!QMA->Active())
        QMA->Open();
    QMA->First();
    int position = 0;
    // The first employee is the fallback when no initials match, and 0 stands for an empty list.
    int id = QMA->IsEmpty() ? 0 : (*QMA)[QStringLiteral("id")].AsInteger();
    for (int row = 0; !QMA->Eof(); ++row, QMA->Next()) {
        maBox->addItem((*QMA)[QStringLiteral("MName")].AsString());
        // A later match replaces an earlier one.
        if ((*QMA)[QStringLiteral("Kuerzel")].AsString() == initials) {
            // Rows and box entries are counted together from 0, so the row number is also the
            // index in maBox.
            position = row;
            id = (*QMA)[QStringLiteral("id")].AsInteger();
        }
    }
    // maBoxChange is held off during this call, so EmployeeId and EmployeeInitials are set
    // directly below.
    maBox->setCurrentIndex(maBox->count() ? position : -1);
    EmployeeId = id;
    EmployeeInitials = initials;
}

void TFStdneu::maBoxChange()
{
    // Without a matching name the id stays 0, while EmployeeInitials keeps its earlier value.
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
        // The earlier project need not belong to the new customer. If the project choice that
        // follows is cancelled, -1 remains, distinct from 0 for a deliberate "(Kein Projekt)".
        ProjectId = -1;
    }
    // Also after a cancelled customer choice; the new-project role has no project button.
    if (BProjekt->isVisibleTo(this))
        BProjektClick();
}

void TFStdneu::BProjektClick()
{
    ProjectChoice choice;
    // Cancelling leaves project, labels and title as they were.
    if (!PickProject({CustomerKdNr, false}, &choice, this))
        return;
    const QString text = choice.projectId != 0 ? QStringLiteral("%1: %2").arg(choice.projectNr).arg(choice.title)
                                               : QStringLiteral("(Kein Projekt)");
    sProjekt->setText(text);
    sProjekt->setToolTip(text);
    ProjectId = choice.projectId;
    ProjectNr = choice.projectNr;
    if (choice.projectId != 0) {
        // A project without a begin or end date leaves that label empty, which lifts the limit on
        // that side.
        lProjektbeginn->setText(dateText(choice.begin));
        lProjektende->setText(dateText(choice.end));
    } else {
        // Puts the wide bounds back, or the dates of a project chosen earlier would go on limiting
        // the record.
        lProjektbeginn->setText(QLatin1String(NoProjectBegin));
        lProjektende->setText(QLatin1String(NoProjectEnd));
    }
    if (!KeepTitle)
        Titel->setText(choice.title);
}

void TFStdneu::cbMonatClick()
{
    // Removing the tick leaves the title and the date as the last run set them.
    if (!cbMonat->isChecked())
        return;
    const QDate d = datum->date();
    const QLocale german(QLocale::German, QLocale::Germany);
    Titel->setText(QStringLiteral("Abrechnung %1 %2").arg(german.monthName(d.month(), QLocale::LongFormat)).arg(d.year()));
    // 17.03.2024 becomes 01.03.2024 with the title "Abrechnung März 2024". Moving the date can
    // bring datumChange back here; that pass finds the first of the month already set and changes
    // nothing more.
    datum->setDate(QDate(d.year(), d.month(), 1));
}

void TFStdneu::datumChange()
{
    // Keeps the title's month in step with the date while monthly billing is ticked.
    if (cbMonat->isChecked())
        cbMonatClick();
}

void TFStdneu::Button1Click()
{
    // The typed date and time are read as a whole first; a refused one keeps the dialog open.
    if (!CommitEntries(this))
        return;
    // Both checks run before the decision, so the user gets both warnings in one attempt.
    bool ok = true;
    if (CustomerKdNr == -1) {
        prompter().warning(QStringLiteral("Bitte wählen Sie einen Kunden aus!"));
        ok = false;
    }
    // An empty bound (a project without begin or end date) does not limit the date.
    const QDate begin = ParseGermanDate(lProjektbeginn->text()).date();
    const QDate end = ParseGermanDate(lProjektende->text()).date();
    const QDate day = datum->date();
    // Both bounds belong to the project: with a begin of 01.03.2024 that day passes and 29.02.2024
    // is refused.
    if ((begin.isValid() && day < begin) || (end.isValid() && day > end)) {
        prompter().warning(QStringLiteral("Das Datum des Leistungsbogens ist ausserhalb des Projekts"));
        ok = false;
    }
    // The unit is remembered even when a check above failed, but not after a refused entry or a
    // cancelled dialog.
    Registry(QLatin1String(ProgramRegistryKey)).WriteBool(QLatin1String(DurationInHoursValue), Stunden->isChecked());
    if (ok)
        accept();
}

// Works from the dialog as created and does not undo an earlier role: controls hidden for one role
// stay hidden if another is set afterwards.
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
        // Without this, BProjektClick would overwrite the to-do's title with that of the chosen
        // project.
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
    // The dialog fits its role. Parts hidden inside a group reach the dialog's layout only once the
    // dialog shows; until then it would keep the size measured at creation.
    Mitarbeiter->updateGeometry();
    KundeBox->updateGeometry();
    layout()->activate();
    adjustSize();
}

// The number is taken over before the lookup and stays when no row is found; only the text and the
// project button depend on the row. A failed query throws DbError, so false means just that the
// customer does not exist.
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

// ProjectId is set even when the row is missing, and the previous bounds then stay in force.
// ProjectNr and Titel are not touched here, unlike after a choice in BProjektClick.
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
    // The user can type any minute, so the value is rounded again on reading: 10:44 gives 10:30.
    return WorkHours::QuarterFloor(Zeit->time());
}

double TFStdneu::DurationHours() const
{
    // Dividing by 60.0 keeps the fraction: 45 minutes give 0.75, where whole-number division would
    // give 0.
    return Stunden->isChecked() ? double(edmin1->value()) : edmin1->value() / 60.0;
}

} // namespace lb
