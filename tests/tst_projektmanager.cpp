// The project manager: states, periods, sort, customer filter, totals, stored settings, leaders, its
// commands on the listed projects, and the project hardware window.
#include "core/app/Globals.h"
#include "core/app/Main.h"
#include "core/app/WindowRegistry.h"
#include "core/controls/DbGrid.h"
#include "core/controls/ProgressDialog.h"
#include "core/controls/Shell.h"
#include "core/data/Progress.h"
#include "core/data/Ptools.h"
#include "core/data/QueryTemplate.h"
#include "projects/Projekt.h"
#include "projects/ProjektManager.h"
#include "projects/Projekthardware.h"
#include "reports/PrintProcedures.h"
#include "reports/PrintSetup.h"
#include "support/EngineTest.h"
#include "support/WorkRecordFixture.h"
#include "tst_reportengine/PdfProbe.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QPrinter>
#include <QToolButton>
#include <QtTest>

using namespace lb;

namespace {

// Today is 17 May 2024. Hans Müller (1) and Anna Adler (2) lead projects; project 49 has no work records,
// project 48 began in the previous year. Each listed project p has work records of (p - 40) real hours
// and half of that billed, project 41 one more of 0.25 real and 0.5 billed hours.
void seed(QSqlDatabase db)
{
    const QStringList sql{
        "INSERT INTO System_MA (id, Name, Vorname, Kuerzel, NrKreisvon, NrKreisbis, Aktiv, PManager) VALUES "
        "(1, 'Müller', 'Hans', 'HM', 2000, 2999, 1, 1), (2, 'Adler', 'Anna', 'AA', 3000, 3999, 1, 1), "
        "(3, 'Ohne', 'Leitung', 'OL', 4000, 4999, 1, 0), (4, 'Weg', 'Gegangen', 'WG', 5000, 5999, 0, 1)",
        "INSERT INTO Projekt (id, Nr, adrKdnr, Titel, Beginn, Ende, Mitarbeiter, abgerechnet, freigabe, Archiviert) VALUES "
        "(41, 501, 10001, 'Überfällig', '2024-02-01 00:00:00', '2024-05-17 00:00:00', 1, 0, 0, 0),"
        "(42, 502, 10001, 'Läuft', '2024-03-01 00:00:00', '2024-05-18 00:00:00', 1, 0, 0, 0),"
        "(43, 503, 10002, 'Abgerechnet', '2024-01-10 00:00:00', '2024-01-31 00:00:00', 1, 1, 1, 0),"
        "(44, 504, 10002, 'Freigegeben', '2024-04-01 00:00:00', '2024-06-30 00:00:00', 2, 0, 1, 0),"
        "(45, 505, 10020, 'Archiv zu', '2024-01-05 00:00:00', '2024-01-31 00:00:00', 1, 1, 0, 1),"
        "(46, 506, 10020, 'Archiv offen', '2024-01-06 00:00:00', '2024-12-31 00:00:00', 1, 0, 0, 1),"
        "(47, 507, 10001, 'Silvester', '2024-12-31 00:00:00', '2024-12-31 00:00:00', 1, 0, 0, 0),"
        "(48, 508, 10001, 'Vorjahr', '2023-12-31 00:00:00', '2023-12-31 00:00:00', 1, 0, 0, 0),"
        "(49, 509, 10001, 'Ohne Stunden', '2024-02-02 00:00:00', '2024-02-29 00:00:00', 1, 0, 0, 0)",
    };
    for (const QString &s : sql)
        QVERIFY2(Db::exec(db, s), qPrintable(s));
    int id = 100;
    for (int p = 41; p <= 48; ++p)
        QVERIFY(Db::exec(db, QStringLiteral("INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, "
                                            "DauerReal, DauerAbrechnung, Abrechnen) VALUES (?, ?, 10001, ?, 1, 2, "
                                            "'2024-01-15 08:00:00', '2024-01-15 09:00:00', ?, ?, 1)"),
                         {++id, 2000 + id, p, double(p - 40), (p - 40) / 2.0}));
    QVERIFY(Db::exec(db, "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, DauerReal, "
                         "DauerAbrechnung, Abrechnen) VALUES (200, 2200, 10001, 41, 1, 2, '2024-01-16 08:00:00', "
                         "'2024-01-16 08:15:00', 0.25, 0.5, 1)"));
    QVERIFY(Db::exec(db, "INSERT INTO projekt_hardware (projektid, Hardware, VK, Artnr, Anzahl) VALUES "
                         "(41, 'Switch', 99.5, 1, 2), (41, 'Kabel', 5, 2, 10), (44, 'Router', 150, 3, 1)"));
}

struct Env : wrfixture::RightsEnvBase {
    explicit Env(const std::function<void(QSqlDatabase)> &s = seed, Dialect dialect = Dialect::SQLite)
        : wrfixture::RightsEnvBase(s, dialect)
    {
        setPrompter(&prompter);
        Data->TravelTypeId = 1;
        PdfFolder = folder.file(QStringLiteral("pdf/"));
        QDir().mkpath(PdfFolder);
        SetPrinterNamesSource([] { return QStringList{QStringLiteral("Testdrucker")}; });
    }
    ~Env()
    {
        delete FProjektManager.data();
        if (Fprojekt) {
            Fprojekt->Projekt->Cancel();
            delete Fprojekt.data();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetPrinterNamesSource(nullptr);
        SetPrintDialogFunction(nullptr);
        SetPrinterHook(nullptr);
        setShellOpener(nullptr);
        setPrompter(nullptr);
        PdfFolder.clear();
    }
    // A manager on the whole year 2024 and `state`, its list built.
    TFProjektManager *open(int state = TFProjektManager::AllProjects)
    {
        auto *w = new TFProjektManager;
        FProjektManager = w;
        const QSignalBlocker block(w->Abox);
        w->Abox->setCurrentIndex(state);
        w->RefreshProjectList();
        return w;
    }
    // Printing goes into `file`; dialogs are accepted.
    void redirectPrinting(const QString &file)
    {
        SetPrintDialogFunction([](QPrinter &, int, QWidget *) { return true; });
        SetPrinterHook([this, file](QPrinter &printer, const QString &) {
            ++printed;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
        });
    }
    int printed = 0;
    int count(const QString &sql) const { return scalar(sql).toInt(); }
};

struct Opener : ShellOpener {
    QStringList opened;
    bool open(const QString &target) override
    {
        opened << target;
        return true;
    }
};

QList<int> listedIds(TFProjektManager *w, bool sorted = true)
{
    QList<int> ids;
    for (const auto &row : w->ListedRows())
        ids << row.id;
    if (sorted)
        std::sort(ids.begin(), ids.end());
    return ids;
}

bool select(TFProjektManager *w, int id)
{
    return w->projektliste->Locate(QStringLiteral("id"), id);
}

QList<QPointer<TFprojekthardware>> hardwareWindows()
{
    QList<QPointer<TFprojekthardware>> list;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *h = qobject_cast<TFprojekthardware *>(w))
            list << h;
    return list;
}

} // namespace

