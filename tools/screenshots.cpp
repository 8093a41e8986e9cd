// Starts the program's windows on the database of its folder, as a user meets them, and saves each as a PNG:
// the main window, the work-record window (details, overview, a record in edit), the new-record dialog (empty
// and with the longest customer and project), the customer picker, a preview, the German file and folder
// choosers, the employees window, the holiday window, the evaluations with their charts, the project manager
// (maximised) with a window opened beside it, and the input box of a new customer number. Run under Xvfb by
// scripts/screenshots.sh, once per screen size.
#include "app/AllWindows.h"
#include "core/app/Application.h"
#include "core/app/Feiertage.h"
#include "core/app/Finfo.h"
#include "core/app/Gettime.h"
#include "core/app/Globals.h"
#include "core/app/Main.h"
#include "core/app/WindowRegistry.h"
#include "core/controls/QtPrompter.h"
#include "core/controls/Translations.h"
#include "core/data/Data.h"
#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/DbError.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"
#include "core/data/Registry.h"
#include "core/data/SData.h"
#include "core/data/Session.h"
#include "customers/Adressliste.h"
#include "customers/Adrwindow.h"
#include "customers/Mitarbeiter.h"
#include "customers/Stdtypen.h"
#include "customers/ToDo.h"
#include "customers/ToDoRules.h"
#include "projects/HoursArchive.h"
#include "projects/Projekt.h"
#include "projects/ProjektManager.h"
#include "records/EigeneStd.h"
#include "records/Stdneu.h"
#include "records/MAzeit.h"
#include "records/MonatStatistik.h"
#include "records/Stdwindow.h"
#include "records/Stundenarchiv.h"
#include "reports/PrevForm.h"

#include <QDir>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QLineEdit>
#include <QIcon>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTabWidget>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <functional>

