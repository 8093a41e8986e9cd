// The customer window's pages "Projekte" and "Leistungsbogen": both lists follow the shown customer with the
// filters chosen, open projects and work records, create them, and delete a work record.
#include "core/app/WindowRegistry.h"
#include "core/controls/DbGrid.h"
#include "core/data/Ptools.h"
#include "core/data/QueryTemplate.h"
#include "core/data/SData.h"
#include "customers/Adrwindow.h"
#include "projects/Projekt.h"
#include "projects/ProjectRules.h"
#include "records/Stdwindow.h"
#include "support/PaintCounter.h"
#include "support/WorkRecordFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMdiSubWindow>
#include <QScreen>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

using namespace lb;

namespace {

// Projects of 10020: 30 "Netzwerk" (Nr 701, open, from the fixture), 33 closed and archived, 34 open and archived,
// 35 closed. Project 20 of 10001 shares the number 701 with 30 and comes first by id.
// Work records of 10020: 101 in project 30 by HM, 102 without project (0) by AA, 103 closed in project 35 by HM,
// 104 with project -1 by HM; 105 has no employee row, so the list leaves it out. 201 belongs to 10001.
void seed(QSqlDatabase db)
{
    wrfixture::seedStaffAndProject(db);
    QVERIFY(Db::exec(db, "INSERT INTO Projekt (id, Nr, adrKdnr, Titel, Beginn, abgerechnet, Archiviert, Sicherheit) VALUES "
                         "(20, 701, 10001, 'Fremd', '2024-02-01 00:00:00', 0, 0, NULL),"
                         "(33, 704, 10020, 'Alt', '2023-01-01 00:00:00', 1, 1, NULL),"
                         "(34, 705, 10020, 'Archiv offen', '2023-06-01 00:00:00', 0, 1, NULL),"
                         "(35, 706, 10020, 'Abgerechnet', '2024-01-01 00:00:00', 1, 0, NULL)"));
    QVERIFY(Db::exec(db, "UPDATE Projekt SET Sicherheit = 'AA' WHERE id = 30"));
    QVERIFY(Db::exec(db, "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DauerReal, DauerAbrechnung, "
                         "Abgerechnet, erstelltvon, RecNr, Ansprechpartner) VALUES "
                         "(101, 2101, 10020, 30, 1, 2, '2024-03-02 09:00:00', 1.5, 1.5, 0, 'HM', NULL, 'Eva Berg'),"
                         "(102, 3101, 10020, 0, 2, 2, '2024-03-05 09:00:00', 1, 1.25, 0, 'AA', NULL, NULL),"
                         "(103, 2102, 10020, 35, 1, 2, '2024-01-10 09:00:00', 2, 2, 1, 'HM', 'R-1', NULL),"
                         "(104, 2103, 10020, -1, 1, 2, '2024-03-07 09:00:00', 1, 1, 0, 'HM', NULL, NULL),"
                         "(105, 2104, 10020, 0, 99, 2, '2024-03-08 09:00:00', 1, 1, 0, 'HM', NULL, NULL),"
                         "(201, 2201, 10001, 0, 1, 2, '2024-03-09 09:00:00', 1, 1, 0, 'HM', NULL, NULL)"));
}

// The fixture's customers and more active ones than the datasets read as one page: the customer list is
// read as keys and a page, as on a real database.
void seedLongCustomerList(QSqlDatabase db)
{
    seed(db);
    for (int i = 1; i <= 100; ++i)
        QVERIFY(Db::exec(db, QStringLiteral("INSERT INTO Adr (KDNR, NAME1, deaktiviert) VALUES (?, ?, 0)"),
                         {20000 + i, QStringLiteral("Kunde %1").arg(i, 3, 10, QLatin1Char('0'))}));
}

struct WindowEnv : wrfixture::WindowEnvBase {
    std::unique_ptr<TSData> sdata;

