// The project manager: states, periods, sort, customer filter, totals, stored settings, leaders, opening,
// printing and PDFs of a listed project, and the project hardware window. Its commands that change the
// listed projects: tst_projektmanagercommands.
#include "core/app/Main.h"
#include "core/app/WindowRegistry.h"
#include "core/controls/DbGrid.h"
#include "core/data/QueryTemplate.h"
#include "support/ProjektManagerEnv.h"
#include "support/WindowSize.h"
#include "tst_reportengine/PdfProbe.h"

#include <QAction>
#include <QDateEdit>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace lb;
using namespace pmfixture;

// Qt Test runs the private slots in the order declared and calls a slot once for each row its
// _data slot builds. Most tests go through an Env, which supplies database, rights and a recording
// prompter, open the manager with it and drive the window's own controls. They then read back the
// list, the status panels, the registry or a written PDF. Two tests go below the window: periods
// calls the period arithmetic with a fixed day, and statesAndTotals runs the SQL on a work folder
// of its own. Windows are also reached through the globals FProjektManager and Fprojekt, so tests
// that build or close windows themselves have to keep those in step.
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
    void totalsOfProjectsOffTheList_data();
    void totalsOfProjectsOffTheList();
    void openingSumsOnce_data();
    void openingSumsOnce();
    void listWindow();
    void openedFromMainWindow();
    void customerFilter();
    void rememberedProjectAfterRebuild();
    void rebuildReadsInPlace_data();
    void rebuildReadsInPlace();
    void settings();
    void manyLeaders();
    void noRebuildWhileCommandRuns();
    void hardwareWindow();
    void hardwarePdfPerWindow();
    void statementPdf_data();
    void statementPdf();
    void surchargeStatement();
    void openProject();
    void printAllOnEmptyList();
    void overviewTitle();
};

// The expected values pin calendar rules that are not plain date shifts. Forward moves the start
// by one month and puts the end on the last day of the month after the old end, so 31.01. becomes
// 29.02. in 2024. Back ignores the old end: from April 2023 it gives the twelve months from
// 01.03.2023 to 29.02.2024.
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
    // The twelve months end in February 2025, which has 28 days, while the row before ends in the
    // leap year 2024. The pair catches an end day taken from the starting year.
    QTest::newRow("zurück: April, Gemeinjahr folgt") << back << QDate(2024, 4, 1) << QDate(2024, 4, 30)
                                                     << QDate(2024, 3, 1) << QDate(2025, 2, 28);
    // From March the expected start is 1 January, not 1 February, and the end is 31 December of
    // the same year. The result is thus a calendar year and not twelve months from the previous
    // month.
    QTest::newRow("zurück: März") << back << QDate(2024, 3, 1) << QDate(2024, 3, 31) << QDate(2024, 1, 1) << QDate(2024, 12, 31);
    QTest::newRow("zurück: März, Gemeinjahr") << back << QDate(2023, 3, 1) << QDate(2023, 3, 31) << QDate(2023, 1, 1)
                                              << QDate(2023, 12, 31);
    // The old period is deliberately foreign to the result: 2000 to 2001 goes in and 2024 comes
    // out, since the year is taken from the day handed to PeriodFor.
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
    // The day of reference is a parameter, so 17.05.2024 keeps the current-year row valid whatever
    // the real date is.
    const auto period = TFProjektManager::PeriodFor(TFProjektManager::Period(item), from, to, QDate(2024, 5, 17));
    QCOMPARE(period.first, newFrom);
    QCOMPARE(period.second, newTo);
}

// The rows step between months of 30 and 31 days, where keeping the day number would go wrong:
// 30.04. forward must become 31.05., and 31.05. forward must become 30.06. The rows going back
// expect twelve months, such as 01.04.2024 to 31.03.2025 from May 2024.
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
    // The four dates of the loop get the ids 60 to 63 in order: the day before the new period, its
    // first day, its last day and the day after. For April stepped to May these are 30.04.,
    // 01.05., 31.05. and 01.06.2024. The checks at the end rely on this order.
    int id = 60;
    for (const QDate &begin : {newFrom.addDays(-1), newFrom, newTo, newTo.addDays(1)}) {
        const QVariant day = DbDate::toDb(WallClock(begin, QTime(0, 0)));
        // Beginning and end are the same day, so the project has no length that could reach into
        // the period from outside.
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
    // Seeded projects can fall into the same period, so the checks ask for the four added ids and
    // not for an exact list.
    const QList<int> listed = listedIds(w);
    QVERIFY2(listed.contains(61) && listed.contains(62), qPrintable(QDebug::toString(listed)));
    QVERIFY2(!listed.contains(60) && !listed.contains(63), qPrintable(QDebug::toString(listed)));
}

