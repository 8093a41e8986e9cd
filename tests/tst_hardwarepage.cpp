// The work-record window's page "Hardware" and the article picker "Artikel aus Orvano": the page follows
// the configuration of the external article data, lists the lines of the record's project, adds lines from
// the picker and counts, saves and removes the line under the cursor.
#include "core/data/OrvanoDaten.h"
#include "customers/Artikel.h"
#include "records/HardwareLines.h"
#include "records/Stdwindow.h"
#include "support/ArticleData.h"
#include "support/WorkRecordFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace lb;

namespace {

// Std rows: 1 own in project 30, 2 foreign (AA) in project 30, 3 own and closed in project 30, 4 and 5 own
// without project. Lines of project 30: "Adapter" (id 3) and two equal lines "Dose" (ids 1, 2); project 31
// has one line, no record.
void seed(QSqlDatabase db)
{
    wrfixture::seedStaffAndProject(db);
    // A failing QVERIFY returns only from the function it stands in: here the case is marked as
    // failed, but the caller of seed goes on.
    QVERIFY(Db::exec(db, "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, DauerReal, "
                         "DauerAbrechnung, Abrechnen, Abgerechnet, erstelltvon) VALUES "
                         "(1, 2001, 10020, 30, 1, 2, '2024-03-02 09:00:00', '2024-03-02 10:00:00', 1, 1, 1, 0, 'HM'),"
                         "(2, 3001, 10020, 30, 2, 2, '2024-03-02 11:00:00', '2024-03-02 12:00:00', 1, 1, 1, 0, 'AA'),"
                         "(3, 2002, 10020, 30, 1, 2, '2024-03-03 09:00:00', '2024-03-03 10:00:00', 1, 1, 1, 1, 'HM'),"
                         "(4, 2003, 10001, 0, 1, 2, '2024-05-06 09:00:00', '2024-05-06 10:00:00', 1, 1, 1, 0, 'HM'),"
                         "(5, 2004, 10002, 0, 1, 2, '2024-05-07 09:00:00', '2024-05-07 10:00:00', 1, 1, 1, 0, 'HM')"));
    QVERIFY(Db::exec(db, "INSERT INTO projekt_hardware (id, projektid, Hardware, VK, datum, Artnr, Anzahl) VALUES "
                         "(1, 30, 'Dose', 2.5, '2024-03-02 00:00:00', 100, 1),"
                         "(2, 30, 'Dose', 2.5, '2024-03-02 00:00:00', 100, 1),"
                         "(3, 30, 'Adapter', 9.99, '2024-03-02 00:00:00', 1234, 2),"
                         "(4, 31, 'Schrank', 899, '2024-03-02 00:00:00', 7, 1)"));
}

// Sets up a case: the seeded database comes from the base, then the article file, the optional
// connection file and the article module behind the global OrvanoDaten. It has to be built before
// a window is opened, since the window's page depends on the configuration. `dir` is declared
// before `module`, so the folder outlives the module on destruction.
struct PageEnv : wrfixture::WindowEnvBase {
    QTemporaryDir dir;
    std::unique_ptr<TOrvanoDaten> module;

    // `line`: the connection line (%1: the article file's ODBC line); empty: not configured.
    explicit PageEnv(const QString &line = QStringLiteral("%1")) : wrfixture::WindowEnvBase(seed)
    {
        // The global only borrows the module; this struct owns it, and the destructor clears the
        // pointer again.
        module = std::make_unique<TOrvanoDaten>();
        OrvanoDaten = module.get();
        const QString articles = dir.filePath(QStringLiteral("artikel.db"));
        QString error;
        QVERIFY2(lbtest::writeArticleServer(articles, &error), qPrintable(error));
        const QString ini = dir.filePath(QStringLiteral("lb.ini"));
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // With an empty line no connection file is written, and the check below expects
        // ConnectionAvailable to be false then. A line without %1 is written as it is, because
        // QString::arg on a text without a place marker only prints a warning.
        if (!line.isEmpty())
            QVERIFY(lbtest::writeConnectionFile(dir.filePath(QStringLiteral("orvanoconnect.sql")),
                                                line.contains(QLatin1String("%1")) ? line.arg(lbtest::articleServerLine(articles))
                                                                                   : line));
        module->Configure(ini, dir.filePath(QStringLiteral("lb.db")));
        QCOMPARE(module->ConnectionAvailable, !line.isEmpty());
    }
    // The order matters: first the windows go, both the global one and those waiting for their
    // deferred deletion, while the module still exists. Only then is the global pointer cleared.
    // The module and the folder are destroyed after this body.
    ~PageEnv()
    {
        if (fstd)
            delete fstd;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        OrvanoDaten = nullptr;
    }
    // The column goes into the text because a placeholder cannot stand for a column name; the id
    // is bound. A line that no longer exists gives a null value, which
    // removesTheLineUnderTheCursor relies on.
    QVariant line(const char *column, int id) const
    {
        return scalar(QStringLiteral("SELECT %1 FROM projekt_hardware WHERE id = ?").arg(QLatin1String(column)), {id});
    }
    // Counts the lines of all projects by default, so the seeded state gives 4 and not the 3 of
    // project 30.
    int lines(const QString &where = QStringLiteral("1 = 1")) const
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM projekt_hardware WHERE ") + where).toInt();
    }
};