namespace {

QString g_out;

void settle()
{
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// The whole screen: what the user sees with every window where it stands.
void shootScreen(const QString &name)
{
    settle();
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    const QString file = QDir(g_out).filePath(name + QStringLiteral(".png"));
    shot.save(file);
    QTextStream(stdout) << file << Qt::endl;
}

// One top-level window alone (a dialog).
void shootWidget(QWidget *w, const QString &name)
{
    settle();
    const QString file = QDir(g_out).filePath(name + QStringLiteral(".png"));
    w->grab().save(file);
    QTextStream(stdout) << file << Qt::endl;
}

// A child window of the main window with its frame.
void shootChild(QWidget *w, const QString &name)
{
    shootWidget(w->parentWidget() ? w->parentWidget() : w, name);
}

int firstRecordId()
{
    return lb::Db::scalar(lb::Data->LBconnection(), QStringLiteral("SELECT max(id) FROM Std WHERE ProjektID > 0")).toInt();
}

// The longest text of a column decides whether a field is wide enough.
int idOfLongest(const char *table, const char *key, const char *column)
{
    return lb::Db::scalar(lb::Data->LBconnection(), QStringLiteral("SELECT %1 FROM %2 ORDER BY length(%3) DESC, %1 LIMIT 1")
                                                        .arg(QLatin1String(key), QLatin1String(table), QLatin1String(column)))
        .toInt();
}

// A generated database holds no to-dos: a few for the logged-on user, stored as "ToDo anlegen" stores them,
// on the projects created last, with a description, a due date and some with a line of history. The second
// screen size finds them there.
void addToDos()
{
    const auto db = lb::Data->LBconnection();
    if (lb::Db::scalar(db, QStringLiteral("SELECT count(*) FROM ToDo")).toInt() > 0)
        return;
    const int employee =
        lb::Db::scalar(db, QStringLiteral("SELECT id FROM System_MA WHERE kuerzel = ?"), {lb::session().Initials}).toInt();
    if (employee <= 0)
        return;
    QSqlQuery q(db);
    lb::Db::exec(db, QStringLiteral("SELECT id, adrKdnr FROM Projekt WHERE adrKdnr > 0 ORDER BY id DESC LIMIT 5"), {},
                 nullptr, &q);
    const struct {
        const char *title, *text, *history;
    } items[] = {
        {"Wartungsvertrag verlängern", "Angebot für die Verlängerung um zwei Jahre schreiben, Preise wie im Vorjahr.",
         "Kunde telefonisch erreicht, wünscht ein Angebot"},
        {"Ersatzteile bestellen", "Zwei Filter und eine Dichtung für die Anlage im Keller.", ""},
        {"Rückruf wegen Störung", "Die Anlage meldet seit Montag einen Druckfehler.", "Termin für Donnerstag vereinbart"},
        {"Prüfbericht nachreichen", "Der Bericht der Jahresprüfung fehlt noch in der Akte.", ""},
        {"Schulung der Hausmeister planen", "Termin mit der Hausverwaltung abstimmen.", ""},
    };
    lb::Dataset *todo = lb::Data->ToDo;
    const QDate today = lb::Data->Today();
    for (const auto &entry : items) {
        if (!q.next())
            break;
        lb::NewToDo item;
        item.kdNr = q.value(1).toInt();
        item.projectId = q.value(0).toInt();
        item.employeeId = employee;
        item.created = today.addDays(-3);
        item.title = QString::fromUtf8(entry.title);
        lb::AppendNewToDo(*todo, item, employee, today);
        (*todo)[QStringLiteral("Beschreibung")].SetAsString(QString::fromUtf8(entry.text));
        (*todo)[QStringLiteral("faellig")].SetAsDateTime(lb::WallClock(today.addDays(14)));
        todo->Post();
        if (*entry.history) {
            lb::Dataset *history = lb::Data->TDverlauf;
            history->Insert();
            (*history)[QStringLiteral("verlauf")].SetAsString(QString::fromUtf8(entry.history));
            history->Post();
        }
    }
}

// A chooser as the program opens it (through the prompter, at its fitted size), shot once its list is read.
void shootChooser(const QString &name, const std::function<void()> &open)
{
    QTimer::singleShot(600, [name] {
        if (QWidget *box = QApplication::activeModalWidget()) {
            shootWidget(box, name);
            box->close();
        }
    });
    open();
}

} // namespace

int main(int argc, char **argv)
{
    lb::Application app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Leistungsbogen"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/lb/icons/program.svg")));
    g_out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(g_out);
    lb::InitFolders();
    lb::InstallGermanTranslations();
    lb::installQtPrompter();
    lb::RegisterAllWindows();
    // A PDF folder is set, so the start asks no question.
    QDir().mkpath(QDir::home().filePath(QStringLiteral("PDF")));
    lb::Registry(QLatin1String(lb::ProgramRegistryKey))
        .WriteString(QStringLiteral("PDFpath"), QDir::home().filePath(QStringLiteral("PDF")));
    try {
        lb::SData = new lb::TSData;
        lb::Data = new lb::TData;
        lb::Data->DataModuleCreate();
        lb::Fmain = new lb::TFmain(QStringList());
    } catch (const std::exception &e) {
        QTextStream(stderr) << "Start fehlgeschlagen: " << e.what() << Qt::endl;
        return 1;
    }
    if (lb::Fmain->Halted || lb::Fmain->TerminateRequested)
        return 2;
    lb::setPrompterParent(lb::Fmain);
    lb::Fmain->show();
    // A bare X server has no window manager to maximise the window: give it the screen as one would.
    lb::Fmain->setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    shootScreen(QStringLiteral("01-hauptfenster"));

    // Work-record window on a record of a project, as the own-records list opens it.
    lb::Tfstd::ShowRecord(firstRecordId(), true);
    shootScreen(QStringLiteral("02-leistungsbogen"));
    if (lb::fstd) {
        // The same record in edit: the fields keep their widths.
        lb::fstd->editInhalt->setFocus();
        lb::fstd->editInhalt->appendPlainText(QStringLiteral("Nachtrag"));
        shootChild(lb::fstd, QStringLiteral("02b-leistungsbogen-bearbeiten"));
        lb::fstd->std->Cancel();
        lb::fstd->PageControl1->setCurrentWidget(lb::fstd->TabUebersicht);
        shootChild(lb::fstd, QStringLiteral("02c-leistungsbogen-uebersicht"));
        lb::fstd->PageControl1->setCurrentWidget(lb::fstd->TabDetails);
    }
    // A closed record: the closing data show below the fields.
    const int closedId = lb::Db::scalar(lb::Data->LBconnection(),
                                        QStringLiteral("SELECT max(id) FROM Std WHERE Abgerechnet = 1 AND ProjektID > 0"))
                             .toInt();
    if (closedId > 0 && lb::Tfstd::ShowRecord(closedId, true))
        shootChild(lb::fstd, QStringLiteral("02d-leistungsbogen-abgeschlossen"));

    {
        lb::TFStdneu dlg(lb::Fmain);
        dlg.show();
        shootWidget(&dlg, QStringLiteral("03-neuer-leistungsbogen"));
    }
    {
        // As "Anlegen" opens it in a project: with the longest customer name and project title.
        lb::TFStdneu dlg(lb::Fmain);
        dlg.PresetCustomer(idOfLongest("Adr", "kdnr", "Name1"));
        dlg.PresetProject(idOfLongest("Projekt", "id", "Titel"));
        dlg.show();
        shootWidget(&dlg, QStringLiteral("03b-neuer-leistungsbogen-projekt"));
    }
    {
        lb::TFAdressliste dlg(lb::Fmain);
        dlg.show();
        shootWidget(&dlg, QStringLiteral("04-adressliste"));
    }
    // Preview of the work-record sheet of the record shown.
    if (lb::fstd) {
        const int id = lb::fstd->std->FieldByName(QStringLiteral("id")).AsInteger();
        const int nr = lb::fstd->std->FieldByName(QStringLiteral("Nr")).AsInteger();
        // The preview waits until it is closed: shoot it from the event loop, then close it.
        QTimer::singleShot(300, [] {
            shootScreen(QStringLiteral("05-vorschau"));
            if (lb::PrevForm)
                lb::PrevForm->close();
        });
        lb::ArbeitsnachweisDrucken(id, nr, true, false);
    }
    shootChooser(QStringLiteral("06-ordnerwahl"), [] {
        QString path = QDir::homePath();
        lb::prompter().askFolder(QStringLiteral("Lokalen PDF Ablage-Pfad festlegen"), path);
    });
    shootChooser(QStringLiteral("07-datenbank-wechseln"), [] {
        QString path = QDir::home().filePath(QStringLiteral("daten"));
        lb::prompter().askOpenFile(QStringLiteral("Datenbank wechseln"), QStringLiteral("Datenbank (*.db);;Alle Dateien (*)"),
                                   path);
    });
    if (lb::OpenRegisteredWindow(QLatin1String(lb::WindowName::Employees)) && lb::FMitarbeiter)
        shootChild(lb::FMitarbeiter, QStringLiteral("08-mitarbeiter"));
    lb::Fmain->Feiertage1Click();
    if (lb::FFeiertage)
        shootChild(lb::FFeiertage, QStringLiteral("09-feiertage"));
    if (lb::OpenRegisteredWindow(QLatin1String(lb::WindowName::OwnRecords)) && lb::FeigeneSTD)
        shootChild(lb::FeigeneSTD, QStringLiteral("11-meine-leistungsbogen"));
    addToDos();
    if (lb::OpenRegisteredWindow(QLatin1String(lb::WindowName::ToDo)) && lb::fToDo) {
        shootChild(lb::fToDo, QStringLiteral("12-todo"));
        lb::fToDo->PageControl1->setCurrentWidget(lb::fToDo->TabUebersicht);
        shootChild(lb::fToDo, QStringLiteral("12b-todo-uebersicht"));
        lb::fToDo->PageControl1->setCurrentWidget(lb::fToDo->TabDetails);
    }
    {
        lb::TFStdneu dlg(lb::Fmain);
        dlg.SetRole(lb::TFStdneu::Role::ToDo);
        dlg.show();
        shootWidget(&dlg, QStringLiteral("12c-todo-anlegen"));
    }

    // The project with most work records, its surcharge sums computed.
    const int busiest = lb::Db::scalar(lb::Data->LBconnection(),
                                       QStringLiteral("SELECT ProjektID FROM Std WHERE ProjektID > 0 GROUP BY ProjektID "
                                                      "ORDER BY count(*) DESC LIMIT 1"))
                            .toInt();
    if (busiest > 0 && lb::ShowProjectById(busiest) && lb::Fprojekt) {
        lb::Fprojekt->ComputeProjectSurcharges();
        shootChild(lb::Fprojekt, QStringLiteral("13-projekt-aufschlaege"));
        lb::Fprojekt->CloseWindow();
    }
    if (lb::OpenRegisteredWindow(QLatin1String(lb::WindowName::Customers)) && lb::FAdr)
        shootChild(lb::FAdr, QStringLiteral("14-adresse"));
    if (lb::OpenRegisteredWindow(QLatin1String(lb::WindowName::EmployeeTime)) && lb::FMAzeit)
        shootChild(lb::FMAzeit, QStringLiteral("15-mitarbeiter-zeit"));
    // A generated database has no archived hours: archive those of the closed projects with most records.
    {
        const auto db = lb::Data->LBconnection();
        QSqlQuery q(db);
        lb::Db::exec(db, QStringLiteral("SELECT ProjektID FROM Std JOIN Projekt ON Projekt.id = Std.ProjektID "
                                        "WHERE Projekt.abgerechnet = 1 GROUP BY ProjektID ORDER BY count(*) DESC LIMIT 8"),
                     {}, nullptr, &q);
        QList<int> projects;
        while (q.next())
            projects << q.value(0).toInt();
        for (int id : std::as_const(projects))
            lb::ArchiveProjectHours(db, id, lb::Data->TravelTypeId, {QDate::currentDate(), QStringLiteral("LB")});
    }
    if (lb::OpenRegisteredWindow(QLatin1String(lb::WindowName::HoursArchive)) && lb::fStundenarchiv) {
        // The year of the hours just archived, their list first.
        const QString last = lb::Db::scalar(lb::Data->LBconnection(), QStringLiteral("SELECT max(Datum) FROM StdArchiv")).toString();
        if (const QDate day = QDate::fromString(last.left(10), Qt::ISODate); day.isValid())
            lb::fStundenarchiv->d1->setDate(QDate(day.year(), 1, 1));
        lb::fStundenarchiv->Control->setCurrentWidget(lb::fStundenarchiv->TabSheet1);
        shootChild(lb::fStundenarchiv, QStringLiteral("16-stundenarchiv"));
        lb::fStundenarchiv->Control->setCurrentWidget(lb::fStundenarchiv->TabSheet2);
        shootChild(lb::fStundenarchiv, QStringLiteral("16b-stundenarchiv-zusammenfassung"));
        lb::fStundenarchiv->btchart->click();
        shootChild(lb::fStundenarchiv, QStringLiteral("16c-stundenarchiv-statistik"));
    }
    if (lb::OpenRegisteredWindow(QLatin1String(lb::WindowName::CustomerStatistics)) && lb::FMonatStatistik) {
        shootChild(lb::FMonatStatistik, QStringLiteral("17-monatsstatistik"));
        // The customer with most records, in the year with most of them.
        const auto db = lb::Data->LBconnection();
        const int kdnr = lb::Db::scalar(db, QStringLiteral("SELECT adrkdnr FROM Std WHERE adrkdnr > 0 GROUP BY adrkdnr "
                                                            "ORDER BY count(*) DESC LIMIT 1")).toInt();
        if (kdnr > 0) {
            lb::FMonatStatistik->CustomerKdNr = kdnr;
            lb::FMonatStatistik->sKunde->setText(
                lb::Db::scalar(db, QStringLiteral("SELECT Name1 FROM Adr WHERE kdnr = ?"), {kdnr}).toString());
            const QDate last = QDate::fromString(
                lb::Db::scalar(db, QStringLiteral("SELECT max(Datum) FROM Std WHERE adrkdnr = ?"), {kdnr}).toString().left(10),
                Qt::ISODate);
            if (last.isValid())
                lb::FMonatStatistik->sjahr->setValue(last.year());
            lb::FMonatStatistik->Button1->click();
            shootChild(lb::FMonatStatistik, QStringLiteral("17b-monatsstatistik-kunde"));
            // The 3-D view is a window of its own that a widget's picture leaves out: drawn on its own.
            if (lb::Bars3D *bars = lb::FMonatStatistik->Chart3D.get(); bars && bars->view()) {
                const QString file = QDir(g_out).filePath(QStringLiteral("17c-monatsstatistik-3d.png"));
                const QSize size = bars->view()->size();
                bars->render(size.isEmpty() ? QSize(800, 500) : size).save(file);
                QTextStream(stdout) << file << Qt::endl;
            }
        }
    }
    // The project manager opens maximised; a window opened beside it.
    if (lb::fToDo && lb::fToDo->parentWidget())
        lb::fToDo->parentWidget()->close();
    settle();
    if (lb::OpenRegisteredWindow(QLatin1String(lb::WindowName::ProjectManager)) && lb::FProjektManager) {
        shootChild(lb::FProjektManager, QStringLiteral("19-projektmanager"));
        if (lb::OpenRegisteredWindow(QLatin1String(lb::WindowName::ToDo)) && lb::fToDo)
            shootScreen(QStringLiteral("19b-todo-neben-maximiertem-projektmanager"));
    }
    if (lb::OpenRegisteredWindow(QLatin1String(lb::WindowName::HourTypes)) && lb::Fstdtypen)
        shootChild(lb::Fstdtypen, QStringLiteral("18-stundentypen"));

    {
        // The input box of a new customer number: its title shows whole.
        QTimer::singleShot(300, [] {
            if (QWidget *box = QApplication::activeModalWidget()) {
                shootWidget(box, QStringLiteral("20-neue-kdnr"));
                QTextStream(stdout) << "  Breite " << box->width() << ", Titel braucht "
                                    << box->fontMetrics().horizontalAdvance(box->windowTitle()) << Qt::endl;
                box->close();
            }
        });
        QString value = QStringLiteral("10001");
        lb::prompter().askText(QStringLiteral("Neue KD-Nr eingeben"), QStringLiteral("KdNr:"), value);
    }
    {
        auto *about = new lb::TFinfo(lb::Fmain, true);
        about->show();
        shootWidget(about, QStringLiteral("10-info"));
        about->close();
    }
    // Leave without questions: nothing was changed.
    if (lb::fstd)
        lb::fstd->std->Cancel();
    delete lb::PrevForm;
    delete lb::fstd;
    delete lb::Fmain;
    delete lb::Data;
    delete lb::SData;
    return 0;
}