// Expected orders are whole lists of ids, or the leading ids followed by a 0 that marks the rest
// as not compared. The 0 is no project id.
void TstProjektManager::sortMapping_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QList<int>>("order");
    // Customers Eins (41, 42, 47), Zwanzig (45, 46), Zwei (43, 44); leaders Adler (44) before Müller.
    QTest::newRow("Kunde") << "Kunde" << QList<int>{41, 42, 47, 45, 46, 43, 44};
    // A click on the end or the duration column is expected to give the customer order, so these
    // two rows repeat the list of the first.
    QTest::newRow("Ende sorts by customer") << "Ende" << QList<int>{41, 42, 47, 45, 46, 43, 44};
    QTest::newRow("DauerReal sorts by customer") << "DauerReal" << QList<int>{41, 42, 47, 45, 46, 43, 44};
    QTest::newRow("Titel") << "Titel" << QList<int>{43, 46, 45, 44, 42, 47, 41};
    // Project 44 is the one led by Adler, so the first row is certain; the order among Müller's
    // projects is left open.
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
    // The ids are needed in the order of the rows here, because that order is what is tested.
    QList<int> ids = listedIds(w, false);
    QCOMPARE(ids.size(), 7);
    // A trailing 0 compares only the first rows; within one customer the order is the database's.
    if (order.last() == 0) {
        // The marker has to go first, as the size that remains tells how many rows to compare.
        // From {43, 44, 0} two ids remain, the first two rows are cut out and sorted, and either
        // order of them passes.
        order.removeLast();
        ids = ids.mid(0, order.size());
        std::sort(ids.begin(), ids.end());
    } else if (field != QLatin1String("Titel")) {
        // The pairs are start and length of the three customers' blocks: rows 0 to 2, 3 to 4 and 5
        // to 6. Sorting inside a block drops the database's own order, so 47, 41, 42 becomes 41,
        // 42, 47, while a project in another customer's block still fails. Titles are left out of
        // this because their order is compared as it stands.
        for (auto [from, n] : {std::pair{0, 3}, std::pair{3, 2}, std::pair{5, 2}}) {
            std::sort(ids.begin() + from, ids.begin() + from + n);
        }
    }
    QCOMPARE(ids, order);
}

// One table of cases is crossed with the engines, so both must give the same ids. State -1, a box
// without selection, is expected to list the same projects as state 0. A leader or customer of 0
// sets no restriction.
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
    perEngine([&](Dialect d, const QByteArray &engine) {
        for (const auto &c : cases)
            QTest::addRow("%s: %s", engine.constData(), c.name) << d << c.state << c.leader << c.customer << c.ids;
    });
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
        // The connection and both datasets live in this inner block so that no handle is left when
        // removeDatabase runs after it; Qt warns about a connection still in use otherwise.
        QSqlDatabase db = folder.openWork(QStringLiteral("pm"));
        wrfixture::seedCustomers(db);
        seed(db);
        // One condition text feeds the list and the totals, so both speak of the same projects.
        // The last argument is the day that decides what is overdue; 17.05.2024 makes project 41
        // end today.
        const QString conditions = TFProjektManager::Conditions(leader, state, QDate(2024, 1, 1), QDate(2024, 12, 31),
                                                                customer, QDate(2024, 5, 17));
        Dataset list(db);
        list.SQL() = TFProjektManager::ListStatement(conditions, TFProjektManager::SortFor(QStringLiteral("Kunde")));
        list.Open();
        QList<int> listed;
        // The expected sums are added up from the list's own rows and not written down as
        // constants, so a new case needs no sums of its own.
        double real = 0, billed = 0;
        for (list.First(); !list.Eof(); list.Next()) {
            listed << list.value(QStringLiteral("id")).toInt();
            real += list.value(QStringLiteral("DauerReal")).toDouble();
            billed += list.value(QStringLiteral("DauerAbrechnung")).toDouble();
        }
        // The cases name their ids in ascending order, while the statement sorts by customer.
        std::sort(listed.begin(), listed.end());
        QCOMPARE(listed, ids);
        Dataset totals(db);
        totals.setSql(TFProjektManager::TotalsStatement(conditions));
        totals.Open();
        // The two can be equal because the seed gives every matching project a customer and a
        // leader. With seedOffTheList the totals would exceed the listed rows.
        QCOMPARE(totals.value(QStringLiteral("SummeReal")).toDouble(), real);
        QCOMPARE(totals.value(QStringLiteral("SummeAbrechnung")).toDouble(), billed);
        totals.Close();
        list.Close();
        db.close();
    }
    // Frees the connection name, so that the next data row can open "pm" again.
    QSqlDatabase::removeDatabase(QStringLiteral("pm"));
}