// Searches the whole tree below `w` by object name and type; a component of another type counts as
// missing too. The result is then null, and the warning names the component.
template <class T>
T *part(QObject *w, const char *name)
{
    auto *c = w->findChild<T *>(QLatin1String(name));
    if (!c)
        qWarning("component %s missing", name);
    return c;
}

// Names of the shown lines with their counts, in the list's order.
QStringList shown(Tfstd *w)
{
    QStringList out;
    Dataset *h = w->hardware;
    const int n = h->RecordCount();
    for (int r = 0; r < n; ++r)
        out << QStringLiteral("%1 %2").arg(h->valueAt(r, h->FieldIndex(QStringLiteral("Hardware"))).toString())
                   .arg(h->valueAt(r, h->FieldIndex(QStringLiteral("Anzahl"))).toInt());
    return out;
}

// QPushButton::click does nothing on a disabled button, so a case that expects no change holds for
// a disabled button as well as for one whose handler finds nothing to do.
void click(QWidget *w, const char *button)
{
    QPushButton *b = part<QPushButton>(w, button);
    QVERIFY(b);
    b->click();
}

} // namespace

// Each case, and each row of a data-driven case, builds its own PageEnv, so no line or window is
// carried over and the cases can run alone or in another order.
class TstHardwarePage : public QObject {
    Q_OBJECT
private slots:
    void pageFollowsConfiguration_data();
    void pageFollowsConfiguration();
    void recordsOfAProjectShareLines();
    void adding_data();
    void adding();
    void addingWithFailingConnection();
    void picker_data();
    void picker();
    void countsTheLineUnderTheCursor();
    void countsOnWhatOthersStored();
    void removesTheLineUnderTheCursor();
    void lineRemovedElsewhere_data();
    void lineRemovedElsewhere();
    void emptyListStaysUnchanged();
    void pendingEditIsSaved_data();
    void pendingEditIsSaved();
    void gridAddsNoLine();
};

void TstHardwarePage::pageFollowsConfiguration_data()
{
    QTest::addColumn<bool>("configured");
    QTest::newRow("configured") << true;
    QTest::newRow("not configured") << false;
}

void TstHardwarePage::pageFollowsConfiguration()
{
    QFETCH(bool, configured);
    // The empty text makes PageEnv leave out the connection file, which is the unconfigured state.
    PageEnv env(configured ? QStringLiteral("%1") : QString());
    QPointer<Tfstd> w = Tfstd::ShowRecord(1); // its project has lines
    QVERIFY(w);
    QStringList tabs;
    for (int i = 0; i < w->PageControl2->count(); ++i)
        tabs << w->PageControl2->tabText(i);
    QCOMPARE(tabs.contains(QStringLiteral("Hardware")), configured);
    // Taking a page out of a QTabWidget does not delete its widget, so a missing tab text alone
    // would not prove that the page is gone. The search by name covers the widget itself.
    QCOMPARE(bool(w->findChild<QWidget *>(QStringLiteral("TabHardware"))), configured);
    QCOMPARE(bool(w->hardware), configured);
    // The form's pointers into a removed page are cleared with it.
    const std::initializer_list<const QObject *> parts{w->TabHardware, w->Tabelle_hardware, w->OrvanoHW, w->BitBtn2,
                                                       w->BitBtn3, w->BitBtn4, w->BitBtn5};
    for (const QObject *part : parts)
        QCOMPARE(bool(part), configured);
    if (configured) {
        // The list is sorted by name: "Adapter" comes first although its id 3 is the highest of
        // the project.
        QCOMPARE(shown(w), QStringList({"Adapter 2", "Dose 1", "Dose 1"}));
        // Only the lines are read; the article data stay closed until a line is added.
        QVERIFY(!OrvanoDaten->VQT_Reports().isOpen());
    }
    QVERIFY(env.prompter.shown.isEmpty());
}

