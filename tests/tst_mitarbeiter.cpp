/*
 * Drives the employees window by clicking its tool buttons and typing into its edits, then checks
 * the outcome on two levels: field() reads the current row of the shared dataset Data->System_MA,
 * and env->scalar() reads what has been stored in the table. Each test calls start() before it
 * creates a window, because start() builds the environment and puts in the employees the window
 * will show. A test either keeps its window on the stack or hands it to the global FMitarbeiter,
 * which cleanup() deletes ahead of the environment.
 */
#include "core/controls/DbControls.h"
#include "core/controls/DbGrid.h"
#include "core/app/Globals.h"
#include "core/app/WindowRegistry.h"
#include "customers/Mitarbeiter.h"
#include "support/WindowSize.h"
#include "support/WorkRecordFixture.h"

#include <QFocusEvent>
#include <QMdiArea>
#include <QPointer>
#include <QToolButton>
#include <QtTest>

using namespace lb;

namespace {

// Reads the dataset's current row, so it also sees values that are not stored yet; compare with
// env->scalar() to prove that a row was saved.
QVariant field(const char *name)
{
    return Data->System_MA->value(QLatin1String(name));
}

// Delivers the focus event straight to the edit, so the window's reaction runs synchronously and
// needs neither a shown window nor real keyboard focus.
void enterInitials(TFMitarbeiter &w)
{
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w.edKuerzel, &in);
}