class TstProjektManager : public QObject {
    Q_OBJECT
private slots:
    void periods_data();
    void periods();
    void monthStepsInTheWindow_data();
    void monthStepsInTheWindow();
    void sortMapping_data();
    void sortMapping();
    void statesAndTotals_data();
    void statesAndTotals();
    void listWindow();
    void openedFromMainWindow();
    void customerFilter();
    void rememberedProjectAfterRebuild();
    void settings();
    void manyLeaders();
    void noRebuildWhileCommandRuns();
    void release();
    void undoClosing();
    void extend();
    void closeWithPdfs_data();
    void closeWithPdfs();
    void closeReleased();
    void archiveAll();
    void batchCancelled_data();
    void batchCancelled();
    void pdfBatchCancelled();
    void progressDialogCancel();
    void hoursArchive();
    void hardwareWindow();
    void hardwarePdfPerWindow();
    void statementPdf_data();
    void statementPdf();
    void surchargeStatement();
    void openProject();
    void printAllOnEmptyList();
    void emptyListIsNoProject_data();
    void emptyListIsNoProject();
    void allPdfsKeepSameNamedProjects();
    void overviewTitle();
    void unreadList_data();
    void unreadList();
};

void TstProjektManager::periods_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QDate>("newFrom");
    QTest::addColumn<QDate>("newTo");
    const int fwd = TFProjektManager::MonthForward, back = TFProjektManager::MonthBack;
    QTest::newRow("vor: Jahr") << fwd << QDate(2024, 1, 1) << QDate(2024, 12, 31) << QDate(2024, 2, 1) << QDate(2025, 1, 31);
    QTest::newRow("vor: Januar") << fwd << QDate(2024, 1, 1) << QDate(2024, 1, 31) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
    QTest::newRow("zurück: April, Schaltjahr folgt") << back << QDate(2023, 4, 1) << QDate(2023, 4, 30) << QDate(2023, 3, 1)
                                                     << QDate(2024, 2, 29);
    QTest::newRow("zurück: April, Gemeinjahr folgt") << back << QDate(2024, 4, 1) << QDate(2024, 4, 30)
                                                     << QDate(2024, 3, 1) << QDate(2025, 2, 28);
    QTest::newRow("zurück: März") << back << QDate(2024, 3, 1) << QDate(2024, 3, 31) << QDate(2024, 1, 1) << QDate(2024, 12, 31);
    QTest::newRow("zurück: März, Gemeinjahr") << back << QDate(2023, 3, 1) << QDate(2023, 3, 31) << QDate(2023, 1, 1)
                                              << QDate(2023, 12, 31);
    QTest::newRow("aktuelles Jahr") << int(TFProjektManager::CurrentYear) << QDate(2000, 1, 1) << QDate(2001, 1, 1)
                                    << QDate(2024, 1, 1) << QDate(2024, 12, 31);
    QTest::newRow("ohne Begrenzung") << int(TFProjektManager::Unlimited) << QDate(2024, 1, 1) << QDate(2024, 12, 31)
                                     << QDate(2000, 1, 1) << QDate(2100, 12, 31);
}

void TstProjektManager::periods()
{
    QFETCH(int, item);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QDate, newFrom);
    QFETCH(QDate, newTo);
    const auto period = TFProjektManager::PeriodFor(TFProjektManager::Period(item), from, to, QDate(2024, 5, 17));
    QCOMPARE(period.first, newFrom);
    QCOMPARE(period.second, newTo);
}

void TstProjektManager::monthStepsInTheWindow_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QDate>("newFrom");
    QTest::addColumn<QDate>("newTo");
    const int fwd = TFProjektManager::MonthForward, back = TFProjektManager::MonthBack;
    QTest::newRow("vor: April (30) zu Mai (31)") << fwd << QDate(2024, 4, 1) << QDate(2024, 4, 30) << QDate(2024, 5, 1)
                                                 << QDate(2024, 5, 31);
    QTest::newRow("vor: Mai (31) zu Juni (30)") << fwd << QDate(2024, 5, 1) << QDate(2024, 5, 31) << QDate(2024, 6, 1)
                                                << QDate(2024, 6, 30);
    QTest::newRow("vor: Juli (31) zu August (31)") << fwd << QDate(2024, 7, 1) << QDate(2024, 7, 31) << QDate(2024, 8, 1)
                                                   << QDate(2024, 8, 31);
    QTest::newRow("zurück: Mai zu April (30)") << back << QDate(2024, 5, 1) << QDate(2024, 5, 31) << QDate(2024, 4, 1)
                                               << QDate(2025, 3, 31);
    QTest::newRow("zurück: Juli zu Juni (30)") << back << QDate(2024, 7, 1) << QDate(2024, 7, 31) << QDate(2024, 6, 1)
                                               << QDate(2025, 5, 31);
    QTest::newRow("zurück: Juni zu Mai (31)") << back << QDate(2024, 6, 1) << QDate(2024, 6, 30) << QDate(2024, 5, 1)
                                              << QDate(2025, 4, 30);
    QTest::newRow("zurück: August zu Juli (31)") << back << QDate(2024, 8, 1) << QDate(2024, 8, 31) << QDate(2024, 7, 1)
                                                 << QDate(2025, 6, 30);
}

// "Monat vor" and "Monat zurück" as the user picks them: the period shown and the projects listed, those
// beginning on its first and its last day included, those a day outside left out.
void TstProjektManager::monthStepsInTheWindow()
{
    QFETCH(int, item);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QDate, newFrom);
    QFETCH(QDate, newTo);
    Env env;
    int id = 60;
    for (const QDate &begin : {newFrom.addDays(-1), newFrom, newTo, newTo.addDays(1)}) {
        const QVariant day = DbDate::toDb(WallClock(begin, QTime(0, 0)));
        QVERIFY(Db::exec(env.db(), QStringLiteral("INSERT INTO Projekt (id, Nr, adrKdnr, Titel, Beginn, Ende, Mitarbeiter, "
                                                  "abgerechnet, freigabe, Archiviert) VALUES (?, ?, 10001, ?, ?, ?, 1, 0, 0, 0)"),
                         {id, 540 + id, begin.toString(Qt::ISODate), day, day}));
        // The manager lists projects with work records.
        QVERIFY(Db::exec(env.db(), QStringLiteral("INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, "
                                                  "DatumEnde, DauerReal, DauerAbrechnung, Abrechnen) VALUES "
                                                  "(?, ?, 10001, ?, 1, 2, ?, ?, 1, 1, 1)"),
                         {id + 1000, 2600 + id, id, day, day}));
        ++id;
    }
    TFProjektManager *w = env.open();
    w->von->setDate(from);
    w->bis->setDate(to);
    (item == TFProjektManager::MonthForward ? w->Monatvor1 : w->Monatzurueck1)->trigger();
    QCOMPARE(w->von->date(), newFrom);
    QCOMPARE(w->bis->date(), newTo);
    const QList<int> listed = listedIds(w);
    QVERIFY2(listed.contains(61) && listed.contains(62), qPrintable(QDebug::toString(listed)));
    QVERIFY2(!listed.contains(60) && !listed.contains(63), qPrintable(QDebug::toString(listed)));
}