// The lines belong to the project: a line added in one record's window shows in another record of the project
// after its next record change, and records without project share the lines of project 0.
void TstHardwarePage::recordsOfAProjectShareLines()
{
    PageEnv env;
    QPointer<Tfstd> a = Tfstd::ShowRecord(1);
    // The second window is built directly, so that it stands beside the first. The case owns it
    // and deletes it itself.
    auto *b = new Tfstd(nullptr, QStringLiteral("projektid = 30"));
    b->show();
    QCOMPARE(b->std->currentKey().toInt(), 1);
    // Written straight to the database, past both windows: `b` can only show the new line after it
    // has read the list again, which the following Next to another record of project 30 brings
    // about.
    AddHardwareLine(env.db(), 30, {QStringLiteral("Kabel"), 1, 1}, QDate(2024, 5, 17));
    b->std->Next();
    QCOMPARE(shown(b), QStringList({"Adapter 2", "Dose 1", "Dose 1", "Kabel 1"}));
    delete b;
    // The filter leaves records 4 and 5 and so moves window `a` off project 30. No seeded line has
    // project 0, hence the empty list.
    a->std->setFilter(QStringLiteral("projektid = 0"));
    a->std->setFiltered(true);
    QCOMPARE(shown(a), QStringList());
}

void TstHardwarePage::adding_data()
{
    QTest::addColumn<int>("record");
    QTest::addColumn<QString>("column"); // the radio button of the search
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("hardware"); // the new line's name; empty: none written
    QTest::addColumn<QString>("message");  // part of the one message; empty: none

    QTest::newRow("OK") << 1 << "kubez" << "Kab" << true << "Kabel NYM 3x1,5" << QString();
    QTest::newRow("Cancel") << 1 << "kubez" << "Kab" << false << QString() << QString();
    // "Langer Name " has 12 characters; with 38 times x that makes the 50 which are kept of the
    // 120.
    QTest::newRow("120 characters: cut to 50") << 1 << "Suchbeg" << "LANG" << true << "Langer Name " + QString(38, 'x')
                                               << QString();
    // 3000000000 is above 2147483647, the largest 32-bit integer. The article is found, but no
    // line is written, and the message names the number.
    QTest::newRow("article number 3000000000") << 1 << "artnr" << "3" << true << QString() << "3000000000";
    // Neither a closed record nor one of another employee keeps a line from being added, since the
    // lines hang on the project and not on the record.
    QTest::newRow("closed record") << 3 << "kubez" << "Kab" << true << "Kabel NYM 3x1,5" << QString();
    QTest::newRow("foreign record") << 2 << "kubez" << "Kab" << true << "Kabel NYM 3x1,5" << QString();
    QTest::newRow("no project") << 4 << "kubez" << "Kab" << true << "Kabel NYM 3x1,5" << QString();
}