// Reads by row and column index and sorts the ids, so a comparison does not depend on the order in
// which the window lists employees.
QList<int> listedIds()
{
    QList<int> ids;
    Dataset *ds = Data->System_MA;
    const int f = ds->FieldIndex(QStringLiteral("id"));
    for (int r = 0; r < ds->RecordCount(); ++r)
        ids << ds->valueAt(r, f).toInt();
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

class TstMitarbeiter : public QObject {
    Q_OBJECT
    wrfixture::WindowEnvBase *env = nullptr;

    // The text is appended directly after VALUES and must follow the column order of the INSERT.
    // Without employees the statement is skipped, as a VALUES with nothing behind it is not valid
    // SQL.
    void start(const QString &employees = {})
    {
        env = new wrfixture::WindowEnvBase([employees](QSqlDatabase db) {
            if (!employees.isEmpty())
                QVERIFY(Db::exec(db, "INSERT INTO System_MA (id, Name, Vorname, Kuerzel, NrKreisvon, NrKreisbis, Aktiv) "
                                     "VALUES " + employees));
        });
    }

private slots:
    void initTestCase() { RegisterCustomerWindows(); }
    // Qt Test calls this after each test function and after each data row. The window goes first,
    // while the environment it was opened in still exists; if no window is registered, deleting a
    // null pointer does nothing.
    void cleanup()
    {
        delete FMitarbeiter;
        delete env;
        env = nullptr;
    }

    void rangesOfNewEmployees_data();
    void rangesOfNewEmployees();
    void defaultInitials();
    void initialsRefused_data();
    void initialsRefused();
    void activeFilter();
    void closingSavesHalfTypedEmployee();
    void deputyLookup();
    void openedFromMainWindowOnce();
    void everyColumnShowsAndEditsKeepWidths();
};

// A range is 100000 numbers wide and starts one above the highest stored end. With 399999 as the
// highest end, the first new employee gets 400000 to 499999 and the second starts at 500000.
void TstMitarbeiter::rangesOfNewEmployees_data()
{
    QTest::addColumn<QString>("employees");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::newRow("empty table: 100000, then 200000") << "" << 100000 << 200000;
    // The highest end counts also when its employee is inactive and hidden by the filter.
    QTest::newRow("above an inactive employee's end")
        << "(1, 'Adler', 'Anna', 'AA', 100000, 199999, 1), (2, 'Alt', 'Otto', 'OA', 300000, 399999, 0)" << 400000 << 500000;
    // A row exists but has no end, so this differs from the empty table: the start is 0 + 1 = 1,
    // the end 100000, and the next range starts at 100001.
    QTest::newRow("no end stored anywhere counts as 0") << "(1, 'Adler', 'Anna', 'AA', NULL, NULL, 1)" << 1 << 100001;
}

void TstMitarbeiter::rangesOfNewEmployees()
{
    QFETCH(QString, employees);
    QFETCH(int, first);
    QFETCH(int, second);
    start(employees);
    auto *w = new TFMitarbeiter;
    // Registering the window hands it to cleanup(), which deletes it even when a check below
    // leaves the test early.
    FMitarbeiter = w;
    QCOMPARE(w->windowTitle(), QStringLiteral("Mitarbeiter bearbeiten"));
    w->ToolButton1->click();
    QCOMPARE(Data->System_MA->state(), Dataset::State::Insert);
    QCOMPARE(field("NrKreisvon").toInt(), first);
    QCOMPARE(field("NrKreisbis").toInt(), first + 99999);
    QCOMPARE(field("Aktiv").toInt(), 1);
    (*Data->System_MA)["Name"].SetAsString(QStringLiteral("Neu"));
    // A further employee stores the pending one first.
    w->ToolButton1->click();
    QCOMPARE(field("NrKreisvon").toInt(), second);
    // Read from the table, since the dataset's current row is already the second new employee.
    QCOMPARE(env->scalar("SELECT NrKreisbis FROM System_MA WHERE Name = 'Neu'").toInt(), first + 99999);
    w->ToolButton2->click();
    QCOMPARE(Data->System_MA->state(), Dataset::State::Browse);
    QCOMPARE(env->scalar("SELECT max(NrKreisbis) FROM System_MA").toInt(), second + 99999);
    QVERIFY(env->prompter.shown.isEmpty());
}

void TstMitarbeiter::defaultInitials()
{
    start();
    TFMitarbeiter w;
    w.ToolButton1->click();
    (*Data->System_MA)["Name"].SetAsString(QStringLiteral("Müller"));
    // The first name enters through the edit and the surname through the dataset; the initials
    // must combine both, H and M.
    QTest::keyClicks(w.edVorname, QStringLiteral("Hans"));
    enterInitials(w);
    QCOMPARE(field("Kuerzel").toString(), QStringLiteral("HM"));
    QCOMPARE(w.edKuerzel->text(), QStringLiteral("HM"));
    // Any text in the initials is kept.
    (*Data->System_MA)["Kuerzel"].SetAsString(QStringLiteral("x"));
    enterInitials(w);
    QCOMPARE(field("Kuerzel").toString(), QStringLiteral("x"));

    // An empty name part contributes nothing; the letters keep the case they were typed in.
    w.ToolButton1->click();
    (*Data->System_MA)["Name"].SetAsString(QStringLiteral("van Dijk"));
    enterInitials(w);
    QCOMPARE(field("Kuerzel").toString(), QStringLiteral("v"));
    w.ToolButton2->click();
    // This row was stored when the second new employee was begun, and it kept the initials x.
    QCOMPARE(env->scalar("SELECT Kuerzel FROM System_MA WHERE Name = 'Müller'").toString(), QStringLiteral("x"));
}

void TstMitarbeiter::initialsRefused_data()
{
    QTest::addColumn<QString>("initials");
    QTest::newRow("leads out of the folder") << QStringLiteral("../x");
    QTest::newRow("slash") << QStringLiteral("a/b");
    QTest::newRow("backslash") << QStringLiteral("a\\b");
    QTest::newRow("dots") << QStringLiteral("..");
    QTest::newRow("tab") << QStringLiteral("a\tb");
}

// The program's one check of initials: what lbinstall and the user ini refuse, the employees window
// does not store either; the typed row stays for a correction.
void TstMitarbeiter::initialsRefused()
{
    QFETCH(QString, initials);
    start();
    TFMitarbeiter w;
    w.ToolButton1->click();
    (*Data->System_MA)["Name"].SetAsString(QStringLiteral("Neu"));
    (*Data->System_MA)["Kuerzel"].SetAsString(initials);
    // Earlier messages are dropped, so the count of one below belongs to the refused save alone.
    env->prompter.clear();
    w.ToolButton2->click();
    QCOMPARE(env->prompter.shown.size(), 1);
    QCOMPARE(env->prompter.shown.first().kind, MsgKind::Error);
    QCOMPARE(Data->System_MA->state(), Dataset::State::Insert);
    // Nothing reached the table, yet the row is still being inserted; correcting its initials is
    // enough for the second click to store it.
    QCOMPARE(env->scalar("SELECT count(*) FROM System_MA").toInt(), 0);
    (*Data->System_MA)["Kuerzel"].SetAsString(QStringLiteral("NE"));
    w.ToolButton2->click();
    QCOMPARE(env->scalar("SELECT Kuerzel FROM System_MA").toString(), QStringLiteral("NE"));
}

void TstMitarbeiter::activeFilter()
{
    start("(1, 'Adler', 'Anna', 'AA', 100000, 199999, 1), (2, 'Alt', 'Otto', 'OA', 200000, 299999, 0)");
    TFMitarbeiter w;
    QVERIFY(w.tbfilter->isChecked());
    QCOMPARE(listedIds(), QList<int>{1});
    w.tbfilter->click();
    QVERIFY(!w.tbfilter->isChecked());
    QCOMPARE(listedIds(), (QList<int>{1, 2}));
    w.tbfilter->click();
    QCOMPARE(listedIds(), QList<int>{1});
    // A new employee is active and stays listed under the filter.
    w.ToolButton1->click();
    (*Data->System_MA)["Name"].SetAsString(QStringLiteral("Neu"));
    w.ToolButton2->click();
    // The two are Adler and Neu; the inactive Alt stays hidden.
    QCOMPARE(listedIds().size(), 2);
    QCOMPARE(field("Name").toString(), QStringLiteral("Neu"));
}

void TstMitarbeiter::closingSavesHalfTypedEmployee()
{
    start();
    // The QPointer becomes null when the window is destroyed, which is what the check after
    // closing relies on.
    QPointer<TFMitarbeiter> w = new TFMitarbeiter;
    FMitarbeiter = w;
    w->ToolButton1->click();
    QTest::keyClicks(w->edName, QStringLiteral("Halb"));
    QVERIFY(w->close());
    // No event loop runs here, so a deferred deletion has to be delivered by hand before the test
    // can see that the window is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!w);
    QVERIFY(!FMitarbeiter);
    QCOMPARE(Data->System_MA->state(), Dataset::State::Browse);
    QCOMPARE(env->scalar("SELECT NrKreisvon FROM System_MA WHERE Name = 'Halb'").toInt(), 100000);
}

void TstMitarbeiter::deputyLookup()
{
    start("(1, 'Adler', 'Anna', 'AA', 100000, 199999, 1), (2, 'Alt', 'Otto', 'OA', 200000, 299999, 0), "
          "(3, 'Berg', 'Ben', 'BB', 300000, 399999, 1)");
    TFMitarbeiter w;
    // Only active employees, "surname, first name" in surname order, listed when the box opens.
    w.cbVertreter->showPopup();
    w.cbVertreter->hidePopup();
    QCOMPARE(w.cbVertreter->count(), 2);
    QCOMPARE(w.cbVertreter->itemText(0), QStringLiteral("Adler, Anna"));
    QCOMPARE(w.cbVertreter->itemText(1), QStringLiteral("Berg, Ben"));
    QVERIFY(Data->System_MA->Locate(QStringLiteral("id"), 1));
    w.cbGenehmiger->showPopup();
    w.cbGenehmiger->hidePopup();
    // Setting the index from code does not emit activated(), which Qt reserves for a choice by the
    // user, so the signal is emitted by hand.
    w.cbGenehmiger->setCurrentIndex(1);
    emit w.cbGenehmiger->activated(1);
    w.ToolButton2->click();
    // Entry 1 is Berg, whose id is 3: the id is stored, neither the list position nor the name.
    QCOMPARE(env->scalar("SELECT Genehmiger FROM System_MA WHERE id = 1").toInt(), 3);
    QCOMPARE(field("GehnemigerName").toString(), QStringLiteral("Berg, Ben"));
}

void TstMitarbeiter::openedFromMainWindowOnce()
{
    start();
    QVERIFY(HasWindowOpener(QLatin1String(WindowName::Employees)));
    QVERIFY(OpenRegisteredWindow(QLatin1String(WindowName::Employees)));
    QPointer<TFMitarbeiter> first = FMitarbeiter;
    QVERIFY(first);
    QVERIFY(OpenRegisteredWindow(QLatin1String(WindowName::Employees)));
    QCOMPARE(FMitarbeiter, first.data());
}

// At the size the window opens with, the grid shows every column with usual names and ranges whole, and the
// edits an office's mail address; typing into an employee changes no edit's width.
void TstMitarbeiter::everyColumnShowsAndEditsKeepWidths()
{
    start("(1, 'zur Nieden', 'Jördis', 'JZ', 100000, 199999, 1), "
          "(12, 'Müller-Lüdenscheidt', 'Hans-Joachim', 'HJM', 1100000, 1199999, 1)");
    QVERIFY(Db::exec(Data->LBconnection(), QStringLiteral("UPDATE System_MA SET email = 'hans.mueller@service.example'")));
    QMdiArea area;
    auto *w = new TFMitarbeiter;
    lbtest::showAsChild(area, w);
    QCOMPARE(w->DBGrid1->model()->rowCount(), 2);
    QVERIFY(lbtest::showsWholeText(w->edemail));
    for (int c = 0; c < w->DBGrid1->model()->columnCount(); ++c) {
        // An empty result means the column is whole; otherwise the text becomes the failure
        // message.
        const QString cut = lbtest::columnCut(w->DBGrid1, c);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
    }

    // Measures all widgets nested in the group box plus the grid, so a width that moves from one
    // to another shows up too.
    const auto widths = [w] {
        QList<int> list;
        for (const QWidget *edit : w->GroupBox1->findChildren<QWidget *>())
            list << edit->width();
        return list << w->DBGrid1->width();
    };
    const QList<int> browse = widths();
    QTest::keyClicks(w->edVorname, QStringLiteral("-Otto"));
    QCOMPARE(Data->System_MA->state(), Dataset::State::Edit);
    // Layout changes are posted as events; without processing them the widths would be compared
    // before a shift could happen.
    QCoreApplication::processEvents();
    QCOMPARE(widths(), browse);
    Data->System_MA->Cancel();
}

QTEST_MAIN(TstMitarbeiter)
#include "tst_mitarbeiter.moc"