void TstProjektManager::sortMapping_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QList<int>>("order");
    // Customers Eins (41, 42, 47), Zwanzig (45, 46), Zwei (43, 44); leaders Adler (44) before Müller.
    QTest::newRow("Kunde") << "Kunde" << QList<int>{41, 42, 47, 45, 46, 43, 44};
    QTest::newRow("Ende sorts by customer") << "Ende" << QList<int>{41, 42, 47, 45, 46, 43, 44};
    QTest::newRow("DauerReal sorts by customer") << "DauerReal" << QList<int>{41, 42, 47, 45, 46, 43, 44};
    QTest::newRow("Titel") << "Titel" << QList<int>{43, 46, 45, 44, 42, 47, 41};
    QTest::newRow("Mitarbeiter") << "MitarbeiterName" << QList<int>{44, 0};
    QTest::newRow("freigegeben first") << "freigabe" << QList<int>{43, 44, 0};
}

void TstProjektManager::sortMapping()
{
    QFETCH(QString, field);
    QFETCH(QList<int>, order);
    Env env;
    TFProjektManager *w = env.open();
    w->GitterTitleClick(field);
    QList<int> ids = listedIds(w, false);
    QCOMPARE(ids.size(), 7);
    // A trailing 0 compares only the first rows; within one customer the order is the database's.
    if (order.last() == 0) {
        order.removeLast();
        ids = ids.mid(0, order.size());
        std::sort(ids.begin(), ids.end());
    } else if (field != QLatin1String("Titel")) {
        for (auto [from, n] : {std::pair{0, 3}, std::pair{3, 2}, std::pair{5, 2}}) {
            std::sort(ids.begin() + from, ids.begin() + from + n);
        }
    }
    QCOMPARE(ids, order);
}

void TstProjektManager::statesAndTotals_data()
{
    QTest::addColumn<Dialect>("dialect");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("leader");
    QTest::addColumn<int>("customer");
    QTest::addColumn<QList<int>>("ids");
    const struct {
        const char *name;
        int state, leader, customer;
        QList<int> ids;
    } cases[] = {
        {"Alle (31.12. inside, the year before and one without records outside)", 0, 0, 0, {41, 42, 43, 44, 45, 46, 47}},
        {"keine Auswahl", -1, 0, 0, {41, 42, 43, 44, 45, 46, 47}},
        {"überfällig: end today included", 1, 0, 0, {41}},
        {"offen", 2, 0, 0, {41, 42, 44, 46, 47}},
        {"abgerechnet", 3, 0, 0, {43, 45}},
        {"freigegeben: not the closed one", 4, 0, 0, {44}},
        {"archiviert: closed or not", 5, 0, 0, {45, 46}},
        {"Projektleiterin", 0, 2, 0, {44}},
        {"Kunde", 2, 0, 10001, {41, 42, 47}},
    };
    for (Dialect d : {Dialect::SQLite, Dialect::PostgreSQL})
        for (const auto &c : cases)
            QTest::addRow("%s: %s", lbtest::engineName(d), c.name) << d << c.state << c.leader << c.customer << c.ids;
}

// The list's and the totals' statements on both engines: the listed projects, and totals that are
// their sums.
void TstProjektManager::statesAndTotals()
{
    QFETCH(Dialect, dialect);
    QFETCH(int, state);
    QFETCH(int, leader);
    QFETCH(int, customer);
    QFETCH(QList<int>, ids);
    LBTEST_NEED_SERVER(dialect);
    lbtest::TestFolder folder(true, dialect);
    QVERIFY2(folder.ok(), qPrintable(folder.error()));
    {
        QSqlDatabase db = folder.openWork(QStringLiteral("pm"));
        wrfixture::seedCustomers(db);
        seed(db);
        const QString conditions = TFProjektManager::Conditions(leader, state, QDate(2024, 1, 1), QDate(2024, 12, 31),
                                                                customer, QDate(2024, 5, 17));
        Dataset list(db);
        list.SQL() = TFProjektManager::ListStatement(conditions, TFProjektManager::SortFor(QStringLiteral("Kunde")));
        list.Open();
        QList<int> listed;
        double real = 0, billed = 0;
        for (list.First(); !list.Eof(); list.Next()) {
            listed << list.value(QStringLiteral("id")).toInt();
            real += list.value(QStringLiteral("DauerReal")).toDouble();
            billed += list.value(QStringLiteral("DauerAbrechnung")).toDouble();
        }
        std::sort(listed.begin(), listed.end());
        QCOMPARE(listed, ids);
        Dataset totals(db);
        totals.setSql(TFProjektManager::TotalsStatement(conditions));
        totals.Open();
        QCOMPARE(totals.value(QStringLiteral("SummeReal")).toDouble(), real);
        QCOMPARE(totals.value(QStringLiteral("SummeAbrechnung")).toDouble(), billed);
        totals.Close();
        list.Close();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pm"));
}

// The window: leader box, status bar, columns by right, command states by the selected row.
void TstProjektManager::listWindow()
{
    Env env;
    // Without the closing right: the closing states hidden, the closing commands out of reach.
    TFProjektManager *w = env.open();
    QCOMPARE(w->Gitter->model()->columnCount(), 7);
    QVERIFY(!w->btabschluss->isEnabled());
    QVERIFY(!w->btfreigabe->isEnabled());
    QVERIFY(!w->Freigabe1->isVisible());
    delete w;

    env.grant({20});
    w = env.open(TFProjektManager::OpenProjects);
    QCOMPARE(w->windowTitle(), QStringLiteral("Projekt-Manager"));
    QCOMPARE(w->MAbox->count(), 3); // "(alle Projektleiter)", Adler, Müller: active leaders only
    QCOMPARE(w->MAbox->itemText(1), QStringLiteral("Adler Anna"));
    QCOMPARE(w->LeaderIds, (QVector<int>{0, 2, 1}));
    QCOMPARE(w->von->date(), QDate(2024, 1, 1));
    QCOMPARE(w->bis->date(), QDate(2024, 12, 31));
    QCOMPARE(w->StatusPanels[0]->text(), QStringLiteral("5 Projekte"));
    // 41: 1 + 0.25 real, 0.5 + 0.5 billed; 42: 2 / 1; 44: 4 / 2; 46: 6 / 3; 47: 7 / 3.5.
    QCOMPARE(w->StatusPanels[2]->text(), QStringLiteral("10,50 h"));
    QCOMPARE(w->StatusPanels[3]->text(), QStringLiteral("20,25 h"));
    QCOMPARE(w->StatusPanels[1]->text(), QStringLiteral("Abrechnung"));
    QCOMPARE(w->Gitter->model()->columnCount(), 11);
    QVERIFY(w->btabschluss->isEnabled());
    QVERIFY(w->Abschlussnaechsten1->isVisible());

    QVERIFY(select(w, 41));
    QVERIFY(w->bthardware->isEnabled());
    QVERIFY(w->Abrechnung1->isEnabled());
    QVERIFY(select(w, 42));
    QVERIFY(!w->bthardware->isEnabled());
    // A closed project: its closing and extending stay out of reach from the drop-down menu.
    w->Abox->setCurrentIndex(TFProjektManager::ClosedProjects);
    QVERIFY(select(w, 43));
    for (QAction *a : {w->Abrechnung1, w->Abrechnung2, w->verlaengern1})
        QVERIFY(!a->isEnabled());
    QVERIFY(!w->verlaengern2->isEnabled());
    QVERIFY(w->AbschlussohnePDF1->isEnabled());
    QVERIFY(w->Abschlussnaechsten1->isEnabled());

    w->Abox->setCurrentIndex(TFProjektManager::AllProjects);
    w->resize(1100, 500);
    w->show();
    QVERIFY(w->grab().save(QDir::tempPath() + QStringLiteral("/projektmanager.png")));
}

// The main window's projects command opens one manager, maximised, whose list is built when it becomes
// active.
void TstProjektManager::openedFromMainWindow()
{
    Env env;
    RegisterProjectManagerWindows();
    auto *main = new TFmain({}, [] { return true; });
    main->resize(1280, 720);
    main->show();
    QVERIFY(OpenRegisteredWindow(QLatin1String(WindowName::ProjectManager)));
    QPointer<TFProjektManager> w = FProjektManager.data();
    QVERIFY(w);
    auto *frame = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    QVERIFY(frame);
    QVERIFY(frame->isMaximized());
    QTRY_COMPARE(w->StatusPanels[0]->text(), QStringLiteral("7 Projekte"));
    QVERIFY(OpenRegisteredWindow(QLatin1String(WindowName::ProjectManager)));
    QCOMPARE(FProjektManager.data(), w.data());
    QCOMPARE(main->mdiArea->subWindowList().size(), 1);
    QVERIFY(main->grab().save(QDir::tempPath() + QStringLiteral("/projektmanager-main.png")));
    frame->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!FProjektManager);
    delete main;
    UnregisterWindowOpener(QLatin1String(WindowName::ProjectManager));
}