    explicit WindowEnv(Dialect dialect = Dialect::SQLite, const std::function<void(QSqlDatabase)> &seeding = seed)
        : wrfixture::WindowEnvBase(seeding, dialect)
    {
        TFStdneu::Clock = [] { return wrfixture::at(17, 14, 52, 30); };
        sdata = std::make_unique<TSData>();
        SData = sdata.get();
        logOn({2, 3, 13, 16});
    }
    ~WindowEnv()
    {
        QList<QPointer<Tfstd>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *s = qobject_cast<Tfstd *>(w))
                windows << s;
        for (const QPointer<Tfstd> &s : windows)
            if (s) {
                s->std->Cancel();
                delete s.data();
            }
        if (Fprojekt) {
            Fprojekt->Projekt->Cancel();
            delete Fprojekt.data();
        }
        delete FAdr.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SData = nullptr;
    }
    void logOn(const QList<int> &rights, const QString &initials = QStringLiteral("HM"))
    {
        QVERIFY(Db::exec(sdata->SecureDB(), QStringLiteral("DELETE FROM funktionen_benutzer")));
        for (int r : rights)
            QVERIFY(Db::exec(sdata->SecureDB(), QStringLiteral("INSERT INTO funktionen_benutzer (\"user\", funktion) VALUES (?, ?)"),
                             {initials, r}));
        QVERIFY(session().logOn(sdata->SecureDB(), initials.toLower(), initials, {}, 1, false));
        SLogon->Initials = initials;
    }
    TFAdr *open(int kdnr)
    {
        Registry(QLatin1String(ProgramRegistryKey)).WriteInteger(QStringLiteral("Lastadrkdnr"), kdnr);
        TFAdr *w = TFAdr::Open();
        if (w->CurrentKdNr() != kdnr)
            qWarning("customer %d not shown", kdnr);
        return w;
    }
    int count(const QString &sql) const { return scalar(sql).toInt(); }
};

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Values of `field` in the list's rows, in order.
QList<int> listed(Dataset *list, const char *field = "id")
{
    QList<int> out;
    if (!list->Active())
        return out;
    const int f = list->FieldIndex(QLatin1String(field));
    for (int r = 0; r < list->RecordCount(); ++r)
        out << list->valueAt(r, f).toInt();
    return out;
}

QList<Tfstd *> recordWindows()
{
    QList<Tfstd *> out;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *s = qobject_cast<Tfstd *>(w); s && !s->isClosing())
            out << s;
    return out;
}

// Answers the new-project dialog with a title; an empty title is refused by the project rules.
std::function<void(QDialog &)> newProjectDialog(const QString &title, bool ok)
{
    return [=](QDialog &d) {
        auto &dlg = dynamic_cast<TFStdneu &>(d);
        dlg.Titel->setText(title);
        wrfixture::click(d, ok ? "Button1" : "Button2");
    };
}

} // namespace

class TstAdrProjects : public QObject {
    Q_OBJECT
private slots:
    void projectFilter_data();
    void projectFilter();
    void workRecordFilter_data();
    void workRecordFilter();
    void switchingKeepsFilters();
    void switchShowsWhatAFreshPaintShows();
    void switchRepaintsOnlyWhatChanged();
    void rebuiltOnActivation();
    void openingReadsEachListOnce();
    void openingRunsEachStatementOnce_data();
    void openingRunsEachStatementOnce();
    void workRecordListAlongIndex_data();
    void workRecordListAlongIndex();
    void missingTemplate();
    void emptyListsAndRights();
    void openProject();
    void openProjectRestricted();
    void openWorkRecords();
    void newProject_data();
    void newProject();
    void newWorkRecord_data();
    void newWorkRecord();
    void deleteWorkRecord_data();
    void deleteWorkRecord();
    void deleteWorkRecordClosedMeanwhile();
    void onPostgreSQL();
};

void TstAdrProjects::projectFilter_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QList<int>>("ids"); // open first, newest first
    QTest::newRow("offene Projekte") << 0 << QList<int>{30, 34};
    QTest::newRow("abgerechnete Projekte") << 1 << QList<int>{35, 33};
    QTest::newRow("archivierte Projekte") << 2 << QList<int>{34, 33};
    QTest::newRow("alle Projekte") << 3 << QList<int>{30, 34, 35, 33};
}

void TstAdrProjects::projectFilter()
{
    QFETCH(int, item);
    QFETCH(QList<int>, ids);
    WindowEnv env;
    TFAdr *w = env.open(10020);
    QCOMPARE(w->projektbox->currentIndex(), 0);
    QCOMPARE(w->projektbox->count(), 4);
    w->projektbox->setCurrentIndex(item);
    QCOMPARE(listed(Data->AdrProjektSQL), ids);
    QCOMPARE(w->TABProjekt->model()->rowCount(), ids.size());
}

void TstAdrProjects::workRecordFilter_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QList<int>>("ids"); // open first, newest first
    QTest::newRow("Offene Stunden") << 0 << QList<int>{104, 102, 101};
    QTest::newRow("Abgerechnete Stunden") << 1 << QList<int>{103};
    QTest::newRow("Alle Leistungsbogen (in Projekte)") << 2 << QList<int>{104, 101, 103};
    QTest::newRow("Alle Leistungsbogen (ohne Projekt)") << 3 << QList<int>{104, 102};
}

