/*
 * Checks the application's main window from outside: which commands a user's rights show, what a
 * click opens or refuses, what start-up reads and reports, and how child windows are laid out and
 * closed. A test of the window builds an Env, adds a user, prepares rows, ini entries or openers,
 * and only then starts the window, because start-up already reads the database and the rights.
 * Afterwards it compares widget state, the messages gathered in env.prompter and the window names
 * gathered in env.opened. Modal dialogs are answered in code through SetModalRunner. The splash
 * and icon tests need no Env and work on the global Finfo or on the application's style.
 */
#include "core/app/Feiertage.h"
#include "core/app/Finfo.h"
#include "core/app/Globals.h"
#include "core/app/StandardIcon.h"
#include "core/data/DbError.h"
#include "core/data/Rights.h"
#include "support/PaintCounter.h"
#include "tst_main/MainFixture.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProgressBar>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

using namespace lb;
using mainfixture::Env;

namespace {

// The placeholder takes the number of the missing right, so a refusal for right 3 begins with
// "3:". clickChecksRight compares the whole sentence, so a changed wording in the program has to
// be changed here too.
const QString kRefusal = QStringLiteral("%1: Sie haben keine Berechtigung für diese Funktion. Bitte wenden Sie sich an "
                                        "Ihren Systemadministrator");
const QString kPdfQuestion = QStringLiteral("Bitte wählen sie nun ein Verzeichnis auf Ihrer Festplatte für den PDF-Export!");

// Visibility as the window would show it: menus by their entry, tool buttons by their own flag.
bool shown(QObject *window, const QString &name)
{
    QObject *o = window->findChild<QObject *>(name);
    // An unknown name ends the whole run. Were it reported as not visible, a misspelt entry in one
    // of the lists of hidden components would pass unnoticed.
    if (!o)
        qFatal("no component %s", qPrintable(name));
    // A QMenu is itself a widget that stays hidden until it pops up, so it has to be caught before
    // the widget case at the end. Its menuAction carries the visibility of the entry.
    if (auto *m = qobject_cast<QMenu *>(o))
        return m->menuAction()->isVisible();
    if (auto *a = qobject_cast<QAction *>(o))
        return a->isVisible();
    // isHidden also works while the main window has not been shown yet, when isVisible would be
    // false for every child. Whatever is neither menu nor action is taken for a widget without a
    // check, so only such names may be passed in.
    return !static_cast<QWidget *>(o)->isHidden();
}

// Runs a menu item or clicks a tool button, as the user would; false when there is no such component.
bool activate(QObject *window, const QString &name)
{
    // A result of true only says that the component was found and addressed, not that its command
    // did anything. Callers therefore look at the opened windows and the messages afterwards. A
    // missing name gives a null pointer, which fails both casts and ends in false.
    QObject *o = window->findChild<QObject *>(name);
    if (auto *a = qobject_cast<QAction *>(o))
        a->trigger();
    else if (auto *b = qobject_cast<QToolButton *>(o))
        b->click();
    else
        return false;
    return true;
}

// Adds one work record with the given hours in DauerAbrechnung and both flags stored as 1 or 0. A
// failing insert marks the running test as failed but returns only from this helper, so the caller
// still continues.
void insertStd(QSqlDatabase db, double billed, bool billable, bool closed)
{
    QVERIFY(Db::exec(db, QStringLiteral("INSERT INTO Std (Nr, DauerAbrechnung, Abrechnen, Abgerechnet) VALUES (1, ?, ?, ?)"),
                     {billed, billable ? 1 : 0, closed ? 1 : 0}));
}

// A child window whose user keeps it open (cancels the save question).
class Stubborn : public QWidget {
public:
    bool mayClose = false;

protected:
    // An ignored close event makes QWidget::close return false, and this is how the refusal
    // reaches the main window. childWindows first closes against the refusal, then sets mayClose
    // and closes again.
    void closeEvent(QCloseEvent *e) override { mayClose ? e->accept() : e->ignore(); }
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is no test of its own: it runs
// before the slot of the same name and fills the table, and the test then runs once for each row,
// reading its values with QFETCH.
class TstMain : public QObject {
    Q_OBJECT
private slots:
    void commandLine_data();
    void commandLine();
    void rightsShowAndHide_data();
    void rightsShowAndHide();
    void clickChecksRight_data();
    void clickChecksRight();
    void itemsWithoutOpenerAreDisabled();
    void unbilledHours_data();
    void unbilledHours();
    void startWindow_data();
    void startWindow();
    void statusBarAndEmployee_data();
    void statusBarAndEmployee();
    void pdfFolder();
    void otherCopyRunning();
    void logonFailedEndsQuietly();
    void childWindows();
    void besideMaximisedWindow_data();
    void besideMaximisedWindow();
    void closingReturnsToPreviousWindow();
    void aboutBox();
    void splashDrawsStepsAFrameApart();
    void startSplashIsDrawnOnce();
    void lazyIconLooksAsTheStyles_data();
    void lazyIconLooksAsTheStyles();
    void menuCaptions();
    void failedCommandStopsAtItsMessage_data();
    void failedCommandStopsAtItsMessage();
    void databaseErrorWhileBuilt_data();
    void databaseErrorWhileBuilt();
};

void TstMain::commandLine_data()
{
    // The size is compared only where the window is not maximised, so the other rows leave it
    // invalid. "/showlogon" and "/ShowLogon" both count, so case does not matter there, while
    // "800", "/1024x" and "/SHOWLOGON2" show that slash and whole word have to match.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("maximised");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("logonDialog");
    QTest::newRow("none") << QStringList{} << true << QSize() << false;
    QTest::newRow("/1280 then /800: last wins") << QStringList{"/1280", "/800"} << false << QSize(800, 600) << false;
    QTest::newRow("/800 then /1280") << QStringList{"/800", "/1280"} << false << QSize(1280, 1024) << false;
    QTest::newRow("/1024") << QStringList{"/1024"} << false << QSize(1024, 768) << false;
    QTest::newRow("/showlogon in lower case") << QStringList{"/showlogon"} << true << QSize() << true;
    QTest::newRow("/ShowLogon with a size") << QStringList{"/ShowLogon", "/800"} << false << QSize(800, 600) << true;
    QTest::newRow("others ignored") << QStringList{"/640", "800", "/1024x", "-showlogon", "/SHOWLOGON2"} << true
                                    << QSize() << false;
}

void TstMain::commandLine()
{
    QFETCH(QStringList, args);
    QFETCH(bool, maximised);
    QFETCH(QSize, size);
    QFETCH(bool, logonDialog);
    Env env;
    env.addUser(QStringLiteral("AD"), true);
    bool dialogShown = false;
    // The runner is handed the dialog and answers it in code, so no one has to press a button. It
    // holds dialogShown by reference and must not be called once this test has returned. With
    // "/showlogon" it finds a TSLogon and cancels it, so SkipLogonDialog is expected false and
    // TerminateRequested true.
    SetModalRunner([&](QDialog &dlg) {
        // The login dialog, cancelled.
        auto *logon = qobject_cast<TSLogon *>(&dlg);
        dialogShown = logon != nullptr;
        if (logon)
            logon->Button2Click();
        return dlg.result();
    });
    TFmain *w = env.start(args);
    QCOMPARE(dialogShown, logonDialog);
    QCOMPARE(w->SkipLogonDialog, !logonDialog);
    QCOMPARE(w->TerminateRequested, logonDialog); // cancelled: the program ends
    QCOMPARE(bool(w->windowState() & Qt::WindowMaximized), maximised);
    if (!maximised)
        QCOMPARE(w->size(), size);
}

void TstMain::rightsShowAndHide_data()
{
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QList<int>>("rights");
    QTest::addColumn<QStringList>("visible");
    QTest::addColumn<QStringList>("hidden");
    // The three lists split the components by how they react: these are visible even without any
    // right, the guarded ones are hidden without rights but visible to an administrator, and the
    // last group stays hidden even from an administrator. A new component belongs in exactly one
    // list, or the first two rows contradict each other.
    const QStringList always{"Beenden1", "MeineLeistungsbogen1", "btNeu", "SchnellEingabe1", "PDFPfadfestlegen1",
                             "PDFPfadanzeigen1", "Fenster1", "f1", "f2", "f3", "Hilfe1", "Info1"};
    const QStringList never{"Leistungsbogen1", "btstunden", "Stundenbersicht1", "BerichtnachFirma1"};
    const QStringList guarded{"dbclose", "dbchange", "dbtrunc", "StundenArchiv1", "btstdarchiv", "Feiertage1",
                              "LeistungsbogenTypen1", "Auswertung1", "Mitarbeiter1", "btMzeit",
                              "btStundenuebersicht", "toDo1", "btToDo", "btStammdaten", "Adressen1",
                              "Projekte1", "btprojekte"};
    QTest::newRow("no rights") << false << QList<int>{} << always << guarded + never;
    QTest::newRow("administrator") << true << QList<int>{} << always + guarded << never;
    // Right 74 alone shows the project commands, and right 3 alone does not. Right 3 is asked for
    // only on the click, which clickChecksRight covers with its first row.
    QTest::newRow("74 without 3") << false << QList<int>{74} << QStringList{"Projekte1", "btprojekte"}
                                  << QStringList{"Adressen1", "btStammdaten"};
    QTest::newRow("3 without 74") << false << QList<int>{3} << QStringList{} << QStringList{"Projekte1", "btprojekte"};
    QTest::newRow("79") << false << QList<int>{79} << QStringList{"toDo1", "btToDo"} << QStringList{};
    // The report can be reached by its button although the menu item for it stays hidden. The
    // archive needs right 89 and does not come with 22, and the row after this one shows the
    // reverse: 89 brings the archive but not Auswertung1.
    QTest::newRow("22: report button, not its item")
        << false << QList<int>{22} << QStringList{"Auswertung1", "btStundenuebersicht", "MitarbeiterZeiten1"}
        << QStringList{"Stundenbersicht1", "StundenArchiv1", "btstdarchiv", "btMzeit"};
    QTest::newRow("89 without 22") << false << QList<int>{89} << QStringList{"StundenArchiv1", "btstdarchiv"}
                                   << QStringList{"Auswertung1", "btStundenuebersicht"};
    QTest::newRow("69 without 22") << false << QList<int>{69} << QStringList{"btMzeit"} << QStringList{"Auswertung1"};
    QTest::newRow("65, 1, 47, 48, 75")
        << false << QList<int>{65, 1, 47, 48, 75}
        << QStringList{"dbclose", "dbchange", "dbtrunc", "Adressen1", "btStammdaten", "Mitarbeiter1",
                       "LeistungsbogenTypen1", "Feiertage1"}
        << QStringList{"toDo1", "Projekte1"};
}

void TstMain::rightsShowAndHide()
{
    QFETCH(bool, admin);
    QFETCH(QList<int>, rights);
    QFETCH(QStringList, visible);
    QFETCH(QStringList, hidden);
    Env env;
    env.addUser(QStringLiteral("HM"), admin, rights);
    TFmain *w = env.start();
    for (const QString &name : visible)
        QVERIFY2(shown(w, name), qPrintable(name + " should be visible"));
    for (const QString &name : hidden)
        QVERIFY2(!shown(w, name), qPrintable(name + " should be hidden"));
    // The checks are silent.
    QCOMPARE(env.prompter.messages(), QStringList{});
}

void TstMain::clickChecksRight_data()
{
    QTest::addColumn<QList<int>>("rights");
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("window");  // expected to open; empty when refused
    QTest::addColumn<int>("refusedRight"); // 0: no message
    // Right 74 makes the button visible, and the click then asks for right 3: nothing may open,
    // and the one message has to begin with "3:". The row with 74 and 3 opens the project manager
    // silently.
    QTest::newRow("projects with 74, without 3") << QList<int>{74} << "btprojekte" << "" << 3;
    QTest::newRow("projects with 74 and 3") << QList<int>{74, 3} << "Projekte1" << WindowName::ProjectManager << 0;
    QTest::newRow("to-do: no further check") << QList<int>{79} << "btToDo" << WindowName::ToDo << 0;
    QTest::newRow("customers") << QList<int>{1} << "Adressen1" << WindowName::Customers << 0;
    // The item is hidden from a user who has only right 22, yet it is triggered here. The command
    // has to check the right itself and must not rely on being hidden.
    QTest::newRow("hours archive needs 89") << QList<int>{22} << "StundenArchiv1" << "" << 89;
    QTest::newRow("hours report button, item invisible") << QList<int>{22} << "btStundenuebersicht"
                                                         << WindowName::HoursReport << 0;
    QTest::newRow("own records, no check") << QList<int>{} << "btNeu" << WindowName::OwnRecords << 0;
    QTest::newRow("employees need 47") << QList<int>{} << "Mitarbeiter1" << "" << 47;
    QTest::newRow("hour types") << QList<int>{48} << "LeistungsbogenTypen1" << WindowName::HourTypes << 0;
    QTest::newRow("customer statistics") << QList<int>{22} << "MonatlicheAuswertung1"
                                         << WindowName::CustomerStatistics << 0;
    QTest::newRow("open hours report") << QList<int>{22} << "KundenberichtoffeneStunden1"
                                       << WindowName::OpenHoursReport << 0;
    QTest::newRow("database change needs 65") << QList<int>{} << "dbchange" << "" << 65;
}

void TstMain::clickChecksRight()
{
    QFETCH(QList<int>, rights);
    QFETCH(QString, component);
    QFETCH(QString, window);
    QFETCH(int, refusedRight);
    Env env;
    env.addUser(QStringLiteral("HM"), false, rights);
    // The openers have to be registered, since commands without one are disabled, as
    // itemsWithoutOpenerAreDisabled shows. These note the window's name in env.opened, so that the
    // test can tell which window a click would open.
    env.registerOpeners();
    TFmain *w = env.start();
    // Messages from start-up are dropped, so that the comparison below sees only what the click
    // caused.
    env.prompter.clear();
    QVERIFY(activate(w, component));
    QCOMPARE(env.opened, window.isEmpty() ? QStringList{} : QStringList{window});
    QCOMPARE(env.prompter.messages(), refusedRight ? QStringList{kRefusal.arg(refusedRight)} : QStringList{});
}

void TstMain::itemsWithoutOpenerAreDisabled()
{
    Env env;
    env.addUser(QStringLiteral("AD"), true);
    TFmain *w = env.start();
    // The user is an administrator, so a missing right cannot be the reason for the disabled
    // items. The enabled state follows the list of openers in both directions while the window
    // exists: registering enables the items at once, and unregistering the customer window
    // disables its item again.
    QVERIFY(!w->Adressen1->isEnabled());
    QVERIFY(!w->btStammdaten->isEnabled());
    QVERIFY(!w->btStundenuebersicht->isEnabled());
    QVERIFY(w->Feiertage1->isEnabled()); // built here
    // A window that lands later makes its items usable.
    env.registerOpeners();
    QVERIFY(w->Adressen1->isEnabled());
    QVERIFY(w->btStammdaten->isEnabled());
    QVERIFY(w->btStundenuebersicht->isEnabled());
    UnregisterWindowOpener(QLatin1String(WindowName::Customers));
    QVERIFY(!w->Adressen1->isEnabled());
}

void TstMain::unbilledHours_data()
{
    QTest::addColumn<QList<double>>("unbilled");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << QList<double>{} << "0 nicht abgerechnete Stunden";
    // The sum is cut, not rounded: 10.5 + 2.25 = 12.75 gives "12". The next row does the same with
    // 1234567.9 and also expects plain digits without a thousands separator.
    QTest::newRow("12.75") << QList<double>{10.5, 2.25} << "12 nicht abgerechnete Stunden";
    QTest::newRow("large") << QList<double>{1234567.9} << "1234567 nicht abgerechnete Stunden";
}

void TstMain::unbilledHours()
{
    QFETCH(QList<double>, unbilled);
    QFETCH(QString, text);
    Env env;
    env.addUser(QStringLiteral("AD"), true);
    for (double h : unbilled)
        insertStd(env.workDb(), h, true, false);
    // Billed already, or not to be billed: not counted.
    insertStd(env.workDb(), 7, true, true);
    insertStd(env.workDb(), 5, false, false);
    // The rows above have to be in the table before the start, because the text is compared
    // without a further refresh.
    TFmain *w = env.start();
    QCOMPARE(w->spanel->text(), text);
    // Refreshed on request (after a project was closed).
    insertStd(env.workDb(), 1, true, false);
    w->UpdateOpenHours();
    // A whole hour raises the cut number by exactly one whatever the fraction was: 12.75 becomes
    // 13.75 and the text goes from 12 to 13. The part before the first blank is the number.
    QCOMPARE(w->spanel->text().section(QLatin1Char(' '), 0, 0).toInt(), text.section(QLatin1Char(' '), 0, 0).toInt() + 1);
    // The query has to be closed again after the sum was read, both at start-up and on the
    // refresh.
    QVERIFY(!Data->offeneStunden->Active());
}

void TstMain::startWindow_data()
{
    QTest::addColumn<QList<int>>("rights");
    QTest::addColumn<QString>("formular"); // null: no user ini
    QTest::addColumn<QString>("window");
    // Right 1 decides whether a start window opens at all, and the ini entry decides which one.
    // Only the exact spelling "Stunden" leads to the own records; another value, another case or a
    // missing ini leads to the customers.
    QTest::newRow("no user ini") << QList<int>{1} << QString() << WindowName::Customers;
    QTest::newRow("Stunden") << QList<int>{1} << "Stunden" << WindowName::OwnRecords;
    QTest::newRow("stunden in lower case") << QList<int>{1} << "stunden" << WindowName::Customers;
    QTest::newRow("Adresse") << QList<int>{1} << "Adresse" << WindowName::Customers;
    QTest::newRow("without right 1") << QList<int>{} << "Stunden" << "";
}

void TstMain::startWindow()
{
    QFETCH(QList<int>, rights);
    QFETCH(QString, formular);
    QFETCH(QString, window);
    Env env;
    env.addUser(QStringLiteral("HM"), false, rights);
    env.registerOpeners();
    // A null value leaves the user without an ini file, which is not the same as an empty entry.
    // The file has to be saved before the window is built and shown, or the entry could not take
    // effect.
    if (!formular.isNull()) {
        IniFile ini(UserIni(QStringLiteral("HM")));
        ini.WriteString(QStringLiteral("Start"), QStringLiteral("Formular"), formular);
        QVERIFY(ini.Save());
    }
    TFmain *w = env.start();
    // Building the window opens nothing yet; the first show does. The comparison stands directly
    // after show without running the event loop, so the start window has to be opened within that
    // call. FirstShow turns false there and keeps the second show from opening it again.
    QVERIFY(env.opened.isEmpty());
    QVERIFY(w->FirstShow);
    w->show();
    QCOMPARE(env.opened, window.isEmpty() ? QStringList{} : QStringList{window});
    QCOMPARE(env.prompter.messages(), QStringList{});
    QVERIFY(!w->FirstShow);
    // Only the first show opens it.
    w->hide();
    w->show();
    QCOMPARE(env.opened.size(), window.isEmpty() ? 0 : 1);
}

void TstMain::statusBarAndEmployee_data()
{
    QTest::addColumn<bool>("admin");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("employee");
    QTest::newRow("administrator sees the path") << true << "Testdaten" << true;
    QTest::newRow("user sees the description") << false << "Testdaten" << true;
    QTest::newRow("user, no description, no employee") << false << "" << false;
}

void TstMain::statusBarAndEmployee()
{
    QFETCH(bool, admin);
    QFETCH(QString, description);
    QFETCH(bool, employee);
    Env env(description);
    env.addUser(QStringLiteral("HM"), admin);
    int id = 0;
    // Another employee comes first, so that the wanted one does not get the first id. A program
    // that simply took the first row would be caught by the id > 1 check and the comparison below.
    // Without a matching employee, id stays 0 and CurrentEmployeeId has to be 0 as well.
    QVERIFY(Db::exec(env.workDb(), QStringLiteral("INSERT INTO System_MA (Name, Kuerzel) VALUES ('Andere', 'XY')")));
    if (employee) {
        QVERIFY(Db::exec(env.workDb(), QStringLiteral("INSERT INTO System_MA (Name, Kuerzel) VALUES ('Muster', 'HM')")));
        id = Db::scalar(env.workDb(), QStringLiteral("SELECT id FROM System_MA WHERE Kuerzel = 'HM'")).toInt();
        QVERIFY(id > 1);
    }
    TFmain *w = env.start();
    QCOMPARE(w->SBarPanels[1]->text(), QStringLiteral("Online: Name von HM"));
    // An administrator sees the path of the work database even when a description exists. Other
    // users see the description, and an empty one leaves the panel empty instead of falling back
    // to the path.
    QCOMPARE(w->SBarPanels[2]->text(), admin ? env.folder.workDb() : description);
    QCOMPARE(w->CurrentEmployeeId, id);
    QCOMPARE(env.prompter.messages(), QStringList{});
}

void TstMain::pdfFolder()
{
    Env env;
    env.addUser(QStringLiteral("AD"), true);
    // Nothing stored, the folder dialog cancelled: stays empty, asked again at the next start.
    TFmain *w = env.start({}, false);
    QCOMPARE(env.prompter.messages(), QStringList{kPdfQuestion});
    QCOMPARE(PdfFolder, QString());
    delete w;
    env.prompter.clear();
    const QString chosen = env.folder.path() + QStringLiteral("pdf");
    // Each text put in here answers one question. Further down "/anders" is used up by the first
    // trigger, so the second trigger finds no answer, counts as cancelled and has to leave both
    // the variable and the stored value alone.
    env.prompter.texts << chosen;
    w = env.start({}, false);
    QCOMPARE(env.prompter.messages(), QStringList{kPdfQuestion});
    QCOMPARE(PdfFolder, chosen);
    QCOMPARE(Registry(QLatin1String(ProgramRegistryKey)).ReadString(QStringLiteral("PDFpath")), chosen);
    delete w;
    // Stored: read without asking.
    env.prompter.clear();
    // PdfFolder is global and outlives the deleted window. It is emptied here so that the value
    // compared below can come only from what the previous start stored.
    PdfFolder.clear();
    w = env.start({}, false);
    QCOMPARE(env.prompter.messages(), QStringList{});
    QCOMPARE(PdfFolder, chosen);
    // The command chooses anew; cancelling changes nothing.
    env.prompter.texts << QStringLiteral("/anders");
    w->PDFPfadfestlegen1->trigger();
    QCOMPARE(PdfFolder, QStringLiteral("/anders"));
    w->PDFPfadfestlegen1->trigger();
    QCOMPARE(PdfFolder, QStringLiteral("/anders"));
    QCOMPARE(Registry(QLatin1String(ProgramRegistryKey)).ReadString(QStringLiteral("PDFpath")), QStringLiteral("/anders"));
}

void TstMain::otherCopyRunning()
{
    Env env;
    env.addUser(QStringLiteral("AD"), true);
    // The second argument stands for the question whether another copy is running, answered here
    // with yes. The window is built directly rather than by env.start, so that this answer can be
    // passed in. It has to stop before the logon, which leaves SLogon unset.
    auto *w = new TFmain({}, [] { return true; });
    QVERIFY(w->Halted);
    QCOMPARE(env.prompter.messages(),
             QStringList{QStringLiteral("Dieses Programm ist schon gestartet. Dies ist nicht erlaubt, deshalb beendet "
                                        "sich diese Instanz")});
    QCOMPARE(env.prompter.shown.first().kind, MsgKind::Plain);
    QVERIFY(!SLogon); // no logon
}

void TstMain::logonFailedEndsQuietly()
{
    Env env;
    // The user is entered for another logon name, so the automatic logon finds no one. One message
    // from the logon is expected, the name in the status bar stays empty, and commands guarded by
    // rights stay hidden.
    env.addUser(QStringLiteral("AD"), true, {}, QStringLiteral("jemand-anderes"));
    TFmain *w = env.start({}, false);
    QVERIFY(w->TerminateRequested);
    // The unknown user is reported by the logon; the PDF folder is not asked for any more.
    QCOMPARE(env.prompter.messages().size(), 1);
    QVERIFY(!env.prompter.messages().contains(kPdfQuestion));
    QCOMPARE(w->SBarPanels[1]->text(), QStringLiteral("Online: "));
    QVERIFY(!shown(w, QStringLiteral("Adressen1")));
}

void TstMain::childWindows()
{
    Env env;
    env.addUser(QStringLiteral("AD"), true);
    TFmain *w = env.start();
    w->show();
    QVERIFY(!w->f1->isEnabled());
    w->Feiertage1->trigger();
    QVERIFY(FFeiertage);
    // The pointer is kept to tell a window brought forward from a new one: the second trigger has
    // to leave FFeiertage at the same object and the number of subwindows at one.
    TFFeiertage *holidays = FFeiertage;
    QVERIFY(w->f1->isEnabled() && w->f2->isEnabled() && w->f3->isEnabled());
    // Shown again, not twice.
    w->Feiertage1->trigger();
    QCOMPARE(FFeiertage, holidays);
    QCOMPARE(w->mdiArea->subWindowList().size(), 1);

    auto *stubborn = new Stubborn;
    stubborn->setWindowTitle(QStringLiteral("Bleibt"));
    ShowChildWindow(stubborn);
    QCOMPARE(w->mdiArea->subWindowList().size(), 2);
    w->f1Click(); // side by side
    // Creation order keeps index 0 on the holiday window and index 1 on the stubborn one,
    // whichever of them is active at the moment.
    const QList<QMdiSubWindow *> subs = w->mdiArea->subWindowList(QMdiArea::CreationOrder);
    QCOMPARE(subs.at(0)->geometry().top(), subs.at(1)->geometry().top());
    QVERIFY(subs.at(0)->geometry().right() < subs.at(1)->geometry().left());
    w->f2Click(); // one above the other
    QCOMPARE(subs.at(0)->geometry().left(), subs.at(1)->geometry().left());
    QVERIFY(subs.at(0)->geometry().bottom() < subs.at(1)->geometry().top());
    // The window list of the menu names both windows.
    emit w->Fenster1->aboutToShow();
    QStringList titles;
    for (QAction *a : w->Fenster1->actions())
        titles << a->text();
    QVERIFY(titles.contains(QStringLiteral("&1 Feiertage")));
    QVERIFY(titles.contains(QStringLiteral("&2 Bleibt")));

    // A child that refuses keeps the program running; the others are closed.
    QVERIFY(!w->close());
    QTest::qWait(0);
    // A closed child is freed through a deferred delete. Those events are sent out explicitly
    // here, because FFeiertage may still point to the closed window until they have been handled.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!FFeiertage);
    QVERIFY(w->isVisible());
    stubborn->mayClose = true;
    QVERIFY(w->close());
}

// The frame's title bar is above the window it holds; a maximised child shows its buttons in the menu bar.
bool framed(const QMdiSubWindow *sub)
{
    return sub->widget() && sub->widget()->geometry().top() > 0;
}

void TstMain::besideMaximisedWindow_data()
{
    QTest::addColumn<QString>("item");
    QTest::newRow("ToDo") << "toDo1";
    QTest::newRow("Meine Leistungsbogen") << "MeineLeistungsbogen1";
    QTest::newRow("Leistungsbogen-Typen") << "LeistungsbogenTypen1";
    QTest::newRow("Feiertage") << "Feiertage1";
    // The project window is opened by its registered name and not through a menu item, so its row
    // leaves the item empty and the test takes the other branch.
    QTest::newRow("Projekt") << "";
}

// The project manager opens maximised; a window opened beside it opens maximised as well, the manager
// stays so, and once restored each lies with its frame inside the work area of a 1280 x 800 screen.
void TstMain::besideMaximisedWindow()
{
    QFETCH(QString, item);
    Env env;
    env.addUser(QStringLiteral("AD"), true);
    // The real windows are registered here instead of the recording openers of the other tests,
    // because their state and geometry in the work area are what is measured.
    RegisterCustomerWindows();
    RegisterRecordWindows();
    RegisterProjectWindows();
    TFmain *w = env.start();
    // Without a size on the command line the main window starts maximised, as the first row of
    // commandLine_data shows. That state has to go first, or the size set in the next line would
    // not hold.
    w->setWindowState(Qt::WindowNoState);
    w->resize(1280, 800);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->Projekte1->trigger();
    QMdiSubWindow *manager = w->mdiArea->activeSubWindow();
    QVERIFY(manager && manager->isMaximized());

    if (item.isEmpty())
        OpenRegisteredWindow(QLatin1String(WindowName::Project));
    else
        QVERIFY(activate(w, item));
    QCoreApplication::processEvents();
    QMdiSubWindow *opened = w->mdiArea->activeSubWindow();
    QVERIFY(opened && opened != manager);
    // Subwindows are children of the viewport, so this rectangle and their geometry share the same
    // coordinates and can be compared directly.
    const QRect area = w->mdiArea->viewport()->rect();
    QVERIFY(opened->isMaximized());
    QCOMPARE(opened->geometry(), area);
    QVERIFY(manager->isMaximized());

    // Restored: with its frame, whole inside the work area.
    opened->showNormal();
    QCoreApplication::processEvents();
    QVERIFY(!opened->isMaximized());
    QVERIFY(framed(opened));
    QVERIFY2(area.contains(opened->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                              .arg(opened->x()).arg(opened->y())
                                                              .arg(opened->width()).arg(opened->height())));
    // Going back to the manager shows it as it was left.
    w->mdiArea->setActiveSubWindow(manager);
    QVERIFY(manager->isMaximized());
    QCOMPARE(manager->geometry(), area);
}

// The customer window opened first, then the manager, from it a project: closing the project goes back to the
// manager, closing that to the customer window.
void TstMain::closingReturnsToPreviousWindow()
{
    Env env;
    env.addUser(QStringLiteral("AD"), true);
    TFmain *w = env.start();
    w->show();
    QWidget *windows[3];
    for (int i = 0; i < 3; ++i) {
        windows[i] = new QWidget;
        windows[i]->setWindowTitle(QStringLiteral("Fenster %1").arg(i));
        windows[i]->setAttribute(Qt::WA_DeleteOnClose);
    }
    // The frame is the parent a window gets from ShowChildWindow. Before that call there is no
    // parent and the result is null, so it may be asked for only afterwards.
    auto frame = [](QWidget *window) { return qobject_cast<QMdiSubWindow *>(window->parentWidget()); };
    ShowChildWindow(windows[0]);
    ShowChildWindow(windows[1]);
    // Going back to window 0 and then showing window 1 again makes the order of use 0, 1, 2 by the
    // time window 2 opens. Closing 2 has to lead to 1, and closing 1 to 0.
    w->mdiArea->setActiveSubWindow(frame(windows[0]));
    ShowChildWindow(windows[1]);
    ShowChildWindow(windows[2]);
    QCOMPARE(w->mdiArea->activeSubWindow(), frame(windows[2]));
    QMdiSubWindow *previous = frame(windows[1]);
    CloseChildWindow(windows[2]);
    QCOMPARE(w->mdiArea->activeSubWindow(), previous);
    CloseChildWindow(windows[1]);
    QCOMPARE(w->mdiArea->activeSubWindow(), frame(windows[0]));
}

void TstMain::aboutBox()
{
    Env env;
    env.addUser(QStringLiteral("AD"), true);
    TFmain *w = env.start();
    bool checked = false;
    QString version;
    bool versionFits = false;
    // The dialog is examined while it runs, and the findings are carried out in local variables.
    // QVERIFY returns without a value and so cannot stand in a lambda that has to return the
    // dialog's result. Finfo has to be null, because the about box must not take the place of the
    // splash.
    SetModalRunner([&](QDialog &dlg) {
        auto *info = qobject_cast<TFinfo *>(&dlg);
        if (info) {
            checked = !info->Button1->isHidden() && info->Progress->isHidden() && info->Label4->isHidden() &&
                      info->parent() == w && Finfo == nullptr;
            // The version of the build, shown whole.
            version = info->revision->text();
            // The text is measured in the label's own font, so the version counts as fully shown
            // only if it is no wider than the label.
            const QFontMetrics fm(info->revision->font());
            versionFits = fm.horizontalAdvance(version) <= info->revision->width();
            info->Button1->click();
        }
        return dlg.result();
    });
    w->Info1->trigger();
    QVERIFY(checked);
    QVERIFY2(version.contains(QRegularExpression(QStringLiteral("^Version \\d+\\.\\d+ vom \\d\\d\\.\\d\\d\\.\\d{4}"))),
             qPrintable(version));
    QVERIFY(versionFits);
}

// The data module's steps show on the splash without the event loop: a step at once when a frame has passed
// since the bar was last drawn, and the last step always; steps closer together are drawn with a later one.
void TstMain::splashDrawsStepsAFrameApart()
{
    lbtest::PaintCounter counter;
    Finfo = new TFinfo(nullptr);
    QVERIFY(Finfo->FrameInterval > 0);
    Finfo->show();
    QVERIFY(QTest::qWaitForWindowExposed(Finfo));
    // The counter is attached only after the window has been exposed, so its first drawing is not
    // counted. SplashProgress gets no window passed in and works on the global Finfo.
    Finfo->Progress->installEventFilter(&counter);
    // Frames far apart: only the first and the last step are drawn.
    Finfo->FrameInterval = 60 * 1000;
    SplashProgress(1);
    // With a minute between frames, step 1 is drawn and steps 2 to 15 only move the value, so the
    // count stays at 1 while the bar already holds 15. Step 16 equals the maximum and is drawn
    // regardless of the time, giving 2.
    QCOMPARE(counter.paints, 1);
    SplashProgress(2, 16);
    for (int step = 3; step < 16; ++step)
        SplashProgress(step);
    QCOMPARE(counter.paints, 1);
    QCOMPARE(Finfo->Progress->maximum(), 16);
    QCOMPARE(Finfo->Progress->value(), 15);
    SplashProgress(16);
    QCOMPARE(counter.paints, 2);
    SplashProgress(16); // nothing new
    QCOMPARE(counter.paints, 2);
    // A frame has passed before each step: each is drawn at once, also a new maximum alone.
    Finfo->FrameInterval = 0;
    // Value and maximum change together here but may cost only one drawing.
    SplashProgress(3, 32);
    QCOMPARE(counter.paints, 3);
    SplashProgress(3, 40);
    QCOMPARE(counter.paints, 4);
    SplashProgress(4);
    QCOMPARE(counter.paints, 5);
    QCOMPARE(Finfo->Progress->value(), 4);
    delete Finfo;
}

// The start's splash is drawn before the start goes on, and only once: the event loop draws the window shown,
// nothing draws it again.
void TstMain::startSplashIsDrawnOnce()
{
    lbtest::PaintCounter counter;
    // ShowStartSplash creates the window itself, so the counter has to listen on the whole
    // application. The filter lets only the TFinfo window count, which leaves out the paint events
    // of the labels and the bar inside it.
    counter.counts = [](QObject *watched) { return qobject_cast<TFinfo *>(watched) != nullptr; };
    qApp->installEventFilter(&counter);
    ShowStartSplash();
    qApp->removeEventFilter(&counter);
    QVERIFY(Finfo);
    QVERIFY(Finfo->isVisible());
    QVERIFY(Finfo->Painted);
    QCOMPARE(counter.paints, 1);
    delete Finfo;
}

void TstMain::lazyIconLooksAsTheStyles_data()
{
    QTest::addColumn<int>("which");
    // The main window's tool bar, and one icon the lazy path leaves to the style.
    for (const QStyle::StandardPixmap sp :
         {QStyle::SP_DirHomeIcon, QStyle::SP_FileDialogDetailedView, QStyle::SP_FileIcon, QStyle::SP_FileDialogListView,
          QStyle::SP_DirIcon, QStyle::SP_DriveHDIcon, QStyle::SP_ComputerIcon, QStyle::SP_FileDialogContentsView,
          QStyle::SP_TrashIcon})
        QTest::addRow("%d", int(sp)) << int(sp);
}

// Every size, mode, state and pixel ratio gives the style's own pixels; the same for the painted icon.
void TstMain::lazyIconLooksAsTheStyles()
{
    QFETCH(int, which);
    const auto sp = QStyle::StandardPixmap(which);
    const QStyle *style = QApplication::style();
    const QIcon lazy = lazyStandardIcon(style, sp), wanted = style->standardIcon(sp);
    QCOMPARE(lazy.isNull(), wanted.isNull());
    // The sizes include wide, tall and odd ones. With three ratios, ten sizes, four modes and two
    // states, each icon is compared in 240 combinations, and the text built below names the one
    // that failed.
    const QSize sizes[] = {{8, 8}, {16, 16}, {16, 10}, {12, 16}, {17, 17}, {24, 24}, {32, 32}, {48, 20}, {128, 128}, {200, 200}};
    for (const qreal ratio : {1.0, 1.5, 2.0})
        for (const QSize &size : sizes)
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
                for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
                    const QString at = QStringLiteral("%1x%2 at %3, mode %4, state %5")
                                           .arg(size.width()).arg(size.height()).arg(ratio).arg(mode).arg(state);
                    const QPixmap got = lazy.pixmap(size, ratio, mode, state), want = wanted.pixmap(size, ratio, mode, state);
                    // Pixmaps have no comparison of their own, so they are compared as images.
                    // That comparison does not cover the pixel ratio, which is why it is checked
                    // separately.
                    QVERIFY2(got.toImage() == want.toImage(), qPrintable(at));
                    QVERIFY2(got.devicePixelRatio() == want.devicePixelRatio(), qPrintable(at));
                    QVERIFY2(lazy.actualSize(size, mode, state) == wanted.actualSize(size, mode, state), qPrintable(at));
                    const auto painted = [&](const QIcon &icon) {
                        // The canvas is four units larger than the icon and the icon is placed two
                        // units in, so painting beyond its rectangle shows up as well. For 16 x 16
                        // at ratio 1.5 the image has 20 * 1.5 = 30 pixels each way.
                        QImage image((size + QSize(4, 4)) * ratio, QImage::Format_ARGB32_Premultiplied);
                        image.setDevicePixelRatio(ratio);
                        image.fill(Qt::transparent);
                        QPainter p(&image);
                        icon.paint(&p, QRect(QPoint(2, 2), size), Qt::AlignCenter, mode, state);
                        return image;
                    };
                    QVERIFY2(painted(lazy) == painted(wanted), qPrintable(at));
                }
    for (const QIcon::State state : {QIcon::Off, QIcon::On})
        QCOMPARE(lazy.availableSizes(QIcon::Normal, state), wanted.availableSizes(QIcon::Normal, state));
}

void TstMain::menuCaptions()
{
    Env env;
    env.addUser(QStringLiteral("AD"), true);
    TFmain *w = env.start();
    QCOMPARE(w->windowTitle(), QStringLiteral("Stundennachweis"));
    struct Item {
        QAction *action;
        const char *caption;
        QKeySequence shortcut;
    };
    // An ampersand belongs to the expected text, since it marks the key that selects the entry. An
    // empty shortcut means that the action must have none, so one added by mistake also fails.
    const Item items[] = {
        {w->dbchange, "Datenbank wechseln", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {w->dbtrunc, "&Datenbank komprimieren", {}},
        {w->Beenden1, "&Beenden", QKeySequence(Qt::ALT | Qt::Key_F4)},
        {w->Adressen1, "&Adressen", QKeySequence(Qt::CTRL | Qt::Key_A)},
        {w->Projekte1, "&Projekte", QKeySequence(Qt::CTRL | Qt::Key_P)},
        {w->Leistungsbogen1, "&Leistungsbogen", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {w->Mitarbeiter1, "Mitarbeiter", QKeySequence(Qt::CTRL | Qt::Key_M)},
        {w->SchnellEingabe1, "Neuer Leistungsbogen", QKeySequence(Qt::CTRL | Qt::Key_E)},
        {w->Stundenbersicht1, "Bericht Stundenübersicht", {}},
        {w->f2, "&Übereinander", {}},
    };
    for (const Item &i : items) {
        QCOMPARE(i.action->text(), QString::fromUtf8(i.caption));
        QCOMPARE(i.action->shortcut(), i.shortcut);
    }
    QCOMPARE(w->btStammdaten->toolTip(), QStringLiteral("Adressen öffnen"));
    QCOMPARE(w->btprojekte->toolTip(), QStringLiteral("Projekt-Übersicht"));
    QCOMPARE(w->btStundenuebersicht->text(), QStringLiteral("Stunden-Bericht"));
}

void TstMain::failedCommandStopsAtItsMessage_data()
{
    QTest::addColumn<QString>("component");
    QTest::addColumn<QString>("message");
    const QString opener = QStringLiteral("Tabelle Adr nicht lesbar");
    // The empty name stands for showing the window instead of running a command. An administrator
    // without an ini gets the customer window at the first show, and its opener is the one that
    // throws.
    QTest::newRow("start window at the first show") << "" << opener;
    QTest::newRow("menu item") << "Adressen1" << opener;
    QTest::newRow("tool button") << "btStammdaten" << opener;
    QTest::newRow("holiday window, table missing") << "Feiertage1" << "Feiertage";
}

// A database error in a command is shown and ends that command; the main window goes on working.
void TstMain::failedCommandStopsAtItsMessage()
{
    QFETCH(QString, component);
    QFETCH(QString, message);
    Env env;
    env.addUser(QStringLiteral("AD"), true);
    RegisterWindowOpener(QLatin1String(WindowName::Customers), [] { throw DbError(QStringLiteral("Tabelle Adr nicht lesbar")); });
    TFmain *w = env.start();
    // The table is dropped only after the start, so that the holiday command meets the error and
    // not the building of the main window.
    QVERIFY(Db::exec(env.workDb(), QStringLiteral("DROP TABLE Feiertage")));
    env.prompter.clear();
    if (component.isEmpty()) {
        w->show();
        QVERIFY(w->isVisible());
    } else {
        QVERIFY(activate(w, component));
    }
    // Exactly one message is expected, so the error must not be reported a second time on its way
    // up. No child window may be left behind either, not even an empty frame.
    QCOMPARE(env.prompter.shown.size(), 1);
    QCOMPARE(env.prompter.shown.first().kind, MsgKind::Error);
    QVERIFY2(env.prompter.last().contains(message), qPrintable(env.prompter.last()));
    QVERIFY(!FFeiertage);
    QVERIFY(w->mdiArea->subWindowList().isEmpty());
    // The next command runs as usual.
    env.prompter.texts << QStringLiteral("/anders");
    w->PDFPfadfestlegen1->trigger();
    QCOMPARE(PdfFolder, QStringLiteral("/anders"));
}

void TstMain::databaseErrorWhileBuilt_data()
{
    QTest::addColumn<QString>("damage"); // done after the data module has connected
    QTest::addColumn<QString>("message");
    // The two cases fail at different points of the constructor: the first while the unbilled
    // hours are summed, the second while the employee of the logged-on user is looked up.
    QTest::newRow("unbilled hours, before the logon") << "ALTER TABLE Std DROP COLUMN DauerAbrechnung"
                                                      << "DauerAbrechnung";
    QTest::newRow("employee, after the logon") << "DROP TABLE System_MA" << "System_MA";
}

// The error leaves the constructor for start-up to show; the half-built window is gone and no
// reference to it is left to be freed again at the end.
void TstMain::databaseErrorWhileBuilt()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    Env env;
    env.addUser(QStringLiteral("AD"), true);
    // The index of the hour sums holds the column the first case drops.
    QVERIFY(Db::exec(env.workDb(), QStringLiteral("DROP INDEX IF EXISTS ix_std_projektid_dauer")));
    QVERIFY(Db::exec(env.workDb(), damage));
    try {
        env.start();
        QFAIL("the main window was built on a damaged database");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    // When a constructor throws, the destructor of that class does not run. The global reference
    // therefore has to be cleared in some other way, and the list of top-level widgets confirms
    // that no main window is left.
    QVERIFY(Fmain.isNull());
    const QWidgetList windows = QApplication::topLevelWidgets();
    QVERIFY(std::none_of(windows.cbegin(), windows.cend(), [](QWidget *w) { return qobject_cast<TFmain *>(w); }));
}

// Supplies main with a QApplication and runs the slots above. The include after it is needed
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TstMain)
#include "tst_main.moc"