namespace {

// Besides the seed, projects the list leaves out: 50 of a customer that is gone and 51 without a leader in
// 2024, and 52 without a customer, the only project of 2025 with work records.
void seedOffTheList(QSqlDatabase db)
{
    seed(db);
    // Project 50 has a customer number without a match, 51 has no leader and 52 has neither a
    // customer nor a beginning in 2024. Each is missing one thing the list's statement needs, yet
    // all meet the conditions for their year.
    QVERIFY(Db::exec(db, "INSERT INTO Projekt (id, Nr, adrKdnr, Titel, Beginn, Ende, Mitarbeiter, abgerechnet, freigabe, "
                         "Archiviert) VALUES (50, 510, 99999, 'Kunde fehlt', '2024-03-01 00:00:00', '2024-03-31 00:00:00', 1, 0, 0, 0),"
                         "(51, 511, 10001, 'Ohne Leitung', '2024-03-02 00:00:00', '2024-03-31 00:00:00', NULL, 0, 0, 0),"
                         "(52, 512, NULL, 'Ohne Kunde', '2025-02-01 00:00:00', '2025-02-28 00:00:00', 1, 0, 0, 0)"));
    // Project 51 has two records, 8 and 0.75 hours real, so the totals must add up records and not
    // count one for each project.
    const struct {
        int id, project;
        double real, billed;
    } records[] = {{300, 50, 3.5, 1.25}, {301, 51, 8, 4}, {302, 51, 0.75, 0.5}, {303, 52, 2.5, 2}};
    // All records are dated 15.03.2024, even that of project 52, which begins in 2025. Its 2.5
    // hours are expected under 2025 and not under 2024, so this data shows that a project's
    // beginning decides the year and not the date of the record.
    for (const auto &r : records)
        QVERIFY(Db::exec(db, QStringLiteral("INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, "
                                            "DauerReal, DauerAbrechnung, Abrechnen) VALUES (?, ?, 10001, ?, 1, 2, "
                                            "'2024-03-15 08:00:00', '2024-03-15 09:00:00', ?, ?, 1)"),
                         {r.id, 2000 + r.id, r.project, r.real, r.billed}));
}

} // namespace

// The texts are the status bar's own, with a decimal comma. For 2024 the billed hours are 14.50 +
// 1.25 + 4 + 0.50 = 20.25 and the real ones 28.25 + 3.5 + 8 + 0.75 = 40.50.
void TstProjektManager::totalsOfProjectsOffTheList_data()
{
    QTest::addColumn<Dialect>("dialect");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("billed");
    QTest::addColumn<QString>("real");
    perEngine([](Dialect d, const QByteArray &engine) {
        // Listed 41-47: 14,50 h billed, 28,25 h real; 50 and 51 add 5,75 h and 12,25 h.
        QTest::addRow("%s: list with rows", engine.constData())
            << d << 2024 << int(TFProjektManager::AllProjects) << "7 Projekte" << "20,25 h" << "40,50 h";
        // The closed ones, 43 and 45: none is off the list.
        QTest::addRow("%s: closed, none off the list", engine.constData())
            << d << 2024 << int(TFProjektManager::ClosedProjects) << "2 Projekte" << "4,00 h" << "8,00 h";
        // The count and the hours come apart here: project 52 is not listed and not counted, but
        // its hours still show.
        QTest::addRow("%s: empty list, hours off it", engine.constData())
            << d << 2025 << int(TFProjektManager::AllProjects) << "0 Projekte" << "2,00 h" << "2,50 h";
        // No record matches at all, and the panels must still read as zero hours and not stay
        // empty.
        QTest::addRow("%s: nothing at all", engine.constData())
            << d << 2026 << int(TFProjektManager::AllProjects) << "0 Projekte" << "0,00 h" << "0,00 h";
    });
}