void TstAdrProjects::workRecordFilter()
{
    QFETCH(int, item);
    QFETCH(QList<int>, ids);
    WindowEnv env;
    TFAdr *w = env.open(10020);
    QCOMPARE(w->Stundenbox->currentIndex(), 0);
    w->Stundenbox->setCurrentIndex(item);
    QCOMPARE(listed(Data->ADRStundenSQL), ids);
    // The columns the grid shows, with the employee as "Name, Vorname".
    Dataset *list = Data->ADRStundenSQL;
    QVERIFY(list->Locate(QStringLiteral("id"), ids.first()));
    for (const char *field : {"Nr", "Datum", "DauerAbrechnung", "DauerReal", "Mitarbeitername", "RecNr", "Abgerechnet",
                              "Ansprechpartner", "projektid"})
        QVERIFY2(list->FieldIndex(QLatin1String(field)) >= 0, field);
    if (ids.first() == 101)
        QCOMPARE(list->value(QStringLiteral("Mitarbeitername")).toString(), QStringLiteral("Müller, Hans"));
}

void TstAdrProjects::switchingKeepsFilters()
{
    WindowEnv env;
    TFAdr *w = env.open(10020);
    w->projektbox->setCurrentIndex(2);
    w->Stundenbox->setCurrentIndex(3);
    QVERIFY(Data->Adr->Locate(QStringLiteral("KDNR"), 10001));
    QCOMPARE(listed(Data->AdrProjektSQL), QList<int>{});
    QCOMPARE(listed(Data->ADRStundenSQL), QList<int>{201});
    QVERIFY(Data->Adr->Locate(QStringLiteral("KDNR"), 10020));
    QCOMPARE(w->projektbox->currentIndex(), 2);
    QCOMPARE(w->Stundenbox->currentIndex(), 3);
    QCOMPARE(listed(Data->AdrProjektSQL), (QList<int>{34, 33}));
    QCOMPARE(listed(Data->ADRStundenSQL), (QList<int>{104, 102}));
}