void TstProjektManager::customerFilter()
{
    Env env;
    TFProjektManager *w = env.open();
    QVERIFY(select(w, 44));
    w->btkdfilter->click();
    QCOMPARE(w->CustomerFilter, 10002);
    QCOMPARE(listedIds(w), (QList<int>{43, 44}));
    w->btkdfilter->click();
    QCOMPARE(w->CustomerFilter, 0);
    QCOMPARE(listedIds(w).size(), 7);
    // An empty list has no customer: no filter.
    w->von->setDate(QDate(2030, 1, 1));
    QCOMPARE(w->projektliste->RecordCount(), 0);
    w->btkdfilter->click();
    QVERIFY(w->btkdfilter->isChecked());
    QCOMPARE(w->CustomerFilter, 0);
}

void TstProjektManager::rememberedProjectAfterRebuild()
{
    Env env;
    env.grant({45});
    TFProjektManager *w = env.open();
    QCOMPARE(w->RememberedProjectId, -1);
    QVERIFY(select(w, 45));
    w->AbschlussrueckgaengigClick();
    QCOMPARE(w->RememberedProjectId, 45);
    QCOMPARE(w->projektliste->value(QStringLiteral("id")).toInt(), 45);
    w->GitterTitleClick(QStringLiteral("Titel"));
    QCOMPARE(w->projektliste->value(QStringLiteral("id")).toInt(), 45);
    // Not listed any more: the list stays on its first row.
    w->Abox->setCurrentIndex(TFProjektManager::ClosedProjects);
    QCOMPARE(w->projektliste->RecNo(), 1);
    QCOMPARE(w->projektliste->value(QStringLiteral("id")).toInt(), 43);
}

// The first opening writes the defaults without using them; the second reads them.
void TstProjektManager::settings()
{
    Env env;
    TFProjektManager *w = env.open(-1);
    Registry reg{QLatin1String(ProgramRegistryKey)};
    QCOMPARE(reg.ReadInteger(QStringLiteral("PDFshow"), -1), 1);
    QCOMPARE(reg.ReadInteger(QStringLiteral("PM-MAbox"), -1), 0);
    QCOMPARE(reg.ReadInteger(QStringLiteral("PM-Abox"), -1), 0);
    QVERIFY(!w->ShowPdf);
    QVERIFY(!w->PDFoeffnen1->isChecked());
    delete w;

    w = new TFProjektManager;
    FProjektManager = w;
    QVERIFY(w->ShowPdf);
    QVERIFY(w->PDFoeffnen1->isChecked());
    QCOMPARE(w->Abox->currentIndex(), 0);
    // A change of a box stores both indexes; the check mark stores its own.
    w->MAbox->setCurrentIndex(2);
    w->Abox->setCurrentIndex(TFProjektManager::ArchivedProjects);
    QCOMPARE(reg.ReadInteger(QStringLiteral("PM-MAbox"), -1), 2);
    QCOMPARE(reg.ReadInteger(QStringLiteral("PM-Abox"), -1), 5);
    w->PDFoeffnen1->trigger();
    QVERIFY(!w->ShowPdf);
    QCOMPARE(reg.ReadInteger(QStringLiteral("PDFshow"), -1), 0);
    // An index beyond the box leaves it without selection.
    reg.WriteInteger(QStringLiteral("PM-Abox"), 9);
    delete w;
    w = new TFProjektManager;
    FProjektManager = w;
    QCOMPARE(w->Abox->currentIndex(), -1);
    QCOMPARE(w->MAbox->currentIndex(), 2);
}

void TstProjektManager::manyLeaders()
{
    Env env([](QSqlDatabase db) {
        seed(db);
        for (int i = 1; i <= 120; ++i)
            QVERIFY(Db::exec(db, QStringLiteral("INSERT INTO System_MA (id, Name, Vorname, Kuerzel, Aktiv, PManager) "
                                                "VALUES (?, ?, 'Max', ?, 1, 1)"),
                             {100 + i, QStringLiteral("Zett%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Z%1").arg(i)}));
        QVERIFY(Db::exec(db, "UPDATE Projekt SET Mitarbeiter = 220 WHERE id = 42"));
    });
    TFProjektManager *w = env.open();
    QCOMPARE(w->MAbox->count(), 123);
    QCOMPARE(w->LeaderIds.size(), 123);
    QCOMPARE(w->MAbox->itemText(122), QStringLiteral("Zett120 Max"));
    w->MAbox->setCurrentIndex(122);
    QCOMPARE(listedIds(w), QList<int>{42});
}

// Closing a project window in the background activates the manager: no rebuild while a command runs.
void TstProjektManager::noRebuildWhileCommandRuns()
{
    Env env;
    TFProjektManager *w = env.open();
    QVERIFY(Db::exec(env.db(), "UPDATE Projekt SET Beginn = '2030-01-01 00:00:00' WHERE id = 42"));
    {
        CommandScope running(w);
        w->FormActivate();
        QCOMPARE(w->projektliste->RecordCount(), 7);
    }
    w->FormActivate();
    QCOMPARE(w->projektliste->RecordCount(), 6);
}

void TstProjektManager::release()
{
    Env env;
    env.grant({20});
    TFProjektManager *w = env.open();
    QVERIFY(select(w, 42));
    w->btfreigabe->click();
    QVERIFY(env.prompter.shown.isEmpty());
    QCOMPARE(env.count("SELECT freigabe FROM Projekt WHERE id = 42"), 1);
    QCOMPARE(w->projektliste->value(QStringLiteral("id")).toInt(), 42);
    // Released already: No keeps it.
    env.prompter.answers = {Answer::No};
    w->Freigabe1->trigger();
    QCOMPARE(env.prompter.shown.size(), 1);
    QCOMPARE(env.prompter.shown.first().kind, MsgKind::Question);
    QCOMPARE(env.count("SELECT freigabe FROM Projekt WHERE id = 42"), 1);
    env.prompter.answers = {Answer::Yes};
    w->btfreigabe->click();
    QCOMPARE(env.count("SELECT freigabe FROM Projekt WHERE id = 42"), 0);
}