// The status bar's totals add up every work record of the projects that meet the conditions, also of those
// the list leaves out for want of a customer or a leader, with the list empty too; they are what the totals'
// statement alone gives.
void TstProjektManager::totalsOfProjectsOffTheList()
{
    QFETCH(Dialect, dialect);
    QFETCH(int, year);
    QFETCH(int, state);
    QFETCH(QString, count);
    QFETCH(QString, billed);
    QFETCH(QString, real);
    LBTEST_NEED_SERVER(dialect);
    Env env(seedOffTheList, dialect);
    TFProjektManager *w = env.open(state);
    {
        // A changed date rebuilds the list by itself. Blocking both fields avoids a rebuild on the
        // half-set period, such as 01.01.2025 to 31.12.2024; the blockers end with the block, and
        // one explicit refresh follows.
        const QSignalBlocker a(w->von), b(w->bis);
        w->von->setDate(QDate(year, 1, 1));
        w->bis->setDate(QDate(year, 12, 31));
    }
    w->RefreshProjectList();
    QCOMPARE(w->StatusPanels[0]->text(), count);
    QCOMPARE(w->StatusPanels[2]->text(), billed);
    QCOMPARE(w->StatusPanels[3]->text(), real);
    // The seed's listed projects have ids up to 47 and the added ones start at 50, so the limit
    // proves that none of the added projects got into the list.
    for (const TFProjektManager::Listed &row : w->ListedRows())
        QVERIFY2(row.id < 50, qPrintable(QString::number(row.id)));
    // The totals are read again by their own statement with the dates the window shows. This ties
    // the panels to the statement and not just to the constants of the data rows.
    Dataset totals(Data->LBconnection());
    totals.setSql(TFProjektManager::TotalsStatement(
        TFProjektManager::Conditions(0, state, w->von->date(), w->bis->date(), 0, Data->Today())));
    totals.Open();
    // The number is put into the panel's form before the comparison: 20.25 becomes "20.25" with
    // two decimals, then "20,25 h".
    QCOMPARE(w->StatusPanels[2]->text(),
             QString::number(totals.value(QStringLiteral("SummeAbrechnung")).toDouble(), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral(" h"));
    QCOMPARE(w->StatusPanels[3]->text(),
             QString::number(totals.value(QStringLiteral("SummeReal")).toDouble(), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')) + QStringLiteral(" h"));
}

void TstProjektManager::openingSumsOnce_data()
{
    engineRows();
}

// Opened from the main window, the manager reads each statement once, and the period's work records are
// summed by one statement for the list and its totals; the list is read once the window is maximised.
void TstProjektManager::openingSumsOnce()
{
    QFETCH(Dialect, dialect);
    LBTEST_NEED_SERVER(dialect);
    Env env(seedOffTheList, dialect);
    env.grant({20});
    RegisterProjectWindows();
    auto *main = new TFmain({}, [] { return true; });
    main->resize(1280, 720);
    main->show();
    QStringList seen;
    QList<bool> listReadMaximised;
    // The values are joined to the text, so the same statement with other parameters counts as a
    // different one and only a true repetition is reported.
    Db::setStatementObserver([&seen, &listReadMaximised](const QString &sql, const QVariantList &values, qint64) {
        seen << sql + QLatin1String(" -- ") + QVariant(values).toStringList().join(QLatin1Char(','));
        // The alias MitarbeiterName serves as the mark of the list's statement. Renaming it there
        // would leave listReadMaximised empty and fail the last check.
        if (sql.contains(QLatin1String("AS MitarbeiterName"))) {
            // The global pointer can still be empty while the window is being built. Such an early
            // read is noted as not maximised and so fails the test as well.
            const auto *frame = FProjektManager ? qobject_cast<QMdiSubWindow *>(FProjektManager->parentWidget()) : nullptr;
            listReadMaximised << (frame && frame->isMaximized());
        }
    });
    QVERIFY(OpenRegisteredWindow(QLatin1String(WindowName::ProjectManager)));
    QPointer<TFProjektManager> w = FProjektManager.data();
    QVERIFY(w);
    // The list is built after the opening call has returned, so the panel is polled while events
    // run.
    QTRY_COMPARE(w->StatusPanels[0]->text(), QStringLiteral("7 Projekte"));
    // Gives reads that are still queued a chance to happen while the observer listens; a second
    // build right after the first would otherwise go unnoticed.
    QCoreApplication::processEvents();
    // The observer writes into local variables by reference, so it has to be taken off before they
    // go out of scope.
    Db::setStatementObserver({});
    QCOMPARE(w->StatusPanels[2]->text(), QStringLiteral("20,25 h"));
    QStringList repeated;
    // indexOf finds the first occurrence, so an entry whose first occurrence lies before it is a
    // repetition. For A, B, A the third entry finds index 0 and is reported.
    for (qsizetype i = 0; i < seen.size(); ++i)
        if (seen.indexOf(seen[i]) < i)
            repeated << seen[i];
    QVERIFY2(repeated.isEmpty(), qPrintable(repeated.join(QLatin1Char('\n'))));
    // The optional non-word characters let the pattern match names with and without quotes, such
    // as Sum(Std.DauerReal and Sum("Std"."DauerReal. The filter counts statements and not matches,
    // so one statement with both sums counts once.
    const QRegularExpression sums(QStringLiteral("Sum\\(\\W?Std\\W?\\.\\W?Dauer"), QRegularExpression::CaseInsensitiveOption);
    QCOMPARE(seen.filter(sums).size(), 1);
    // The list compared with {true} asks two things at once: that the list was read exactly once,
    // and that the window was already maximised then.
    QCOMPARE(listReadMaximised, QList<bool>{true});
    delete w.data();
    delete main;
    // The opener is registered for the whole program, so it is taken back before the next test.
    UnregisterWindowOpener(QLatin1String(WindowName::ProjectManager));
}

// The window: leader box, status bar, columns by right, command states by the selected row.
void TstProjektManager::listWindow()
{
    Env env;
    // Without the closing right: the closing states hidden, the closing commands out of reach.
    TFProjektManager *w = env.open();
    // Seven columns are expected without right 20 and eleven with it, as checked further down.
    QCOMPARE(w->Gitter->model()->columnCount(), 7);
    QVERIFY(!w->btabschluss->isEnabled());
    QVERIFY(!w->btfreigabe->isEnabled());
    QVERIFY(!w->Freigabe1->isVisible());
    // The second part opens a new window, so that its columns and commands are set up under the
    // right granted next.
    delete w;

    env.grant({20});
    w = env.open(TFProjektManager::OpenProjects);
    QCOMPARE(w->windowTitle(), QStringLiteral("Projekt-Manager"));
    QCOMPARE(w->MAbox->count(), 3); // "(alle Projektleiter)", Adler, Müller: active leaders only
    QCOMPARE(w->MAbox->itemText(1), QStringLiteral("Adler Anna"));
    // LeaderIds runs parallel to the box: entry 0 stands for no restriction, then Adler with id 2
    // before Müller with id 1. The order is that of the names, so an index must not be taken for
    // an id.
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
    // Project 41 has hardware rows and 42 has none; the button follows the selected row.
    QVERIFY(w->bthardware->isEnabled());
    QVERIFY(w->Abrechnung1->isEnabled());
    QVERIFY(select(w, 42));
    QVERIFY(!w->bthardware->isEnabled());
    // A closed project: its closing and extending stay out of reach from the drop-down menu.
    w->Abox->setCurrentIndex(TFProjektManager::ClosedProjects);
    QVERIFY(select(w, 43));
    // Abrechnung1 was enabled for the open project 41 above, so this shows the state being taken
    // back when a closed project is selected.
    for (QAction *a : {w->Abrechnung1, w->Abrechnung2, w->verlaengern1})
        QVERIFY(!a->isEnabled());
    QVERIFY(!w->verlaengern2->isEnabled());
    QVERIFY(w->AbschlussohnePDF1->isEnabled());
    QVERIFY(w->Abschlussnaechsten1->isEnabled());

    w->Abox->setCurrentIndex(TFProjektManager::AllProjects);
    w->resize(1100, 500);
    w->show();
    // The picture is for looking at; the check covers just that it could be written.
    QVERIFY(w->grab().save(QDir::tempPath() + QStringLiteral("/projektmanager.png")));
}

// The main window's projects command opens one manager, maximised, whose list is built when it becomes
// active.
void TstProjektManager::openedFromMainWindow()
{
    Env env;
    env.grant({20}); // all eleven columns
    RegisterProjectWindows();
    auto *main = new TFmain({}, [] { return true; });
    main->resize(1280, 720);
    main->show();
    QVERIFY(OpenRegisteredWindow(QLatin1String(WindowName::ProjectManager)));
    QPointer<TFProjektManager> w = FProjektManager.data();
    QVERIFY(w);
    auto *frame = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    QVERIFY(frame);
    QVERIFY(frame->isMaximized());
    // Opening does not wait for the list, so its count is polled until the activated window has
    // built it.
    QTRY_COMPARE(w->StatusPanels[0]->text(), QStringLiteral("7 Projekte"));
    // On a 1280 pixels wide screen every column shows whole, the last one too.
    QCOMPARE(w->Gitter->model()->columnCount(), 11);
    for (int c = 0; c < w->Gitter->model()->columnCount(); ++c) {
        const QString cut = lbtest::columnCut(w->Gitter, c);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }
    // A second call must find the open window: the global pointer stays the same and the main
    // window still holds one subwindow.
    QVERIFY(OpenRegisteredWindow(QLatin1String(WindowName::ProjectManager)));
    QCOMPARE(FProjektManager.data(), w.data());
    QCOMPARE(main->mdiArea->subWindowList().size(), 1);
    QVERIFY(main->grab().save(QDir::tempPath() + QStringLiteral("/projektmanager-main.png")));
    frame->close();
    // Closing only schedules the deletion. Sending the deferred deletions by hand carries it out
    // here, after which the guarded global pointer must be empty.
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
    // The filter takes the customer of the selected row: 44 belongs to 10002, whose projects are
    // 43 and 44. The second click releases the button and brings all seven back.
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
    // The button stays pressed although no filter is set, so its state alone does not tell whether
    // the list is filtered.
    QVERIFY(w->btkdfilter->isChecked());
    QCOMPARE(w->CustomerFilter, 0);
}

void TstProjektManager::rememberedProjectAfterRebuild()
{
    Env env;
    env.grant({45});
    TFProjektManager *w = env.open();
    // The value -1 means that no project is remembered yet; selecting a row does not change it,
    // running a command on it does.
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

void TstProjektManager::rebuildReadsInPlace_data()
{
    engineRows();
}

// A rebuild of the open list reads its rows in place: the grid never shows an empty list in between, the
// command states are read once, and with as many rows as before the columns fit the new values as after an
// opening. A rebuild that fails leaves the list closed until one succeeds.
void TstProjektManager::rebuildReadsInPlace()
{
    QFETCH(Dialect, dialect);
    LBTEST_NEED_SERVER(dialect);
    Env env(seed, dialect);
    TFProjektManager *w = env.open();
    w->resize(1600, 500);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QAbstractItemModel *model = w->Gitter->model();
    // The two spies separate the layers: the dataset must not be closed, and the grid's model must
    // not be reset, which would show as an empty list and a lost position.
    QSignalSpy closed(w->projektliste, &Dataset::closed);
    QSignalSpy resets(model, &QAbstractItemModel::modelAboutToBeReset);
    // The width is measured on column 0, so it must be the customer column, whose contents are
    // changed below.
    QCOMPARE(w->Gitter->datasetModel()->columnField(0), QStringLiteral("Kunde"));
    const int kundeWidth = w->Gitter->columnWidth(0);

    // The same projects, one customer's name longer.
    QSqlDatabase db = Data->LBconnection();
    // The change is made in the database behind the window's back. It lengthens the values but
    // leaves seven rows, which is the case that needs no reset.
    QVERIFY(Db::exec(db, QStringLiteral("UPDATE Adr SET NAME1 = 'Gebäudetechnik und Anlagenbau Großhandelsgesellschaft' "
                                        "WHERE KDNR = 10001")));
    // Set by hand, so that the rebuild has to move to 44 and cannot pass by staying on the first
    // row.
    w->RememberedProjectId = 44;
    int statements = 0;
    Db::setStatementObserver([&statements](const QString &, const QVariantList &, qint64) { ++statements; });
    w->RefreshProjectList();
    Db::setStatementObserver({});
    QCOMPARE(closed.count(), 0);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(statements, 2); // the list and the selected project's hardware
    QCOMPARE(w->projektliste->value(QStringLiteral("id")).toInt(), 44);
    QCOMPARE(w->StatusPanels[0]->text(), QStringLiteral("7 Projekte"));
    const int fitted = w->Gitter->columnWidth(0);
    QVERIFY2(fitted > kundeWidth, qPrintable(QStringLiteral("%1 -> %2").arg(kundeWidth).arg(fitted)));
    // Closing the dataset forces a full opening on the next refresh. Its column width is the
    // measure for the width the rebuild in place arrived at.
    w->projektliste->Close();
    w->RefreshProjectList();
    QCOMPARE(w->Gitter->columnWidth(0), fitted);

    // Fewer rows: one reset, with the new rows.
    closed.clear();
    resets.clear();
    w->Abox->setCurrentIndex(TFProjektManager::OpenProjects);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(resets.count(), 1);
    QCOMPARE(model->rowCount(), 5);

    // The list's statement reads the leader's first name from this column, so renaming it makes
    // the next read fail in the database without touching the window.
    QVERIFY(Db::exec(db, QStringLiteral("ALTER TABLE System_MA RENAME COLUMN Vorname TO Vorname2")));
    QVERIFY_THROWS_EXCEPTION(DbError, w->RefreshProjectList());
    // After the error the old rows must not stay on show as if they were current. Once the column
    // has its name back, an ordinary refresh is enough to recover.
    QVERIFY(!w->projektliste->Active());
    QCOMPARE(model->rowCount(), 0);
    QVERIFY(Db::exec(db, QStringLiteral("ALTER TABLE System_MA RENAME COLUMN Vorname2 TO Vorname")));
    w->RefreshProjectList();
    QCOMPARE(model->rowCount(), 5);
}

// The first opening writes the defaults without using them; the second reads them.
void TstProjektManager::settings()
{
    Env env;
    TFProjektManager *w = env.open(-1);
    Registry reg{QLatin1String(ProgramRegistryKey)};
    // The default of -1 in the reads tells a stored 0 from an entry that is missing.
    QCOMPARE(reg.ReadInteger(QStringLiteral("PDFshow"), -1), 1);
    QCOMPARE(reg.ReadInteger(QStringLiteral("PM-MAbox"), -1), 0);
    QCOMPARE(reg.ReadInteger(QStringLiteral("PM-Abox"), -1), 0);
    // The stored value is already 1 while the window still holds false: the first opening does not
    // take over what it writes.
    QVERIFY(!w->ShowPdf);
    QVERIFY(!w->PDFoeffnen1->isChecked());
    delete w;

    // Built by its constructor alone, so that boxes and check mark show what was stored. The
    // global pointer then has to be set by hand.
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
    // The added leaders get the ids 101 to 220. The number in the name is padded to three digits
    // so that the order by name is also the order by number; unpadded, Zett120 would come before
    // Zett2.
    Env env([](QSqlDatabase db) {
        seed(db);
        for (int i = 1; i <= 120; ++i)
            QVERIFY(Db::exec(db, QStringLiteral("INSERT INTO System_MA (id, Name, Vorname, Kuerzel, Aktiv, PManager) "
                                                "VALUES (?, ?, 'Max', ?, 1, 1)"),
                             {100 + i, QStringLiteral("Zett%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Z%1").arg(i)}));
        QVERIFY(Db::exec(db, "UPDATE Projekt SET Mitarbeiter = 220 WHERE id = 42"));
    });
    TFProjektManager *w = env.open();
    // The entry for all leaders, Adler, Müller and the 120 added ones make 123.
    QCOMPARE(w->MAbox->count(), 123);
    QCOMPARE(w->LeaderIds.size(), 123);
    QCOMPARE(w->MAbox->itemText(122), QStringLiteral("Zett120 Max"));
    // The last entry stands for id 220, the leader given to project 42 alone. An id lost or
    // shifted in a long list would show up here.
    w->MAbox->setCurrentIndex(122);
    QCOMPARE(listedIds(w), QList<int>{42});
}

// Closing a project window in the background activates the manager: no rebuild while a command runs.
void TstProjektManager::noRebuildWhileCommandRuns()
{
    Env env;
    TFProjektManager *w = env.open();
    // Moves 42 out of the period without telling the window, so a list of 6 proves a rebuild and a
    // list of 7 proves that none took place.
    QVERIFY(Db::exec(env.db(), "UPDATE Projekt SET Beginn = '2030-01-01 00:00:00' WHERE id = 42"));
    {
        // The scope marks a command as running until the block ends; the same activation after it
        // does rebuild.
        CommandScope running(w);
        w->FormActivate();
        QCOMPARE(w->projektliste->RecordCount(), 7);
    }
    w->FormActivate();
    QCOMPARE(w->projektliste->RecordCount(), 6);
}

void TstProjektManager::hardwareWindow()
{
    Env env;
    TFProjektManager *w = env.open();
    QVERIFY(select(w, 42));
    // Called directly, because the button is disabled for a project without hardware. The handler
    // has to cope by itself: one message and no window.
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
    // Opening the hardware list remembers the project, unlike opening the project itself.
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
    // Both windows are opened before either writes its PDF. By then 44 is selected in the manager,
    // so a window that took its data from there would write the wrong list for 41.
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
    // Switch belongs to project 41 and Router to 44. The first file must also lack the other's
    // part, which catches a dataset shared by the two windows.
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
    // The opener takes the place of the system's and notes the paths, so the test can tell whether
    // a file would have been opened without starting a viewer.
    setShellOpener(&opener);
    TFProjektManager *w = env.open();
    w->ShowPdf = showPdf;
    QVERIFY(select(w, 42));
    w->StandardPDF1->trigger();
    // The name is made of customer and project title. The file has to exist in both rows; the
    // setting decides solely about opening it.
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
    // The message begins with the number of the missing right. Right 19 was granted, so a refusal
    // naming 88 shows that the first question was passed, and the empty folder that nothing was
    // written before the second.
    QVERIFY(env.prompter.shown.first().text.startsWith(QStringLiteral("88:")));
    QVERIFY(QDir(PdfFolder).isEmpty());

    env.grant({88});
    env.prompter.shown.clear();
    QVERIFY(select(w, 41));
    w->WartungPDF1->trigger();
    const QString file = PdfFolder + QStringLiteral("Eins-Überfällig.pdf");
    QVERIFY2(QFileInfo::exists(file), qPrintable(QDir(PdfFolder).entryList().join(", ")));
    QCOMPARE(opener.opened, QStringList{QFileInfo(file).absoluteFilePath()});
    // The project window may be deleted later than it is closed, so one that still exists but is
    // closing passes too.
    QVERIFY(!Fprojekt || Fprojekt->isClosing());
}

// Opening shows the project window on the project and leaves the remembered project alone.
void TstProjektManager::openProject()
{
    Env env;
    TFProjektManager *w = env.open();
    QVERIFY(select(w, 44));
    w->btopen->click();
    // Without right 3 the attempt ends in a message and creates no project window.
    QVERIFY(env.prompter.shown.first().text.startsWith(QStringLiteral("3:")));
    QVERIFY(!Fprojekt);
    env.grant({3});
    // Activating a row is the second way to open a project; the signal is emitted directly in
    // place of a user's action on the grid.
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
    // A start after the end of the period empties the list, so the command finds nothing to go
    // through: nothing printed and no message either.
    w->von->setDate(QDate(2030, 1, 1));
    QCOMPARE(w->projektliste->RecordCount(), 0);
    w->AlleDrucken1->trigger();
    QCOMPARE(env.printed, 0);
    QVERIFY(env.prompter.shown.isEmpty());
}

void TstProjektManager::overviewTitle()
{
    Env env;
    const QString file = env.folder.file(QStringLiteral("uebersicht.pdf"));
    env.redirectPrinting(file);
    // The state chosen here decides the heading: the open projects are printed under "Offene
    // Projekte". "Freigegeben" is the title of project 44, so its presence shows that rows were
    // printed as well.
    TFProjektManager *w = env.open(TFProjektManager::OpenProjects);
    QVERIFY(select(w, 44));
    w->Uebersicht1->trigger();
    QCOMPARE(env.printed, 1);
    const QString text = lbtest::pdfText(file);
    QVERIFY2(text.contains(QStringLiteral("Offene Projekte")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Freigegeben")));
    QCOMPARE(w->RememberedProjectId, 44);
}

// The macro supplies main with a QApplication, which the widgets need. The moc file is included
// after it because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TstProjektManager)
#include "tst_projektmanager.moc"