// Drives the picker from inside its own dialog run: the callback picks the search column, types
// and presses a button, and the checks afterwards compare the database and the list with the row's
// expectation.
void TstHardwarePage::adding()
{
    QFETCH(int, record);
    QFETCH(QString, column);
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    QFETCH(QString, hardware);
    QFETCH(QString, message);
    PageEnv env;
    QPointer<Tfstd> w = Tfstd::ShowRecord(record);
    // The expected project is read from the database and not from the window, so a window on the
    // wrong record would be noticed.
    const int project = env.scalar(QStringLiteral("SELECT ProjektID FROM Std WHERE id = ?"), {record}).toInt();
    const int before = env.lines();
    // Starts as false, so the check after the click also fails when no picker appeared. The
    // QVERIFYs in the callback leave only the callback.
    bool connectedWhileShown = false;
    // The runner must exist before the click, because the click returns only after the picker has
    // been closed again.
    wrfixture::Runner runner([&](QDialog &d) {
        auto *picker = qobject_cast<TFartikel *>(&d);
        QVERIFY(picker);
        QCOMPARE(d.windowTitle(), QStringLiteral("Artikel aus Orvano"));
        QVERIFY(picker->Suchbeg->isChecked()); // chosen at start
        connectedWhileShown = OrvanoDaten->VQT_Reports().isOpen();
        // The column is chosen before the text is set, because setting the text starts the search
        // in the column chosen at that moment.
        part<QRadioButton>(&d, qPrintable(column))->setChecked(true);
        picker->suche->setText(typed);
        wrfixture::click(d, ok ? "Button1" : "Button2");
    });
    click(w, "OrvanoHW");
    QVERIFY(connectedWhileShown);
    // Closed again in every case.
    QVERIFY(!OrvanoDaten->VQT_Reports().isOpen());
    QVERIFY(!OrvanoDaten->N_Artikel->Active());
    if (message.isEmpty())
        QVERIFY2(env.prompter.shown.isEmpty(), qPrintable(env.prompter.messages().join('|')));
    else
        QVERIFY2(env.prompter.last().contains(message), qPrintable(env.prompter.last()));
    // Cancel and the oversized article number end here: the count of all lines must be unchanged.
    if (hardware.isEmpty()) {
        QCOMPARE(env.lines(), before);
        return;
    }
    QCOMPARE(env.lines(), before + 1);
    // Exactly one line was added to the seeded ids 1 to 4, so the highest id is the new one.
    const int id = env.scalar(QStringLiteral("SELECT MAX(id) FROM projekt_hardware")).toInt();
    QCOMPARE(env.line("Hardware", id).toString(), hardware);
    QCOMPARE(env.line("projektid", id).toInt(), project);
    QCOMPARE(env.line("Anzahl", id).toInt(), 1);
    QCOMPARE(DbDate::fromDb(env.line("datum", id)), WallClock(QDate(2024, 5, 17))); // the day of entry
    if (hardware.startsWith(QLatin1String("Kabel"))) {
        QCOMPARE(env.line("Artnr", id).toInt(), 4711);
        QCOMPARE(env.line("VK", id).toDouble(), 0.89);
    }
    QVERIFY(shown(w).contains(hardware + QStringLiteral(" 1")));
    if (project == 0) {
        // Seen from another record without project.
        QPointer<Tfstd> other = Tfstd::ShowRecord(5);
        QCOMPARE(shown(other), QStringList({QStringLiteral("Kabel NYM 3x1,5 1")}));
    }
}

void TstHardwarePage::addingWithFailingConnection()
{
    // A complete connection line counts as configured, so the page is there, but nothing is
    // expected to answer on port 1 of the own machine. The failure therefore comes up only on
    // opening the connection.
    PageEnv env(QStringLiteral("Provider=SQLOLEDB.1;Data Source=127.0.0.1,1;User ID=lager;Password=Geh1m6"));
    QPointer<Tfstd> w = Tfstd::ShowRecord(1);
    int dialogs = 0;
    // The runner only counts: a picker opened in spite of the failed connection would show up as
    // 1.
    wrfixture::Runner runner([&](QDialog &) { ++dialogs; });
    click(w, "OrvanoHW");
    QCOMPARE(dialogs, 0);
    QCOMPARE(env.prompter.shown.size(), 1);
    QVERIFY2(env.prompter.last().contains(QStringLiteral("Die Verbindung zu den Artikeldaten ist fehlgeschlagen")),
             qPrintable(env.prompter.last()));
    // The message is meant for the screen, so the password of the connection line must not get
    // into it.
    QVERIFY(!env.prompter.last().contains(QStringLiteral("Geh1m6")));
    QCOMPARE(env.lines(), 4);
    QCOMPARE(shown(w), QStringList({"Adapter 2", "Dose 1", "Dose 1"}));
}

void TstHardwarePage::picker_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("current"); // KuBez1 of the grid's row

    QTest::newRow("Kab on the short name") << "kubez" << QStringList{"K", "Ka", "Kab"} << "Kabel NYM 3x1,5";
    // An empty search text does not jump back to the first article; the row found by "Kabelk"
    // stays current.
    QTest::newRow("cleared: stays") << "kubez" << QStringList{"Kabelk", ""} << "Kabelkanal 40x60";
    // The search minds letter case: "kab" matches no short name, so the row found by "Ser" stays.
    // The row before it shows that "Kab" does match.
    QTest::newRow("kab: stays") << "kubez" << QStringList{"Ser", "kab"} << "Server-Schrank";
    // A number column is searched by its leading digits: 47 finds article 4711.
    QTest::newRow("47 on Artnr") << "artnr" << QStringList{"47"} << "Kabel NYM 3x1,5";
    QTest::newRow("search term") << "Suchbeg" << QStringList{"SCH"} << "Server-Schrank";
}