// Moving to another customer and turning the page repaints only what changed: once the event loop is idle, the
// window on the screen is what painting it afresh shows (no field, list or letter tab left with old pixels).
void TstAdrProjects::switchShowsWhatAFreshPaintShows()
{
    WindowEnv env;
    TFAdr *w = env.open(10020);
    w->projektbox->setCurrentIndex(3);
    w->resize(w->sizeHint());
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const auto shownIsFresh = [w] {
        QTest::qWait(50);
        const QImage shown = QGuiApplication::primaryScreen()->grabWindow(w->winId()).toImage();
        return !shown.isNull() && shown.convertToFormat(QImage::Format_RGB32)
                                       == w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    QVERIFY(shownIsFresh());
    for (const auto &[kdnr, page] : {std::pair{10001, 1}, std::pair{10020, 1}, std::pair{10001, 0}, std::pair{10020, 0}}) {
        QVERIFY(Data->Adr->Locate(QStringLiteral("KDNR"), kdnr));
        w->control1->setCurrentIndex(page);
        QVERIFY2(shownIsFresh(), qPrintable(QStringLiteral("customer %1, page %2").arg(kdnr).arg(page)));
    }
}

// A page turn and another customer's fields change size hints on the pages; the pages stay where they are, so
// only what changed is painted again: not the captions around, nor the filter of a page that stays shown.
void TstAdrProjects::switchRepaintsOnlyWhatChanged()
{
    WindowEnv env;
    TFAdr *w = env.open(10020);
    w->resize(w->sizeHint());
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Each page shown once: a page shown for the first time is laid out for the first time.
    w->control1->setCurrentIndex(1);
    w->control1->setCurrentIndex(0);
    QTest::qWait(50);
    lbtest::PaintCounter caption, projectFilter, recordFilter, name;
    w->capKDNR->installEventFilter(&caption);
    w->projektbox->installEventFilter(&projectFilter);
    w->Stundenbox->installEventFilter(&recordFilter);
    w->EditNAME->installEventFilter(&name);
    int page = 0;
    for (const auto &[kdnr, nextPage] : {std::pair{10001, 1}, std::pair{10020, 1}, std::pair{10001, 0}, std::pair{10020, 0}}) {
        const QString where = QStringLiteral("customer %1, page %2").arg(kdnr).arg(nextPage);
        caption.paints = projectFilter.paints = recordFilter.paints = name.paints = 0;
        QVERIFY(Data->Adr->Locate(QStringLiteral("KDNR"), kdnr));
        w->control1->setCurrentIndex(nextPage);
        lbtest::PaintCounter &shownFilter = nextPage == 0 ? projectFilter : recordFilter;
        QTRY_VERIFY2(name.paints > 0, qPrintable(where));
        // A page turned to is painted in a pass after the one that shows the changed name.
        if (nextPage != page)
            QTRY_VERIFY2(shownFilter.paints > 0, qPrintable(where));
        QTest::qWait(50);
        QVERIFY2(caption.paints == 0, qPrintable(where));
        if (nextPage == page)
            QVERIFY2(shownFilter.paints == 0, qPrintable(where));
        page = nextPage;
    }
}

void TstAdrProjects::rebuiltOnActivation()
{
    WindowEnv env;
    TFAdr *w = env.open(10020);
    QCOMPARE(listed(Data->ADRStundenSQL).size(), 3);
    QVERIFY(Db::exec(env.db(), "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Datum, Abgerechnet) VALUES "
                               "(106, 2105, 10020, 0, 1, '2024-04-01 00:00:00', 0)"));
    QVERIFY(Db::exec(env.db(), "INSERT INTO Projekt (id, Nr, adrKdnr, Titel, Beginn, abgerechnet) VALUES "
                               "(36, 707, 10020, 'Neu', '2024-04-01 00:00:00', 0)"));
    w->FormActivate();
    QCOMPARE(listed(Data->ADRStundenSQL).first(), 106);
    QCOMPARE(listed(Data->AdrProjektSQL).first(), 36);
}

// Opening the window (as the start does) reads the shown customer's projects once and never the shared
// placeholder of all projects; the work records are read once their page is shown, and they appear there.
// Only coming back to the window after leaving it reads the lists again.
void TstAdrProjects::openingReadsEachListOnce()
{
    WindowEnv env;
    QStringList seen;
    Db::setStatementObserver([&seen](const QString &sql, const QVariantList &, qint64) { seen << sql; });
    TFAdr *w = env.open(10020);
    auto activate = [w](QEvent::Type type) {
        QEvent e(type);
        QWidget *target = w->parentWidget() ? static_cast<QWidget *>(w->parentWidget()) : w;
        if (auto *sub = qobject_cast<QMdiSubWindow *>(target))
            sub->setWindowState(type == QEvent::WindowActivate ? sub->windowState() | Qt::WindowActive
                                                               : sub->windowState() & ~Qt::WindowActive);
        else
            QApplication::sendEvent(w, &e);
    };
    activate(QEvent::WindowActivate);
    const QList<int> shown = listed(Data->AdrProjektSQL);
    auto reads = [&seen](const char *pattern) {
        const QRegularExpression re(QLatin1String(pattern), QRegularExpression::CaseInsensitiveOption);
        return int(std::count_if(seen.cbegin(), seen.cend(), [&re](const QString &sql) { return re.match(sql).hasMatch(); }));
    };
    const int start = int(seen.size());
    QCOMPARE(reads("from\\s+projekt\\s+order\\s+by"), 0);
    QCOMPARE(reads("from\\s+projekt\\s+where\\s+adrkdnr\\s*=\\s*10020"), 1);
    const char *recordList = "adrkdnr\\s*=\\s*10020\\s+order\\s+by\\s+abgerechnet,\\s*Std\\.Datum";
    QCOMPARE(reads(recordList), 0);
    QVERIFY(!Data->ADRStundenSQL->rowsRead());
    w->control1->setCurrentWidget(w->TabLeistungsbogen);
    QCOMPARE(reads(recordList), 1);
    QCOMPARE(w->TabSTD->model()->rowCount(), 3);
    QCOMPARE(w->TabSTD->model()->index(0, 0).data().toString(), QStringLiteral("2103"));
    QCOMPARE(shown, (QList<int>{30, 34}));
    activate(QEvent::WindowDeactivate);
    activate(QEvent::WindowActivate);
    seen = seen.mid(start);
    Db::setStatementObserver({});
    QCOMPARE(reads("from\\s+projekt\\s+where\\s+adrkdnr\\s*=\\s*10020"), 1);
    QCOMPARE(listed(Data->AdrProjektSQL), shown);
}

void TstAdrProjects::openingRunsEachStatementOnce_data()
{
    QTest::addColumn<Dialect>("dialect");
    QTest::newRow("SQLite") << Dialect::SQLite;
    QTest::newRow("PostgreSQL") << Dialect::PostgreSQL;
}

// The first show opens the window on a customer list longer than a page: each statement runs once (the
// customers' keys and their first page among them), and no list is read whole only to learn its columns.
void TstAdrProjects::openingRunsEachStatementOnce()
{
    QFETCH(Dialect, dialect);
    LBTEST_NEED_SERVER(dialect);
    WindowEnv env(dialect, seedLongCustomerList);
    QStringList seen;
    Db::setStatementObserver([&seen](const QString &sql, const QVariantList &values, qint64) {
        seen << sql + QLatin1String(" -- ") + QVariant(values).toStringList().join(QLatin1Char(','));
    });
    TFAdr *w = env.open(10020);
    Db::setStatementObserver({});
    QCOMPARE(w->CurrentKdNr(), 10020);
    QStringList repeated;
    for (qsizetype i = 0; i < seen.size(); ++i)
        if (seen.indexOf(seen[i]) < i && !seen[i].contains(QLatin1String(" WHERE 1 = 0 "))) // reads no row
            repeated << seen[i];
    QCOMPARE(repeated, QStringList{});
    const QRegularExpression customerKeys(QStringLiteral("SELECT \\W?KDNR\\W? FROM \\W?Adr\\W? WHERE \\(deaktiviert[^)]*\\) ORDER BY"),
                                          QRegularExpression::CaseInsensitiveOption);
    QCOMPARE(seen.filter(customerKeys).size(), 1);
    // The list is read by its keys at once, not first tried as one page (its rows sorted by name once more).
    const QRegularExpression customerPage(QStringLiteral("FROM \\W?Adr\\W? WHERE \\(deaktiviert[^)]*\\) ORDER BY .* LIMIT"),
                                          QRegularExpression::CaseInsensitiveOption);
    QCOMPARE(seen.filter(customerPage), QStringList{});
    const QRegularExpression unbounded(QStringLiteral("FROM\\s+\\W?(projekt|std)\\W?\\s+(order|--)"),
                                       QRegularExpression::CaseInsensitiveOption);
    QCOMPARE(seen.filter(unbounded), QStringList{});
    // The window opens on its start customer straight away: no detail is read for the customer that comes
    // first in the list ("Drei") only to be left at once.
    const QRegularExpression details(QStringLiteral("FROM \\W?(u_adr_verlauf|u_adr_personen|u_std_typen|u_adr_stdaufschlag|"
                                                    "u_adr_stdrabatt|u_adr_projektstunden)\\W? WHERE"),
                                     QRegularExpression::CaseInsensitiveOption);
    const QStringList detailReads = seen.filter(details);
    QVERIFY(!detailReads.isEmpty());
    QCOMPARE(detailReads.filter(QRegularExpression(QStringLiteral(" -- (?!10020)"))), QStringList{});
}

void TstAdrProjects::workRecordListAlongIndex_data()
{
    openingRunsEachStatementOnce_data();
}

// The customer's work records open on the unbilled ones, newest first: the list is read along an index of
// customer, billed state and date, not by walking all the customer's records (years of them on a large
// database) to keep the few still open.
void TstAdrProjects::workRecordListAlongIndex()
{
    QFETCH(Dialect, dialect);
    LBTEST_NEED_SERVER(dialect);
    WindowEnv env(dialect);
    QString sql;
    QVariantList values;
    const QRegularExpression list(QStringLiteral("adrkdnr\\s*=\\s*10020\\s+.*order\\s+by\\s+abgerechnet"),
                                  QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    Db::setStatementObserver([&](const QString &text, const QVariantList &bound, qint64) {
        if (list.match(text).hasMatch()) {
            sql = text;
            values = bound;
        }
    });
    TFAdr *w = env.open(10020);
    w->control1->setCurrentWidget(w->TabLeistungsbogen);
    Db::setStatementObserver({});
    QVERIFY(!sql.isEmpty());
    QCOMPARE(w->Stundenbox->currentIndex(), 0); // "offene"
    // EXPLAIN takes no bound values on the server: the list's values are numbers, written in.
    for (const QVariant &v : std::as_const(values)) {
        bool number = false;
        const qlonglong n = v.toLongLong(&number);
        QVERIFY2(number, qPrintable(v.toString()));
        sql.replace(sql.indexOf(QLatin1Char('?')), 1, QString::number(n));
    }
    QVERIFY2(!sql.contains(QLatin1Char('?')), qPrintable(sql));
    const bool server = dialect == Dialect::PostgreSQL;
    // A few rows: the server would rather read the table than any index.
    if (server)
        QVERIFY(Db::exec(env.db(), QStringLiteral("SET enable_seqscan = off")));
    QSqlQuery q;
    QString err;
    QVERIFY2(Db::exec(env.db(), (server ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) + sql, {}, &err, &q),
             qPrintable(err));
    QStringList plan;
    while (q.next())
        plan << q.value(server ? 0 : 3).toString();
    if (server)
        QVERIFY(Db::exec(env.db(), QStringLiteral("RESET ALL")));
    QVERIFY2(plan.join('\n').contains(QLatin1String("ix_std_adrkdnr_abgerechnet_datum")), qPrintable(plan.join('\n')));
}

void TstAdrProjects::missingTemplate()
{
    WindowEnv env;
    TFAdr *w = env.open(10020);
    QVERIFY(QFile::remove(SqlFolder + QLatin1String(TFAdr::WorkRecordListTemplate)));
    QVERIFY(Data->Adr->Locate(QStringLiteral("KDNR"), 10001));
    QCOMPARE(env.prompter.shown.size(), 1);
    QVERIFY(env.prompter.last().contains(QLatin1String("lb-adrstundensql.txt")));
    QVERIFY(!Data->ADRStundenSQL->Active());
    QCOMPARE(listed(Data->AdrProjektSQL, "Nr"), QList<int>{701});
    // Opening from the closed list finds none.
    env.prompter.clear();
    w->TabSTDDblClick();
    QCOMPARE(env.prompter.messages(), QStringList{QStringLiteral("Kein Leistungsbogen vorhanden.")});
}

void TstAdrProjects::emptyListsAndRights()
{
    WindowEnv env;
    TFAdr *w = env.open(10003);
    w->TABProjektDblClick();
    w->TabSTDDblClick();
    QCOMPARE(env.prompter.messages(),
             (QStringList{QStringLiteral("Kein Projekt vorhanden."), QStringLiteral("Kein Leistungsbogen vorhanden.")}));
    QCOMPARE(int(env.prompter.shown[0].kind), int(MsgKind::Information));

    env.logOn({});
    env.prompter.clear();
    QVERIFY(Data->Adr->Locate(QStringLiteral("KDNR"), 10020));
    w->ToolButton9->click();
    w->ToolButton14->click();
    w->ToolButton18->click();
    QCOMPARE(env.prompter.messages(),
             (QStringList{Session::refusalText(3), Session::refusalText(2), Session::refusalText(16)}));
    QVERIFY(!Fprojekt);
    QVERIFY(recordWindows().isEmpty());
}

// The listed project opens, not the first project with its number (20, another customer's).
void TstAdrProjects::openProject()
{
    WindowEnv env;
    TFAdr *w = env.open(10020);
    QCOMPARE(listed(Data->AdrProjektSQL).first(), 30);
    w->ToolButton9->click();
    QVERIFY(Fprojekt);
    QCOMPARE(Fprojekt->Projekt->currentKey().toInt(), 30);
    QVERIFY(env.prompter.shown.isEmpty());
}

void TstAdrProjects::openProjectRestricted()
{
    WindowEnv env;
    env.logOn({3, 71}, QStringLiteral("AB"));
    TFAdr *w = env.open(10020);
    w->TABProjektDblClick();
    QCOMPARE(env.prompter.messages(), QStringList{ProjectText::AccessRefused});
    QVERIFY(!Fprojekt);
}

void TstAdrProjects::openWorkRecords()
{
    WindowEnv env;
    TFAdr *w = env.open(10020);
    QVERIFY(Data->ADRStundenSQL->Locate(QStringLiteral("id"), 101));
    // Two double clicks, two windows of the customer window's own, each on the record.
    w->TabSTDDblClick();
    w->TabSTDDblClick();
    const QList<Tfstd *> windows = recordWindows();
    QCOMPARE(windows.size(), 2);
    for (Tfstd *s : windows) {
        QCOMPARE(s->std->currentKey().toInt(), 101);
        QVERIFY(!s->std->Filtered());
        QVERIFY(s != fstd);
    }
    QVERIFY(env.prompter.shown.isEmpty());

    // A record deleted meanwhile still opens a window, with the plain message.
    QVERIFY(Data->ADRStundenSQL->Locate(QStringLiteral("id"), 102));
    QVERIFY(Db::exec(env.db(), "DELETE FROM Std WHERE id = 102"));
    w->TabSTDDblClick();
    QCOMPARE(recordWindows().size(), 3);
    QCOMPARE(env.prompter.messages(), QStringList{QStringLiteral("not found!")});
    QCOMPARE(int(env.prompter.shown[0].kind), int(MsgKind::Plain));

    // They go with the customer window.
    w->close();
    settle();
    QVERIFY(!FAdr);
    settle();
    QVERIFY(recordWindows().isEmpty());
}

void TstAdrProjects::newProject_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("openBefore");
    QTest::addColumn<bool>("stored");
    QTest::newRow("created") << "Anbau" << true << false << true;
    QTest::newRow("cancelled") << "Anbau" << false << false << false;
    QTest::newRow("cancelled, window open before") << "Anbau" << false << true << false;
    QTest::newRow("title refused") << "" << true << false << false;
    QTest::newRow("title refused, window open before") << "" << true << true << false;
}

void TstAdrProjects::newProject()
{
    QFETCH(QString, title);
    QFETCH(bool, ok);
    QFETCH(bool, openBefore);
    QFETCH(bool, stored);
    WindowEnv env;
    TFAdr *w = env.open(10020);
    QVERIFY(w->btProjektneu->isVisibleTo(w));
    if (openBefore)
        QVERIFY(ShowProjectById(35));
    const int before = env.count("SELECT count(*) FROM Projekt WHERE adrKdnr = 10020");
    {
        wrfixture::Runner runner(newProjectDialog(title, ok));
        w->btProjektneu->click();
    }
    settle();
    QCOMPARE(env.count("SELECT count(*) FROM Projekt WHERE adrKdnr = 10020"), before + (stored ? 1 : 0));
    QCOMPARE(bool(Fprojekt), stored);
    if (stored)
        QCOMPARE(Fprojekt->Projekt->FieldByName(QStringLiteral("Titel")).AsString(), title);
}

void TstAdrProjects::newWorkRecord_data()
{
    QTest::addColumn<bool>("emptyTable");
    QTest::newRow("records stored") << false;
    // A new installation: the window made for the new record does not close itself on the empty table.
    QTest::newRow("no record stored yet") << true;
}

void TstAdrProjects::newWorkRecord()
{
    QFETCH(bool, emptyTable);
    WindowEnv env;
    if (emptyTable)
        QVERIFY(Db::exec(env.db(), QStringLiteral("DELETE FROM Std")));
    TFAdr *w = env.open(10020);
    int presetCustomer = -1, presetProject = -2;
    wrfixture::Runner runner([&](QDialog &d) {
        auto &dlg = dynamic_cast<TFStdneu &>(d);
        presetCustomer = dlg.CustomerKdNr;
        presetProject = dlg.ProjectId;
        dlg.edmin1->setValue(60);
        wrfixture::click(d, "Button1");
    });
    const int before = env.count("SELECT count(*) FROM Std");
    w->ToolButton18->click();
    QCOMPARE(presetCustomer, 10020);
    QCOMPARE(presetProject, 0);
    const QList<Tfstd *> windows = recordWindows();
    QCOMPARE(windows.size(), 1);
    Dataset *std = windows.first()->std;
    QCOMPARE(std->FieldByName(QStringLiteral("adrkdnr")).AsInteger(), 10020);
    QCOMPARE(std->FieldByName(QStringLiteral("ProjektID")).AsInteger(), 0);
    QCOMPARE(env.count("SELECT count(*) FROM Std"), before + 1);
    QCOMPARE(env.prompter.messages(), QStringList{});
}

void TstAdrProjects::deleteWorkRecord_data()
{
    QTest::addColumn<QList<int>>("rights");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<QString>("message");
    const QString question = QStringLiteral("Wollen Sie den Leistungsbogen %1 (Zwanzig) wirklich löschen?");
    const QString refused = QStringLiteral("Sie haben keine Lösch-Berechtigung.");
    const int yes = int(Answer::Yes), no = int(Answer::No);
    QTest::newRow("17, foreign record") << QList<int>{17} << 102 << yes << true << question.arg(3101);
    QTest::newRow("17, answered No") << QList<int>{17} << 102 << no << false << question.arg(3101);
    QTest::newRow("78, own record") << QList<int>{78} << 104 << yes << true << question.arg(2103);
    QTest::newRow("78, foreign record") << QList<int>{78} << 102 << yes << false << refused;
    QTest::newRow("neither") << QList<int>{} << 104 << yes << false << refused;
    QTest::newRow("17, closed record: button disabled, left alone") << QList<int>{17} << 103 << yes << false << QString();
}

void TstAdrProjects::deleteWorkRecord()
{
    QFETCH(QList<int>, rights);
    QFETCH(int, id);
    QFETCH(int, answer);
    QFETCH(bool, deleted);
    QFETCH(QString, message);
    WindowEnv env;
    env.logOn(rights);
    TFAdr *w = env.open(10020);
    w->Stundenbox->setCurrentIndex(id == 103 ? 1 : 0); // the closed record is listed with "Abgerechnete Stunden"
    QVERIFY(Data->ADRStundenSQL->Locate(QStringLiteral("id"), id));
    env.prompter.answers = {Answer(answer)};
    QCOMPARE(w->ToolButton22->isEnabled(), id != 103);
    w->ToolButton22Click();
    QCOMPARE(env.prompter.messages(), message.isEmpty() ? QStringList{} : QStringList{message});
    QCOMPARE(env.count(QStringLiteral("SELECT count(*) FROM Std WHERE id = %1").arg(id)), deleted ? 0 : 1);
    QCOMPARE(listed(Data->ADRStundenSQL).contains(id), !deleted);
    // Hour types are not touched.
    QCOMPARE(env.count("SELECT count(*) FROM U_Std_Typen"), 3);
}

// Another user closes the record while the question is open: Yes deletes nothing, the closed record stays.
void TstAdrProjects::deleteWorkRecordClosedMeanwhile()
{
    WindowEnv env;
    env.logOn({17});
    TFAdr *w = env.open(10020);
    QVERIFY(Data->ADRStundenSQL->Locate(QStringLiteral("id"), 102));
    struct ClosingPrompter : ScriptedPrompter {
        QSqlDatabase other;
        bool closed = false;
        Answer askYesNo(const QString &text, bool warning) override
        {
            closed = Db::exec(other, QStringLiteral("UPDATE Std SET Abgerechnet = 1 WHERE id = 102"));
            return ScriptedPrompter::askYesNo(text, warning);
        }
    } prompter;
    prompter.answers = {Answer::Yes};
    {
        prompter.other = env.folder.openWork(QStringLiteral("other"));
        w->ToolButton22Click();
        prompter.other.close();
        prompter.other = {};
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    QVERIFY(prompter.closed);
    QCOMPARE(prompter.messages(), QStringList{QStringLiteral("Wollen Sie den Leistungsbogen 3101 (Zwanzig) wirklich löschen?")});
    QCOMPARE(env.count("SELECT count(*) FROM Std WHERE id = 102 AND Abgerechnet = 1"), 1);
}

// The lists' statements, their filters and the delete on the shared server.
void TstAdrProjects::onPostgreSQL()
{
    LBTEST_NEED_SERVER(Dialect::PostgreSQL);
    wrfixture::Env server(seed, Dialect::PostgreSQL);
    ScriptedPrompter &prompter = server.prompter;
    session().Admin = true;
    Registry(QLatin1String(ProgramRegistryKey)).WriteInteger(QStringLiteral("Lastadrkdnr"), 10020);
    TFAdr *w = TFAdr::Open();
    const QList<QList<int>> projects{{30, 34}, {35, 33}, {34, 33}, {30, 34, 35, 33}};
    const QList<QList<int>> records{{104, 102, 101}, {103}, {104, 101, 103}, {104, 102}};
    for (int item = 0; item < 4; ++item) {
        w->projektbox->setCurrentIndex(item);
        w->Stundenbox->setCurrentIndex(item);
        QCOMPARE(listed(Data->AdrProjektSQL), projects[item]);
        QCOMPARE(listed(Data->ADRStundenSQL), records[item]);
    }
    QVERIFY(Data->ADRStundenSQL->Locate(QStringLiteral("id"), 102));
    QCOMPARE(Data->ADRStundenSQL->value(QStringLiteral("Mitarbeitername")).toString(), QStringLiteral("Adler, Anna"));
    w->ToolButton22Click();
    QCOMPARE(prompter.messages(), QStringList{QStringLiteral("Wollen Sie den Leistungsbogen 3101 (Zwanzig) wirklich löschen?")});
    QCOMPARE(listed(Data->ADRStundenSQL), (QList<int>{104}));
    delete w;
}

QTEST_MAIN(TstAdrProjects)
#include "tst_adrprojects.moc"