void TstProjektManager::undoClosing()
{
    Env env;
    env.grant({20});
    TFProjektManager *w = env.open();
    QVERIFY(select(w, 43));
    w->Abschlussrueckgaengig1->trigger();
    QCOMPARE(env.prompter.shown.size(), 1);
    QVERIFY(env.prompter.shown.first().text.startsWith(QStringLiteral("45:")));
    QCOMPARE(env.count("SELECT abgerechnet FROM Projekt WHERE id = 43"), 1);

    env.grant({45});
    env.prompter.shown.clear();
    QVERIFY(select(w, 43));
    w->Abschlussrueckgaengig1->trigger();
    QVERIFY(env.prompter.shown.isEmpty());
    QCOMPARE(env.count("SELECT abgerechnet + 10 * Projektliste_ausblenden + 100 * freigabe FROM Projekt WHERE id = 43"), 110);
}

// Extending saves the project window's change without asking and closes that window.
void TstProjektManager::extend()
{
    Env env;
    TFProjektManager *w = env.open();
    QVERIFY(select(w, 42));
    w->verlaengernClick();
    QCOMPARE(env.prompter.shown.size(), 1); // right 88
    QCOMPARE(env.count("SELECT COUNT(*) FROM Projekt WHERE id = 42 AND Ende = '2024-05-18 00:00:00'"), 1);

    env.grant({88});
    env.prompter.shown.clear();
    QVERIFY(select(w, 42));
    w->verlaengernClick();
    QVERIFY(env.prompter.shown.isEmpty());
    QCOMPARE(env.scalar("SELECT Titel FROM Projekt WHERE id = 42").toString(), QStringLiteral("Abrechnung März - Juni 2024"));
    QCOMPARE(env.count("SELECT COUNT(*) FROM Projekt WHERE id = 42 AND Ende = '2024-06-30 00:00:00'"), 1);
    QCOMPARE(w->RememberedProjectId, 42);
    QCOMPARE(w->projektliste->value(QStringLiteral("Titel")).toString(), QStringLiteral("Abrechnung März - Juni 2024"));
    QVERIFY(!Fprojekt || Fprojekt->isClosing());
}

void TstProjektManager::closeWithPdfs_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QStringList>("pdfs");
    QTest::newRow("with hardware") << 41 << QStringList{"Eins-Hardware-Liste.pdf", "Eins-Überfällig.pdf"};
    QTest::newRow("without hardware") << 42 << QStringList{"Eins-Läuft.pdf"};
}

// Closing with PDFs: the hardware list when there is one, then the statement, both while the project is
// still open; then the project closed with its hours archived.
void TstProjektManager::closeWithPdfs()
{
    QFETCH(int, id);
    QFETCH(QStringList, pdfs);
    Env env;
    env.grant({19, 20, 88});
    struct StateAtOpening : ShellOpener {
        Env *env = nullptr;
        int id = 0;
        QList<int> closed;
        bool open(const QString &) override
        {
            closed << env->count(QStringLiteral("SELECT abgerechnet FROM Projekt WHERE id = %1").arg(id));
            return true;
        }
    } opener;
    opener.env = &env;
    opener.id = id;
    setShellOpener(&opener);
    TFProjektManager *w = env.open();
    w->ShowPdf = true;
    QVERIFY(select(w, id));
    w->Abrechnung1->trigger();
    QCOMPARE(QDir(PdfFolder).entryList(QDir::Files, QDir::Name), pdfs);
    QCOMPARE(opener.closed, QList<int>{0});
    QCOMPARE(env.count(QStringLiteral("SELECT abgerechnet + 10 * Stundenarchiv + 100 * Archiviert FROM Projekt WHERE id = %1").arg(id)), 11);
    QCOMPARE(env.count(QStringLiteral("SELECT COUNT(*) FROM Std WHERE ProjektID = %1 AND Abgerechnet = 0").arg(id)), 0);
    QVERIFY(env.count(QStringLiteral("SELECT COUNT(*) FROM StdArchiv WHERE Projektid = %1").arg(id)) > 0);
    // The closed project stays selected.
    QCOMPARE(w->projektliste->value(QStringLiteral("id")).toInt(), id);
    QVERIFY(!Fprojekt || Fprojekt->isClosing());
}

// From "Alle Projekte": the list switches to the released projects and every one of them is closed.
void TstProjektManager::closeReleased()
{
    Env env;
    env.grant({20, 88});
    QVERIFY(Db::exec(env.db(), "UPDATE Projekt SET freigabe = 1 WHERE id IN (42, 46, 47)"));
    TFProjektManager *w = env.open();
    env.prompter.answers = {Answer::No};
    w->freigegebeneabschliessen1->trigger();
    QCOMPARE(env.count("SELECT SUM(abgerechnet) FROM Projekt"), 2);
    env.prompter.shown.clear();
    w->freigegebeneabschliessen1->trigger();
    QCOMPARE(env.prompter.shown.size(), 2);
    QCOMPARE(env.prompter.last(), QStringLiteral("4 von 4 freigegebenen Projekten abgeschlossen."));
    QCOMPARE(w->Abox->currentIndex(), int(TFProjektManager::ReleasedProjects));
    QCOMPARE(Registry(QLatin1String(ProgramRegistryKey)).ReadInteger(QStringLiteral("PM-Abox"), -1), 0);
    // 43 and 45 were closed before; the released open ones now; 41 was not released.
    QCOMPARE(env.scalar("SELECT group_concat(id) FROM (SELECT id FROM Projekt WHERE abgerechnet = 1 ORDER BY id)").toString(),
             QStringLiteral("42,43,44,45,46,47"));
    QCOMPARE(w->projektliste->RecordCount(), 0);
}

// Archiving every listed project, open or closed, copies no hours.
void TstProjektManager::archiveAll()
{
    Env env;
    env.grant({20, 88});
    TFProjektManager *w = env.open();
    w->alleProjektearchivieren1->trigger();
    QCOMPARE(env.prompter.shown.size(), 2);
    QCOMPARE(env.prompter.shown.first().kind, MsgKind::Warning);
    QCOMPARE(env.prompter.last(), QStringLiteral("7 von 7 Projekten abgerechnet und archiviert."));
    QCOMPARE(env.scalar("SELECT group_concat(id) FROM (SELECT id FROM Projekt WHERE abgerechnet = 1 AND Archiviert = 1 "
                        "ORDER BY id)").toString(),
             QStringLiteral("41,42,43,44,45,46,47"));
    QCOMPARE(env.count("SELECT COUNT(*) FROM StdArchiv"), 0);
    QCOMPARE(env.count("SELECT COUNT(*) FROM Std WHERE Abgerechnet = 0 AND ProjektID BETWEEN 41 AND 47"), 0);
    QCOMPARE(w->projektliste->RecordCount(), 7);
}