// Uses the picker without a work-record window, so the case itself does what the button does
// otherwise: it opens the connection, binds the articles before showing, and closes the connection
// at the end.
void TstHardwarePage::picker()
{
    QFETCH(QString, column);
    QFETCH(QStringList, typed);
    QFETCH(QString, current);
    PageEnv env;
    TFartikel picker;
    OrvanoDaten->OpenConnection();
    picker.bindArticles(OrvanoDaten->N_Artikel);
    picker.show();
    part<QRadioButton>(&picker, qPrintable(column))->setChecked(true);
    // Each text is set in turn as if typed, since a search that finds nothing depends on the row
    // the previous text has reached.
    for (const QString &t : typed)
        picker.suche->setText(t);
    QCOMPARE(OrvanoDaten->N_Artikel->value(QStringLiteral("KuBez1")).toString(), current);
    const QModelIndex index = picker.DBGrid1->currentIndex();
    // RecNo counts from 1 and model rows from 0: the first article is RecNo 1 in row 0. The grid's
    // cursor has to follow the dataset's.
    QCOMPARE(index.row(), OrvanoDaten->N_Artikel->RecNo() - 1);
    const QStringList headers = [&] {
        QStringList h;
        for (int c = 0; c < picker.DBGrid1->model()->columnCount(); ++c)
            h << picker.DBGrid1->model()->headerData(c, Qt::Horizontal).toString();
        return h;
    }();
    QCOMPARE(headers, QStringList({"ArtNr", "SuchBeg", "KuBez1", "EK", "VK"}));
    OrvanoDaten->CloseConnection();
}

void TstHardwarePage::countsTheLineUnderTheCursor()
{
    PageEnv env;
    QPointer<Tfstd> w = Tfstd::ShowRecord(1);
    QVERIFY(w->hardware->Locate(QStringLiteral("id"), 1));
    click(w, "BitBtn3");
    click(w, "BitBtn3");
    // Two clicks take the count from 1 over 0 to -1: counting down does not stop at zero and does
    // not remove the line.
    QCOMPARE(env.line("Anzahl", 1).toInt(), -1);
    QCOMPARE(env.line("Anzahl", 2).toInt(), 1); // the equal line stays
    // The cursor has to stay on the same line after counting. If it fell back to the first line,
    // the second click would have changed "Adapter".
    QCOMPARE(w->hardware->currentKey().toInt(), 1);
    QCOMPARE(w->hardware->value(QStringLiteral("Anzahl")).toInt(), -1);
    QVERIFY(w->hardware->Locate(QStringLiteral("id"), 2));
    click(w, "BitBtn2");
    QCOMPARE(env.line("Anzahl", 2).toInt(), 2);
    QCOMPARE(env.line("Anzahl", 1).toInt(), -1);
    QVERIFY(env.prompter.shown.isEmpty());
}

// The window read count 1; another user counted up since: "+" stores 3, not 2.
void TstHardwarePage::countsOnWhatOthersStored()
{
    PageEnv env;
    QPointer<Tfstd> w = Tfstd::ShowRecord(1);
    QVERIFY(w->hardware->Locate(QStringLiteral("id"), 2));
    QCOMPARE(w->hardware->value(QStringLiteral("Anzahl")).toInt(), 1);
    // A connection of its own plays the other user, so the open window learns nothing of the
    // change from 1 to 2.
    QSqlDatabase other = env.folder.openWork(QStringLiteral("other"));
    QVERIFY(CountHardwareLine(other, 2, +1));
    other.close();
    // The last handle must be given up before removeDatabase, otherwise Qt warns that the
    // connection is still in use.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    click(w, "BitBtn2");
    QCOMPARE(env.line("Anzahl", 2).toInt(), 3);
    QCOMPARE(w->hardware->value(QStringLiteral("Anzahl")).toInt(), 3);
}

void TstHardwarePage::removesTheLineUnderTheCursor()
{
    PageEnv env;
    QPointer<Tfstd> w = Tfstd::ShowRecord(1);
    QVERIFY(w->hardware->Locate(QStringLiteral("id"), 2));
    click(w, "BitBtn4"); // at once, no question
    QVERIFY(env.prompter.shown.isEmpty());
    QVERIFY(env.line("id", 2).isNull());
    QCOMPARE(env.line("id", 1).toInt(), 1);
    QCOMPARE(shown(w), QStringList({"Adapter 2", "Dose 1"}));
}