void TstProjektManager::batchCancelled_data()
{
    QTest::addColumn<Dialect>("dialect");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("summary");
    for (Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
        const QByteArray engine = lbtest::engineName(d);
        QTest::newRow(engine + " alle Projekte archivieren")
            << d << "alleProjektearchivieren1" << "abgerechnet = 1 AND Archiviert = 1"
            << "Projekten abgerechnet und archiviert";
        QTest::newRow(engine + " freigegebene abschließen")
            << d << "freigegebeneabschliessen1" << "abgerechnet = 1" << "freigegebenen Projekten abgeschlossen";
        QTest::newRow(engine + " alle Projektstunden archivieren")
            << d << "alleProjektstundenarchivieren1" << "Stundenarchiv = 1" << "Projekten mit archivierten Stunden";
    }
}

// "Abbrechen" during a batch: the projects before it stay done, those after it are untouched, and the
// closing message says how many of how many were done.
void TstProjektManager::batchCancelled()
{
    QFETCH(Dialect, dialect);
    QFETCH(QString, command);
    QFETCH(QString, flag);
    QFETCH(QString, summary);
    LBTEST_NEED_SERVER(dialect);
    Env env(seed, dialect);
    env.grant({20, 88});
    // Open projects only: every one of them changes, none was done before.
    QVERIFY(Db::exec(env.db(), "UPDATE Projekt SET freigabe = 1 WHERE abgerechnet = 0"));
    TFProjektManager *w = env.open(TFProjektManager::ReleasedProjects);
    const QList<int> listed = listedIds(w, false);
    QCOMPARE(listed.size(), 5);
    const QString done = QStringLiteral("SELECT COUNT(*) FROM Projekt WHERE id = %2 AND %1").arg(flag);
    ScriptedProgress progress(2);
    w->findChild<QAction *>(command)->trigger();
    QVERIFY(progress.cancelled);
    QCOMPARE(progress.whats.size(), 3);
    QVERIFY2(progress.whats.first().startsWith(QStringLiteral("Projekt 1 von 5: ")), qPrintable(progress.whats.first()));
    for (int i = 0; i < listed.size(); ++i)
        QVERIFY2(env.count(done.arg(listed.at(i))) == (i < 2 ? 1 : 0), qPrintable(QString::number(listed.at(i))));
    QCOMPARE(env.prompter.last(), QStringLiteral("2 von 5 %1; abgebrochen.").arg(summary));

    // Run to its end, the batch says so without "abgebrochen".
    ScriptedProgress whole;
    w->Abox->setCurrentIndex(TFProjektManager::OpenProjects);
    w->findChild<QAction *>(command)->trigger();
    QVERIFY(!whole.cancelled);
    QVERIFY2(env.prompter.last().endsWith(summary + QLatin1Char('.')), qPrintable(env.prompter.last()));
    QVERIFY(!Fprojekt || Fprojekt->isClosing());
}

// "Alle Projekte als PDF ausgeben" cancelled after two projects: their PDFs are written, no other, and the
// message names the count and the folder.
void TstProjektManager::pdfBatchCancelled()
{
    Env env;
    env.grant({19});
    TFProjektManager *w = env.open(TFProjektManager::OpenProjects);
    const int total = w->projektliste->RecordCount();
    QVERIFY(total > 3);
    ScriptedProgress progress(2);
    w->AllePDF1->trigger();
    QVERIFY(progress.cancelled);
    QCOMPARE(progress.titles, QStringList{QStringLiteral("Alle Projekte als PDF ausgeben")});
    const QList<TFProjektManager::Listed> rows = w->ListedRows();
    QStringList expected{PdfFileName(rows.at(0).kunde, rows.at(0).titel), PdfFileName(rows.at(1).kunde, rows.at(1).titel)};
    expected.sort();
    QCOMPARE(QDir(PdfFolder).entryList(QDir::Files, QDir::Name), expected);
    QCOMPARE(env.prompter.last(), QStringLiteral("2 von %1 Projekten als PDF ausgegeben; abgebrochen.\n"
                                                 "2 PDF-Dateien wurden in %2 geschrieben.")
                                      .arg(total)
                                      .arg(QDir::toNativeSeparators(QDir(PdfFolder).absolutePath())));
    QCOMPARE(w->projektliste->RecNo(), 1);
}

// The real dialog: shown after half a second over the batch, its "Abbrechen" stops the batch before the
// next project.
void TstProjektManager::progressDialogCancel()
{
    Env env;
    env.grant({19});
    TFProjektManager *w = env.open(TFProjektManager::OpenProjects);
    w->resize(1000, 600);
    w->show();
    const int total = w->projektliste->RecordCount();
    // Slows the batch down and presses "Abbrechen" once the dialog shows; notes what the dialog showed.
    struct Seen {
        bool shown = false, modal = false;
        QString title, label, step, button;
    } seen;
    struct Slow : Progress {
        ProgressDialog inner;
        Seen &seen;
        Slow(const QString &title, Seen &s) : inner(title), seen(s) {}
        bool step(int done, int total, const QString &what) override
        {
            if (done == 1)
                QTest::qWait(600);
            const bool goOn = inner.step(done, total, what);
            QProgressDialog *d = inner.dialog();
            if (done == 2 && d && d->isVisible()) {
                seen = {true, d->isModal(), d->windowTitle(), d->labelText(), what, {}};
                if (!qEnvironmentVariableIsEmpty("LB_PROGRESS_SHOT"))
                    d->window()->grab().save(qEnvironmentVariable("LB_PROGRESS_SHOT"));
                if (auto *cancel = d->findChild<QPushButton *>()) {
                    seen.button = cancel->text();
                    cancel->click();
                }
            }
            return goOn;
        }
    };
    setDefaultProgressFactory([&](const QString &title) { return std::make_unique<Slow>(title, seen); });
    w->AllePDF1->trigger();
    setDefaultProgressFactory(nullptr);
    QVERIFY(seen.shown);
    QVERIFY(seen.modal);
    QCOMPARE(seen.title, QStringLiteral("Alle Projekte als PDF ausgeben"));
    QCOMPARE(seen.label, seen.step);
    QCOMPARE(seen.button, QStringLiteral("Abbrechen"));
    const QStringList files = QDir(PdfFolder).entryList(QDir::Files);
    QCOMPARE(files.size(), 3);
    QCOMPARE(env.prompter.last(), QStringLiteral("3 von %1 Projekten als PDF ausgegeben; abgebrochen.\n"
                                                 "3 PDF-Dateien wurden in %2 geschrieben.")
                                      .arg(total)
                                      .arg(QDir::toNativeSeparators(QDir(PdfFolder).absolutePath())));
}

void TstProjektManager::hoursArchive()
{
    Env env;
    env.grant({20});
    TFProjektManager *w = env.open();
    QVERIFY(select(w, 42));
    env.prompter.answers = {Answer::No};
    w->Projektstundenarchivieren1->trigger();
    QCOMPARE(env.count("SELECT COUNT(*) FROM StdArchiv"), 0);
    w->Projektstundenarchivieren1->trigger();
    QCOMPARE(env.count("SELECT Stundenarchiv FROM Projekt WHERE id = 42"), 1);
    QCOMPARE(env.count("SELECT COUNT(DISTINCT Projektid) FROM StdArchiv"), 1);
    QVERIFY(!Fprojekt || Fprojekt->isClosing());

    w->Abox->setCurrentIndex(TFProjektManager::OpenProjects);
    w->alleProjektstundenarchivieren1->trigger();
    QCOMPARE(env.scalar("SELECT group_concat(id) FROM (SELECT id FROM Projekt WHERE Stundenarchiv = 1 ORDER BY id)").toString(),
             QStringLiteral("41,42,44,46,47"));
    QCOMPARE(env.count("SELECT COUNT(DISTINCT Projektid) FROM StdArchiv"), 5);
    QCOMPARE(env.count("SELECT SUM(abgerechnet) FROM Projekt"), 2);
    QVERIFY(!Fprojekt || Fprojekt->isClosing());
}

void TstProjektManager::hardwareWindow()
{
    Env env;
    TFProjektManager *w = env.open();
    QVERIFY(select(w, 42));
    w->bthardwareClick();
    QCOMPARE(env.prompter.shown.size(), 1);
    QCOMPARE(env.prompter.shown.first().text, QStringLiteral("Für dieses Projekt ist keine Hardwareliste vorhanden."));
    QVERIFY(hardwareWindows().isEmpty());

    QVERIFY(select(w, 41));
    w->bthardwareClick();
    const auto windows = hardwareWindows();
    QCOMPARE(windows.size(), 1);
    TFprojekthardware *h = windows.first();
    QCOMPARE(h->windowTitle(), QStringLiteral("Hardwareliste von \"Überfällig\" (Eins)"));
    QCOMPARE(h->ProjectTitle, QStringLiteral("Überfällig"));
    QCOMPARE(h->CustomerName, QStringLiteral("Eins"));
    QCOMPARE(h->ProjectNumber, 501);
    QCOMPARE(h->Projekthardware->RecordCount(), 2);
    QCOMPARE(h->Projekthardware->value(QStringLiteral("Hardware")).toString(), QStringLiteral("Kabel"));
    QCOMPARE(w->RememberedProjectId, 41);
    // A row typed in belongs to the project.
    h->Projekthardware->Append();
    h->Projekthardware->setValue(QStringLiteral("Hardware"), QStringLiteral("Dose"));
    h->Projekthardware->Post();
    QCOMPARE(env.count("SELECT projektid FROM projekt_hardware WHERE Hardware = 'Dose'"), 41);
    h->resize(640, 300);
    QVERIFY(h->grab().save(QDir::tempPath() + QStringLiteral("/projekthardware.png")));
    // Closing the manager closes its hardware windows.
    QPointer<TFprojekthardware> alive = h;
    delete w;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!alive);
}

// Two windows side by side: each writes its own project's list.
void TstProjektManager::hardwarePdfPerWindow()
{
    Env env;
    TFProjektManager *w = env.open();
    for (int id : {41, 44}) {
        QVERIFY(select(w, id));
        w->bthardwareClick();
    }
    const auto windows = hardwareWindows();
    QCOMPARE(windows.size(), 2);
    for (const auto &h : windows)
        h->ToolButton3->click();
    const QString eins = lbtest::pdfText(PdfFolder + QStringLiteral("Eins-Hardware-Liste.pdf"));
    const QString zwei = lbtest::pdfText(PdfFolder + QStringLiteral("Zwei-Hardware-Liste.pdf"));
    QVERIFY2(eins.contains(QStringLiteral("Switch")) && !eins.contains(QStringLiteral("Router")), qPrintable(eins));
    QVERIFY2(zwei.contains(QStringLiteral("Router")) && zwei.contains(QStringLiteral("Freigegeben 504")), qPrintable(zwei));
}

void TstProjektManager::statementPdf_data()
{
    QTest::addColumn<bool>("showPdf");
    QTest::newRow("PDF opened") << true;
    QTest::newRow("PDF not opened") << false;
}

void TstProjektManager::statementPdf()
{
    QFETCH(bool, showPdf);
    Env env;
    env.grant({19});
    Opener opener;
    setShellOpener(&opener);
    TFProjektManager *w = env.open();
    w->ShowPdf = showPdf;
    QVERIFY(select(w, 42));
    w->StandardPDF1->trigger();
    const QString file = PdfFolder + QStringLiteral("Eins-Läuft.pdf");
    QVERIFY2(QFileInfo::exists(file), qPrintable(QDir(PdfFolder).entryList().join(", ")));
    QCOMPARE(opener.opened, showPdf ? QStringList{QFileInfo(file).absoluteFilePath()} : QStringList{});
    QCOMPARE(w->RememberedProjectId, 42);
}

// The surcharge statement runs in the project window, which closes again; 88 is asked after 19.
void TstProjektManager::surchargeStatement()
{
    Env env;
    env.grant({19});
    Opener opener;
    setShellOpener(&opener);
    TFProjektManager *w = env.open();
    w->PDFoeffnen1->setChecked(true);
    QVERIFY(select(w, 41));
    w->WartungPDF1->trigger();
    QCOMPARE(env.prompter.shown.size(), 1);
    QVERIFY(env.prompter.shown.first().text.startsWith(QStringLiteral("88:")));
    QVERIFY(QDir(PdfFolder).isEmpty());

    env.grant({88});
    env.prompter.shown.clear();
    QVERIFY(select(w, 41));
    w->WartungPDF1->trigger();
    const QString file = PdfFolder + QStringLiteral("Eins-Überfällig.pdf");
    QVERIFY2(QFileInfo::exists(file), qPrintable(QDir(PdfFolder).entryList().join(", ")));
    QCOMPARE(opener.opened, QStringList{QFileInfo(file).absoluteFilePath()});
    QVERIFY(!Fprojekt || Fprojekt->isClosing());
}

// Opening shows the project window on the project and leaves the remembered project alone.
void TstProjektManager::openProject()
{
    Env env;
    TFProjektManager *w = env.open();
    QVERIFY(select(w, 44));
    w->btopen->click();
    QVERIFY(env.prompter.shown.first().text.startsWith(QStringLiteral("3:")));
    QVERIFY(!Fprojekt);
    env.grant({3});
    emit w->Gitter->rowActivated();
    QVERIFY(Fprojekt);
    QCOMPARE(Fprojekt->Projekt->value(QStringLiteral("id")).toInt(), 44);
    QCOMPARE(w->RememberedProjectId, -1);
}

void TstProjektManager::printAllOnEmptyList()
{
    Env env;
    env.grant({19});
    env.redirectPrinting(QDir::tempPath() + QStringLiteral("/pm-alle.pdf"));
    TFProjektManager *w = env.open();
    w->von->setDate(QDate(2030, 1, 1));
    QCOMPARE(w->projektliste->RecordCount(), 0);
    w->AlleDrucken1->trigger();
    QCOMPARE(env.printed, 0);
    QVERIFY(env.prompter.shown.isEmpty());
}

void TstProjektManager::emptyListIsNoProject_data()
{
    QTest::addColumn<Dialect>("dialect");
    for (Dialect d : {Dialect::SQLite, Dialect::PostgreSQL})
        QTest::newRow(lbtest::engineName(d)) << d;
}