void TstHardwarePage::lineRemovedElsewhere_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("edit"); // a pending edit of the line
    QTest::newRow("count up") << "BitBtn2" << false;
    QTest::newRow("count down") << "BitBtn3" << false;
    QTest::newRow("remove") << "BitBtn4" << false;
    // Saving needs a pending edit, as without one there is nothing to write that could miss the
    // line.
    QTest::newRow("save") << "BitBtn5" << true;
}

void TstHardwarePage::lineRemovedElsewhere()
{
    QFETCH(QString, button);
    QFETCH(bool, edit);
    PageEnv env;
    QPointer<Tfstd> w = Tfstd::ShowRecord(1);
    QVERIFY(w->hardware->Locate(QStringLiteral("id"), 1));
    if (edit) {
        w->hardware->Edit();
        w->hardware->FieldByName(QStringLiteral("Anzahl")).SetAsInteger(5);
    }
    // Deletes the line past the dataset, so the window still shows it and its cursor still stands
    // on it when the button is pressed.
    QVERIFY(Db::exec(env.db(), QStringLiteral("DELETE FROM projekt_hardware WHERE id = 1")));
    click(w, qPrintable(button));
    QCOMPARE(env.prompter.shown.size(), 1);
    QVERIFY2(env.prompter.last().contains(QStringLiteral("inzwischen")), qPrintable(env.prompter.last()));
    // The pending edit is given up together with its line; a dataset left in edit state would try
    // to save it again at the next move.
    QCOMPARE(w->hardware->state(), Dataset::State::Browse);
    QCOMPARE(shown(w), QStringList({"Adapter 2", "Dose 1"}));
    QCOMPARE(env.line("Anzahl", 2).toInt(), 1); // the equal line untouched
    QCOMPARE(env.lines(), 3);
}

void TstHardwarePage::emptyListStaysUnchanged()
{
    PageEnv env;
    // Record 4 has no project and no seeded line has project 0, so the buttons find no line under
    // the cursor.
    QPointer<Tfstd> w = Tfstd::ShowRecord(4);
    QCOMPARE(shown(w), QStringList());
    for (const char *b : {"BitBtn2", "BitBtn3", "BitBtn4", "BitBtn5"})
        click(w, b);
    QVERIFY(env.prompter.shown.isEmpty());
    QCOMPARE(env.lines(), 4);
    QCOMPARE(shown(w), QStringList());
}

// Four ways to leave an edit that was never saved explicitly; each has to end with the edited
// count in the database.
void TstHardwarePage::pendingEditIsSaved_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("next record") << "next";
    QTest::newRow("window closed") << "close";
    QTest::newRow("count") << "count";
    QTest::newRow("save button") << "save";
}

// An edit of a line is saved before the list is read again or the window closes, as moving to another line does.
void TstHardwarePage::pendingEditIsSaved()
{
    QFETCH(QString, then);
    PageEnv env;
    QPointer<Tfstd> w = Tfstd::ShowProject(30);
    QVERIFY(w->hardware->Locate(QStringLiteral("id"), 3));
    w->hardware->Edit();
    w->hardware->FieldByName(QStringLiteral("Anzahl")).SetAsInteger(7);
    // Closing may take the window with it, so the checks below look at the database and the
    // prompter only.
    if (then == QLatin1String("next"))
        w->std->Next();
    else if (then == QLatin1String("close"))
        w->close();
    else if (then == QLatin1String("count"))
        click(w, "BitBtn2");
    else
        click(w, "BitBtn5");
    // Counting saves the edit first and then adds to it: 7 becomes 8. With the edit dropped the
    // stored 2 would have become 3.
    QCOMPARE(env.line("Anzahl", 3).toInt(), then == QLatin1String("count") ? 8 : 7);
    QVERIFY(env.prompter.shown.isEmpty());
}

// Lines come from the article data only: a row typed into the grid would belong to no project.
void TstHardwarePage::gridAddsNoLine()
{
    PageEnv env;
    QPointer<Tfstd> w = Tfstd::ShowRecord(1);
    // The refusal must come before the dataset changes its state: it stays in browse state, and no
    // half-made row is left to be saved later.
    QVERIFY_THROWS_EXCEPTION(DbError, w->hardware->Append());
    QCOMPARE(w->hardware->state(), Dataset::State::Browse);
    QCOMPARE(env.lines(), 4);
}

// The windows need a QApplication, which QTEST_MAIN creates.
QTEST_MAIN(TstHardwarePage)
#include "tst_hardwarepage.moc"