// An empty list has no selected project, not project 0: the records and material lines without a project, of
// every customer, are neither printed, written as PDF nor shown.
void TstProjektManager::emptyListIsNoProject()
{
    QFETCH(Dialect, dialect);
    LBTEST_NEED_SERVER(dialect);
    Env env(seed, dialect);
    env.grant({19, 20, 45, 88});
    QVERIFY(Db::exec(env.db(), "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, DauerReal, "
                               "DauerAbrechnung, Abrechnen) VALUES (300, 2300, 10002, 0, 1, 2, '2024-01-15 08:00:00', "
                               "'2024-01-15 09:00:00', 1, 1, 1)"));
    QVERIFY(Db::exec(env.db(), "INSERT INTO projekt_hardware (projektid, Hardware, VK) VALUES (0, 'Fremdgerät', 10)"));
    env.redirectPrinting(env.folder.file(QStringLiteral("leer.pdf")));
    const int open = env.count("SELECT count(*) FROM Std WHERE Abgerechnet = 0");
    TFProjektManager *w = env.open();
    w->von->setDate(QDate(2030, 1, 1));
    QCOMPARE(w->projektliste->RecordCount(), 0);
    QVERIFY(!w->bthardware->isEnabled());
    w->bthardwareClick();
    w->StandardAusdruckClick();
    w->StandardPDFClick();
    w->Abrechnung1Click();
    w->AbschlussrueckgaengigClick();
    QCOMPARE(env.printed, 0);
    QCOMPARE(QDir(PdfFolder).entryList(QDir::Files), QStringList{});
    QVERIFY(hardwareWindows().isEmpty());
    QVERIFY2(env.prompter.shown.isEmpty(), qPrintable(env.prompter.messages().join('|')));
    QCOMPARE(env.count("SELECT count(*) FROM Std WHERE Abgerechnet = 0"), open);
}

// Two customers named "Eins", each with a project "Läuft": both statements are written, the second under
// " (2)", and the batch says how many files went where. A second run replaces its own files.
void TstProjektManager::allPdfsKeepSameNamedProjects()
{
    Env env([](QSqlDatabase db) {
        seed(db);
        QVERIFY(Db::exec(db, "INSERT INTO Adr (KDNR, NAME1) VALUES (10030, 'Eins')"));
        QVERIFY(Db::exec(db, "INSERT INTO Projekt (id, Nr, adrKdnr, Titel, Beginn, Ende, Mitarbeiter, abgerechnet, freigabe, "
                             "Archiviert) VALUES (50, 510, 10030, 'Läuft', '2024-03-01 00:00:00', '2024-05-31 00:00:00', 1, 0, 0, 0)"));
        QVERIFY(Db::exec(db, "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, DauerReal, "
                             "DauerAbrechnung, Abrechnen, Inhalt) VALUES (300, 2300, 10030, 50, 1, 2, '2024-03-04 08:00:00', "
                             "'2024-03-04 10:00:00', 2, 2, 1, 'Zweiter Kunde Eins')"));
    });
    env.grant({19});
    TFProjektManager *w = env.open();
    const QDir folder(PdfFolder);
    for (int run = 1; run <= 2; ++run) {
        env.prompter.shown.clear();
        w->AllePDF1->trigger();
        const QStringList files = folder.entryList(QDir::Files, QDir::Name);
        QVERIFY2(files.contains(QStringLiteral("Eins-Läuft.pdf")) && files.contains(QStringLiteral("Eins-Läuft (2).pdf")),
                 qPrintable(files.join(", ")));
        QVERIFY(!files.contains(QStringLiteral("Eins-Läuft (3).pdf")));
        const bool firstIsSecondCustomer =
            lbtest::pdfText(folder.filePath(QStringLiteral("Eins-Läuft.pdf"))).contains(QStringLiteral("Zweiter Kunde Eins"));
        const bool secondIsSecondCustomer =
            lbtest::pdfText(folder.filePath(QStringLiteral("Eins-Läuft (2).pdf"))).contains(QStringLiteral("Zweiter Kunde Eins"));
        QVERIFY(firstIsSecondCustomer != secondIsSecondCustomer);
        QVERIFY(!env.prompter.shown.isEmpty());
        const auto &last = env.prompter.shown.last();
        QCOMPARE(last.kind, MsgKind::Information);
        QCOMPARE(last.text.section(QLatin1Char('\n'), 0, 0), QStringLiteral("%1 von %2 Projekten als PDF ausgegeben.")
                                                                 .arg(files.size())
                                                                 .arg(w->projektliste->RecordCount()));
        QCOMPARE(last.text.section(QLatin1Char('\n'), 1), QStringLiteral("%1 PDF-Dateien wurden in %2 geschrieben.\n1 davon trägt einen Zusatz wie "
                                           "\" (2)\" vor \".pdf\", weil eine andere Datei dieses Laufs schon so hieß "
                                           "(gleicher Kunde und Titel).")
                                .arg(files.size())
                                .arg(QDir::toNativeSeparators(folder.absolutePath())));
    }
}

void TstProjektManager::overviewTitle()
{
    Env env;
    const QString file = env.folder.file(QStringLiteral("uebersicht.pdf"));
    env.redirectPrinting(file);
    TFProjektManager *w = env.open(TFProjektManager::OpenProjects);
    QVERIFY(select(w, 44));
    w->Uebersicht1->trigger();
    QCOMPARE(env.printed, 1);
    const QString text = lbtest::pdfText(file);
    QVERIFY2(text.contains(QStringLiteral("Offene Projekte")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Freigegeben")));
    QCOMPARE(w->RememberedProjectId, 44);
}

void TstProjektManager::unreadList_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("readAgain"); // the command reads the list itself
    QTest::newRow("freigegebene Projekte abschließen") << "freigegebeneabschliessen1" << true;
    for (const char *c : {"alleProjektearchivieren1", "alleProjektstundenarchivieren1", "AlleDrucken1", "AllePDF1", "Uebersicht1"})
        QTest::newRow(c) << c << false;
}

// A list that failed to read (it stays closed) is not an empty one: the commands over all listed projects
// say so and change, copy and print nothing, or read the list first.
void TstProjektManager::unreadList()
{
    QFETCH(QString, command);
    QFETCH(bool, readAgain);
    Env env;
    env.grant({19, 20, 88});
    env.redirectPrinting(env.folder.file(QStringLiteral("alle.pdf")));
    QVERIFY(Db::exec(env.db(), "UPDATE Projekt SET freigabe = 1 WHERE id = 42"));
    TFProjektManager *w = env.open(TFProjektManager::ReleasedProjects);
    w->projektliste->Close();
    auto *action = w->findChild<QAction *>(command);
    QVERIFY(action);
    action->trigger();
    const QString closed = env.scalar("SELECT group_concat(id) FROM (SELECT id FROM Projekt WHERE abgerechnet = 1 ORDER BY id)").toString();
    if (readAgain) {
        QCOMPARE(closed, QStringLiteral("42,43,44,45"));
        return;
    }
    QVERIFY(!env.prompter.shown.isEmpty());
    QCOMPARE(env.prompter.shown.last().text, TFProjektManager::ListUnreadText);
    QCOMPARE(env.prompter.shown.last().kind, MsgKind::Error);
    QCOMPARE(closed, QStringLiteral("43,45"));
    QCOMPARE(env.count("SELECT COUNT(*) FROM Projekt WHERE Archiviert = 1 OR Stundenarchiv = 1"), 2);
    QCOMPARE(env.count("SELECT COUNT(*) FROM StdArchiv"), 0);
    QCOMPARE(env.printed, 0);
}

QTEST_MAIN(TstProjektManager)
#include "tst_projektmanager.moc"
