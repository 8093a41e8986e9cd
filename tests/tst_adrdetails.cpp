// The customer window's new customer, number change, contacts, communication entries, history and note files;
// two programs typing the same free customer number at once.
#include "core/app/WindowRegistry.h"
#include "core/controls/DbControls.h"
#include "core/controls/DbGrid.h"
#include "core/controls/Shell.h"
#include "core/data/Ptools.h"
#include "core/data/SData.h"
#include "customers/Adrins.h"
#include "customers/AdrkommunikationEdit.h"
#include "customers/Adrwindow.h"
#include "customers/CustomerRules.h"
#include "customers/Textshow.h"
#include "support/CustomerWindowEnv.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QStackedWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QToolButton>
#include <QtTest>

#include <cstdio>

using namespace lb;
using wrfixture::Runner;

namespace {

// Customers of the fixture: Eins 10001, Zwei 10002, Drei 10003, Vier 10004 (deactivated), Fuenf 10005, Zwanzig
// 10020; the next automatic number is 10021. Eins has the contacts 1 Alt (entries: 1 phone, 3 e-mail) and 5 Ost
// (no entries), two hour types, a project, a work record, two history entries (7 and 8), a surcharge window, a
// discount tier, a contingent and a to-do item; Zwei a contact and a history entry. There is a general hour type.
void seed(QSqlDatabase db)
{
    // The tests rely on the ids and row counts below: they locate contacts 1 and 5 and history
    // entries 7 and 8 by id, and compare counts per customer. Another row for 10001 changes the
    // numbers expected in numberChanged, pageReadWhenShown and deletedCustomersNumber.
    wrfixture::seedStaffAndProject(db);
    QVERIFY(Db::exec(db, "INSERT INTO U_Adr_Personen (id, ADR_KDNr, NAME, VORNAME) VALUES (1, 10001, 'Alt', 'Anna'), "
                         "(2, 10002, 'Berg', 'Eva'), (5, 10001, 'Ost', 'Olaf')"));
    // One entry of each sort for contact 1: type 1 is the phone, type 4 the e-mail address that
    // mailItem expects. Contact 5 has none, so newEntry can count what it adds there.
    QVERIFY(Db::exec(db, "INSERT INTO U_ADR_Personen_Kommunikation (id, PersonID, Typ, Text) VALUES (1, 1, 1, '0761 1234'), "
                         "(3, 1, 4, 'anna@alt.de')"));
    QVERIFY(Db::exec(db, "INSERT INTO U_Std_Typen (id, Bezeichnung, AdrKdNr) VALUES (60, 'Eigen', 10001), (61, 'Frei', 10001), "
                         "(62, 'Allgemein', 0)"));
    QVERIFY(Db::exec(db, "INSERT INTO Projekt (id, Nr, adrKdnr, Titel) VALUES (31, 702, 10001, 'Server')"));
    QVERIFY(Db::exec(db, "INSERT INTO Std (Nr, adrkdnr, ProjektID, Mitarbeiter, Typ) VALUES (2001, 10001, 31, 1, 60)"));
    QVERIFY(Db::exec(db, "INSERT INTO u_Adr_Verlauf (id, Adr_Kdnr, Datum, Typ, Text) VALUES "
                         "(7, 10001, '2024-05-02 00:00:00', 'Besuch', 'Termin'), (8, 10001, '2024-05-06 00:00:00', 'Telefonat', 'Rückruf'), "
                         "(9, 10002, '2024-05-03 00:00:00', 'Brief', 'Angebot')"));
    QVERIFY(Db::exec(db, "INSERT INTO U_Adr_stdaufschlag (adrkdnr, Tag, Faktor) VALUES (10001, 1, 2)"));
    QVERIFY(Db::exec(db, "INSERT INTO U_adr_Stdrabatt (adrkdnr, bis, Faktor) VALUES (10001, 100, 0.9)"));
    QVERIFY(Db::exec(db, "INSERT INTO U_Adr_Projektstunden (Adrkdnr, Anzahl) VALUES (10001, 10)"));
    QVERIFY(Db::exec(db, "INSERT INTO ToDo (Nr, ID_Kunde, Titel) VALUES ('TD240501-001', 10001, 'Drucker')"));
}

using wrfixture::RecordingOpener;

// The environment of nearly every test here. deletedCustomersNumber and sameTypedNumberAtOnce run
// on two engines and set up their own.
struct WindowEnv : wrfixture::CustomerWindowEnv {
    WindowEnv() : CustomerWindowEnv(seed) {}
};

// Reads two signs that must agree. WA_ForceDisabled tells that the box itself was disabled,
// whatever its parents are. isHidden() tells that the tool bar itself was hidden, so it stays
// false for a bar on a page that is merely not in front, where isVisible() would be false as well.
bool editMode(const TFAdr *w)
{
    return !w->Box_Kunden->testAttribute(Qt::WA_ForceDisabled) && !w->APtoolbar->isHidden();
}

// A file that cannot be opened gives a marker instead of an empty array, so that notes() can tell
// a created, empty note file from one that was not created.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

// Replaces the whole content; the file is closed when the function returns, so another reader sees
// all of it. A failing QVERIFY leaves this helper, not the test that called it.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The message shown (in order) that contains `part`, or "".
QString shownWith(const ScriptedPrompter &p, const QString &part)
{
    // Returns the whole message, not the part. The tests put it into the expected list and compare
    // that with all messages shown: if nothing contains the part, the empty string makes the
    // comparison fail, and an unexpected extra message makes the lengths differ.
    for (const QString &m : p.messages())
        if (m.contains(part))
            return m;
    return {};
}

// A child program for the concurrency case: creates customer `name` with the typed number 12345 in the
// new-customer dialog once the file `go` exists; prints its customer's number and the messages shown.
int runChild(const QString &folder, const QString &dbPath, const QString &name, const QString &go)
{
    // The child makes no folder or database of its own. It points the program's globals at those
    // of the parent, so both children work on one database.
    SetProgramFolder(folder);
    SetProgramIniName(QStringLiteral("leistungsbogen"));
    session().Initials = QStringLiteral("MA");
    ScriptedPrompter prompter;
    TData data;
    Data = &data;
    data.DBPath = dbPath;
    try {
        data.Connect();
        Tfadrins dlg;
        // Everything slow, from connecting to filling the fields, is done before "ready" is
        // printed. What remains after the start signal is the click, so the two children store as
        // close together as possible.
        dlg.n->setText(name);
        dlg.kdnr->setText(QStringLiteral("12345"));
        printf("ready\n");
        // Standard output is a pipe here and therefore buffered. Without the flush the parent
        // would wait for the line while the child waits for the file.
        fflush(stdout);
        while (!QFile::exists(go))
            QThread::msleep(1);
        dlg.Button1Click();
        // The parent compares the whole output, so the order is fixed: first the number the
        // customer ended up with, then one line per message.
        printf("kdnr=%lld\n", data.Adr->value(QStringLiteral("KDNR")).toLongLong());
    } catch (const std::exception &e) {
        fprintf(stderr, "Fehler: %s\n", e.what());
        return 1;
    }
    for (const QString &m : prompter.messages())
        printf("message=%s\n", m.toUtf8().constData());
    // `data` is a local object; the global pointer must not outlast it.
    Data = nullptr;
    return 0;
}

// Brings every page that holds `w` to the front.
void reveal(QWidget *w)
{
    // `child` is the direct child of `p` at each step, which is what setCurrentWidget() needs to
    // find the page. The walk goes on to the window, so nested pages are brought forward too. Tab
    // widgets are covered because they keep their pages in a QStackedWidget.
    for (QWidget *child = w, *p = w->parentWidget(); p; child = p, p = p->parentWidget())
        if (auto *pages = qobject_cast<QStackedWidget *>(p))
            pages->setCurrentWidget(child);
}

} // namespace

// Each test builds its own database and window, so none depends on what another one left. The
// tests work the window through its buttons and menu items. A click that opens a modal dialog
// returns after the dialog has closed, so a Runner with the dialog's script has to exist before
// the click. Afterwards the tests compare three things: the rows in the database, the messages
// kept by the scripted prompter and the state of the datasets in `Data`.
class TstAdrdetails : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterCustomerWindows(); }

    // --- new customer -------------------------------------------------------------------------------------

    void newCustomer_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("netto");
        QTest::addColumn<QString>("zyklus");
        QTest::addColumn<int>("kdnr");      // 0: nothing stored
        QTest::addColumn<double>("stored"); // Stdnetto
        QTest::addColumn<int>("cycle");
        QTest::addColumn<QString>("message");
        // The highest number of the fixture is 10020, so an expected 10021 means that the typed
        // text was not used. The asterisk forms and an empty field ask for the automatic number
        // and show no message.
        QTest::newRow("initial text") << "*automatisch*" << "Neu" << "" << "15" << 10021 << 0.0 << 15 << "";
        QTest::newRow("asterisk") << "*" << "Neu" << "70" << "10" << 10021 << 70.0 << 10 << "";
        // An empty rate and an empty cycle are both stored as 0, not refused.
        QTest::newRow("empty") << "" << "Neu" << "" << "" << 10021 << 0.0 << 0 << "";
        // Money keeps its cents, as the customer's settings store it; the cycle keeps the leading number.
        QTest::newRow("free") << "12345" << "Neu" << "65,50" << "15" << 12345 << 65.5 << 15 << "";
        // Blanks around the rate are dropped, the dot groups thousands and the comma marks the
        // decimals: " 1.234,05 " is stored as 1234.05. Of "10 Min" the leading 10 remains.
        QTest::newRow("rate with cents and thousands") << "" << "Neu" << " 1.234,05 " << "10 Min" << 10021 << 1234.05 << 10 << "";
        // A number that cannot be had does not lose the customer: the message is shown and the
        // customer is stored under the automatic number.
        QTest::newRow("taken") << "10001" << "Neu" << "" << "15" << 10021 << 0.0 << 15
                               << "Die neue KD-Nr ist schon vergeben worden: Eins";
        QTest::newRow("taken by a deactivated customer") << "10004" << "Neu" << "" << "15" << 10021 << 0.0 << 15
                                                         << "Die neue KD-Nr ist schon vergeben worden: Vier";
        // The leading digits count here, without a message. The number change refuses the same
        // text, see numberChange_data.
        QTest::newRow("12a") << "12a" << "Neu" << "" << "15" << 12 << 0.0 << 15 << "";
        QTest::newRow("abc") << "abc" << "Neu" << "" << "15" << 10021 << 0.0 << 15
                             << "\"abc\" ist keine gültige Kundennummer";
        QTest::newRow("0") << "0" << "Neu" << "" << "15" << 10021 << 0.0 << 15 << "\"0\" ist keine gültige Kundennummer";
        // Has leading digits like "12a", but their value does not fit a 32-bit number, so it is
        // refused like a text without digits.
        QTest::newRow("beyond 32 bits") << "99999999999" << "Neu" << "" << "15" << 10021 << 0.0 << 15
                                        << "\"99999999999\" ist keine gültige Kundennummer";
        // An expected number of 0 stands for "no row added"; the test then stops after the checks
        // that hold for both outcomes.
        QTest::newRow("no name") << "12345" << "" << "" << "15" << 0 << 0.0 << 0
                                 << "Sie haben keinen Namen eingegeben. Speichern nicht möglich!";
        // Blanks alone do not make a name.
        QTest::newRow("blank name") << "" << "   " << "" << "15" << 0 << 0.0 << 0
                                    << "Sie haben keinen Namen eingegeben. Speichern nicht möglich!";
    }
    void newCustomer()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QFETCH(QString, netto);
        QFETCH(QString, zyklus);
        QFETCH(int, kdnr);
        QFETCH(double, stored);
        QFETCH(int, cycle);
        QFETCH(QString, message);
        WindowEnv env;
        // Right 10 opens the dialog and right 11 allows the edit mode the window enters
        // afterwards. newCustomerRefusedAndCancelled shows what happens without each of them.
        env.grant({10, 11});
        // Opened on another customer, so that the later check of the current number proves that
        // the window moved to the new one.
        TFAdr *w = env.open(10002);
        const int customers = env.count("SELECT count(*) FROM Adr");
        QString title, hint;
        // Runs inside the click on `adrins`. A failing QCOMPARE in it leaves this function alone,
        // so title and hint are carried out and compared in the test itself.
        Runner runner([&](QDialog &d) {
            auto &dlg = static_cast<Tfadrins &>(d);
            title = dlg.windowTitle();
            hint = dlg.StatusBar1->currentMessage();
            QCOMPARE(dlg.windowType(), Qt::Tool);
            // The values the dialog starts with. The row "initial text" types the same ones again
            // and so stands for a user who leaves both fields alone.
            QCOMPARE(dlg.kdnr->text(), QStringLiteral("*automatisch*"));
            QCOMPARE(dlg.zyklus->text(), QStringLiteral("15"));
            dlg.kdnr->setText(typed);
            dlg.n->setText(name);
            dlg.v->setText(QStringLiteral("Vorname"));
            dlg.nn->setPlainText(QStringLiteral("z. Hd. Frau Neu"));
            dlg.s->setText(QStringLiteral("Weg 1"));
            dlg.p->setText(QStringLiteral("79100"));
            dlg.o->setText(QStringLiteral("Freiburg"));
            dlg.t->setText(QStringLiteral("0761 1"));
            dlg.te->setText(QStringLiteral("0761 2"));
            dlg.netto->setText(netto);
            dlg.zyklus->setText(zyklus);
            wrfixture::click(d, "Button1");
        });
        w->adrins->click();
        QCOMPARE(title, QStringLiteral("Adresse anlegen"));
        QCOMPARE(hint, QStringLiteral("Bei Firmenkunden Vorname freilassen"));
        // Exactly one message when the row names one, otherwise none.
        QCOMPARE(env.prompter.messages(), message.isEmpty() ? QStringList{} : QStringList{shownWith(env.prompter, message)});
        // A taken number offers only Cancel: OK would read as "use it anyway".
        for (const ScriptedPrompter::Entry &e : env.prompter.shown)
            QCOMPARE(e.cancelOnly, e.text.startsWith(QLatin1String("Die neue KD-Nr ist schon vergeben")));
        QVERIFY(editMode(w) && w->edit1->isChecked()); // also without a name
        QVERIFY(!Data->Adr->Filtered());
        if (!kdnr) {
            QCOMPARE(env.count("SELECT count(*) FROM Adr"), customers);
            return;
        }
        QCOMPARE(env.count("SELECT count(*) FROM Adr"), customers + 1);
        QCOMPARE(w->CurrentKdNr(), kdnr);
        // The row is stored already, and the dataset is open for further input because the window
        // is in edit mode.
        QCOMPARE(Data->Adr->state(), Dataset::State::Edit);
        const QString row = QStringLiteral("SELECT %1 FROM Adr WHERE KDNR = %2");
        // Joined into one text so that one comparison covers all fields. In SQL a NULL makes the
        // whole joined text NULL, so a field left unset fails the test as well. The last but one
        // value, HM, is the session user.
        QCOMPARE(env.scalar(row.arg("NAME1 || '|' || VORNAME || '|' || NAMEN || '|' || STRASSE || '|' || PLZ || '|' || ORT || '|' || "
                                    "TELEFON1 || '|' || TELEFAX || '|' || MA || '|' || design")
                                .arg(kdnr))
                     .toString(),
                 QStringLiteral("Neu|Vorname|z. Hd. Frau Neu|Weg 1|79100|Freiburg|0761 1|0761 2|HM|VQT"));
        QCOMPARE(env.scalar(row.arg("TYP").arg(kdnr)).toInt(), 2);
        QCOMPARE(env.scalar(row.arg("Stdnetto").arg(kdnr)).toDouble(), stored);
        QCOMPARE(env.scalar(row.arg("Stdzyklus").arg(kdnr)).toInt(), cycle);
        // Checked just for being set, since its value depends on the time of the run.
        QVERIFY(!env.scalar(row.arg("ANGELEGT").arg(kdnr)).isNull());
    }

    void newCustomerRefusedAndCancelled()
    {
        WindowEnv env;
        TFAdr *w = env.open(10002);
        // No right has been granted yet: the refusal is the single message and no dialog opens, so
        // no Runner is needed.
        w->adrins->click();
        QCOMPARE(env.prompter.messages(), QStringList{Session::refusalText(10)});
        env.grant({10});
        // The prompter keeps collecting messages; cleared, its list shows what the second click
        // adds.
        env.prompter.clear();
        const int customers = env.count("SELECT count(*) FROM Adr");
        Runner runner([](QDialog &d) { wrfixture::click(d, "Button2"); });
        w->adrins->click();
        QCOMPARE(env.count("SELECT count(*) FROM Adr"), customers);
        // The edit mode is switched as edit1 does, with its rights check.
        QCOMPARE(env.prompter.messages(), QStringList{Session::refusalText(11)});
        QVERIFY(!w->edit1->isChecked());
    }

    // A rate that is no number stores nothing and keeps the dialog open on it, with what was typed.
    void newCustomerRateRefused()
    {
        WindowEnv env;
        env.grant({10, 11});
        TFAdr *w = env.open(10002);
        const int customers = env.count("SELECT count(*) FROM Adr");
        bool stayedOpen = false;
        Runner runner([&](QDialog &d) {
            auto &dlg = static_cast<Tfadrins &>(d);
            dlg.n->setText(QStringLiteral("Neu"));
            // In "1.234,05" the dot groups thousands; in "85.50" it would have to be a decimal
            // sign, and that is refused rather than read as 8550 or 85.5.
            dlg.netto->setText(QStringLiteral("85.50"));
            wrfixture::click(d, "Button1");
            // Has to be read here, between the two clicks: the second one stores the customer and
            // closes the dialog.
            stayedOpen = d.result() != QDialog::Accepted && dlg.n->text() == QLatin1String("Neu");
            // The first click must not have stored anything, not even a customer with a rate of 0.
            QCOMPARE(env.count("SELECT count(*) FROM Adr"), customers);
            dlg.netto->setText(QStringLiteral("85,50"));
            wrfixture::click(d, "Button1");
        });
        w->adrins->click();
        QVERIFY(stayedOpen);
        // One message for two clicks: the corrected rate goes through silently.
        QCOMPARE(env.prompter.messages(),
                 QStringList{QStringLiteral("Std-Satz: '85.50' ist keine gültige Zahl – das Dezimalzeichen ist das Komma (85,50).")});
        QCOMPARE(env.count("SELECT count(*) FROM Adr"), customers + 1);
        QCOMPARE(env.scalar("SELECT Stdnetto FROM Adr WHERE KDNR = 10021").toDouble(), 85.5);
    }

    // --- number change ------------------------------------------------------------------------------------

    void numberChange_data()
    {
        // `message` holds the parts of the expected messages in the order they appear, separated
        // by "|". "own number" thus stands for two messages, the question and then the notice that
        // the number is taken.
        QTest::addColumn<QStringList>("texts"); // typed into the input box; none: cancelled
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("message");   // shown after the input box (and the question)
        // The customer's own number counts as taken, like anyone else's.
        QTest::newRow("own number") << QStringList{"10001"} << true
                                    << "Wollen Sie wirklich die KD-Nr 10001 in 10001 umwandeln?|"
                                       "Die neue KD-Nr ist schon vergeben worden: Eins. Trotzdem ändern?";
        QTest::newRow("taken") << QStringList{"10002"} << true
                               << "Wollen Sie wirklich die KD-Nr 10001 in 10002 umwandeln?|"
                                  "Die neue KD-Nr ist schon vergeben worden: Zwei. Trotzdem ändern?";
        // Texts that are no number are refused before the question, so `confirm` has no effect in
        // these rows.
        QTest::newRow("text") << QStringList{"abc"} << true << "\"abc\" ist keine gültige Kundennummer";
        QTest::newRow("12a") << QStringList{"12a"} << true << "\"12a\" ist keine gültige Kundennummer";
        QTest::newRow("0") << QStringList{"0"} << true << "\"0\" ist keine gültige Kundennummer";
        QTest::newRow("-5") << QStringList{"-5"} << true << "\"-5\" ist keine gültige Kundennummer";
        // One above the largest 32-bit value, 2147483647.
        QTest::newRow("beyond 32 bits") << QStringList{"2147483648"} << true << "\"2147483648\" ist keine gültige Kundennummer";
        // With no text prepared the input box counts as cancelled, and nothing follows it.
        QTest::newRow("cancelled") << QStringList{} << true << "";
        QTest::newRow("not confirmed") << QStringList{"20001"} << false << "Wollen Sie wirklich die KD-Nr 10001 in 20001 umwandeln?";
    }
    void numberChange()
    {
        QFETCH(QStringList, texts);
        QFETCH(bool, confirm);
        QFETCH(QString, message);
        WindowEnv env;
        env.grant({11, 53}); // the menu item shows with right 11
        TFAdr *w = env.open(10001);
        // `texts` feeds the input box and `answers` the question after it. Both must be set before
        // the menu item is triggered, because the call returns when all of its prompts are done.
        env.prompter.texts = texts;
        env.prompter.answers = {confirm ? Answer::Yes : Answer::No};
        w->edit3->trigger();
        // Shown first whatever is typed afterwards, even when the input box is then cancelled.
        QStringList expected{"Diese Funktion darf nur ausgeführt werden, wenn kein weiterer Benutzer in der Datenbank angemeldet ist."};
        // Refusals name the typed text: the start is enough here.
        for (const QString &part : message.split('|', Qt::SkipEmptyParts))
            expected << shownWith(env.prompter, part);
        QCOMPARE(env.prompter.messages(), expected);
        // The notice about a taken number lets the user do nothing but cancel, although its text
        // asks a question.
        for (const ScriptedPrompter::Entry &e : env.prompter.shown)
            QCOMPARE(e.cancelOnly, e.text.startsWith(QLatin1String("Die neue KD-Nr ist schon vergeben")));
        // No row of the table leads to a change: the customer keeps the number and the rows that
        // depend on it stay, even where the question was answered with Yes.
        QCOMPARE(w->CurrentKdNr(), 10001);
        QCOMPARE(env.count("SELECT count(*) FROM U_Adr_Personen WHERE ADR_KDNr = 10001"), 2);
        QCOMPARE(env.count("SELECT count(*) FROM ToDo WHERE ID_Kunde = 10001"), 1);
    }

    // The customer and everything of it moves; the window and every detail show it under the new number.
    void numberChanged()
    {
        WindowEnv env;
        env.grant({11, 53});
        TFAdr *w = env.open(10001);
        w->edit1->click();
        // A pending change of a contact is stored under the old number first and moves with the rest.
        Data->AdrPersonen->First();
        // Left unposted on purpose: the number change has to store it. Lost or stored too late, it
        // would be missing from the check for 'Chefin' under 20001.
        Data->AdrPersonen->Edit();
        Data->AdrPersonen->FieldByName(QStringLiteral("FUNKTION")).SetAsString(QStringLiteral("Chefin"));
        // General hour types carry the customer number 0 and must not move with a customer. The
        // count is taken beforehand because the schema brings some of its own.
        const int general = env.count("SELECT count(*) FROM U_Std_Typen WHERE AdrKdNr = 0");
        // The blanks around the number are ignored, as the question with 20001 shows.
        env.prompter.texts = {QStringLiteral(" 20001 ")};
        env.prompter.answers = {Answer::Yes};
        w->edit3->trigger();
        // The question is the last message, so the change itself reported nothing.
        QCOMPARE(env.prompter.messages().last(), QStringLiteral("Wollen Sie wirklich die KD-Nr 10001 in 20001 umwandeln?"));
        QCOMPARE(w->CurrentKdNr(), 20001);
        QCOMPARE(w->EditKDNR->text(), QStringLiteral("20001"));
        QCOMPARE(shownName(), QStringLiteral("Eins"));
        // Each text ends with the column that holds the customer number; the query adds "= 10001"
        // behind it. A table that gains such a column belongs in this list and in the one of
        // deletedCustomersNumber.
        for (const char *table : {"Projekt WHERE adrKdnr", "U_Adr_Personen WHERE ADR_KDNr", "Std WHERE adrkdnr",
                                  "u_Adr_Verlauf WHERE Adr_Kdnr", "U_Std_Typen WHERE AdrKdNr", "U_Adr_stdaufschlag WHERE adrkdnr",
                                  "U_adr_Stdrabatt WHERE adrkdnr", "U_Adr_Projektstunden WHERE Adrkdnr", "ToDo WHERE ID_Kunde"})
            QVERIFY2(env.count(QStringLiteral("SELECT count(*) FROM %1 = 10001").arg(QLatin1String(table))) == 0, table);
        QCOMPARE(env.count("SELECT count(*) FROM U_Adr_Personen WHERE ADR_KDNr = 20001 AND FUNKTION = 'Chefin'"), 1);
        QCOMPARE(env.count("SELECT count(*) FROM U_Std_Typen WHERE AdrKdNr = 0"), general);
        // The history entry of Zwei shows that the change is limited to the one customer.
        QCOMPARE(env.count("SELECT count(*) FROM u_Adr_Verlauf WHERE Adr_Kdnr = 10002"), 1);
        // The datasets must have been read again under the new number: the seed gives Eins two
        // contacts, two hour types, two history entries and one row each of the rest.
        QCOMPARE(Data->AdrPersonen->RecordCount(), 2);
        QCOMPARE(Data->AdrStunden->RecordCount(), 2);
        QCOMPARE(Data->Verlauf->RecordCount(), 2);
        QCOMPARE(Data->adrstdaufschlag->RecordCount(), 1);
        QCOMPARE(Data->Adrstdrabatt->RecordCount(), 1);
        QCOMPARE(Data->AdrProjektstunden->RecordCount(), 1);
        // Contact 1 has two entries and contact 5 none, so this also tells that the contact edited
        // before is still the current one.
        QCOMPARE(Data->AdrKommunikation->RecordCount(), 2);
    }

    void numberChangeRefused()
    {
        WindowEnv env;
        // Right 11 shows the menu item, right 53 allows the change. The refusal is the single
        // message, so it comes before the warning about other users.
        env.grant({11});
        TFAdr *w = env.open(10001);
        env.prompter.texts = {QStringLiteral("20001")};
        w->edit3->trigger();
        QCOMPARE(env.prompter.messages(), QStringList{Session::refusalText(53)});
        QCOMPARE(env.count("SELECT count(*) FROM Adr WHERE KDNR = 10001"), 1);
    }

    // --- contacts and communication entries --------------------------------------------------------------

    // A contact made in view mode is stored at once and empty; the grid takes input only in edit mode.
    void contactFromViewMode()
    {
        // No right is granted: adding a contact this way needs none.
        WindowEnv env;
        TFAdr *w = env.open(10001);
        QVERIFY(!editMode(w));
        w->Ansprechpartneranlegen1->trigger();
        QCOMPARE(env.count("SELECT count(*) FROM U_Adr_Personen WHERE ADR_KDNr = 10001"), 3);
        // The seeded contacts all have names, so the one row without a name is the new one.
        QCOMPARE(env.count("SELECT count(*) FROM U_Adr_Personen WHERE ADR_KDNr = 10001 AND NAME IS NULL"), 1);
        QVERIFY(w->TabPartner->isReadOnly());
        QVERIFY(env.prompter.messages().isEmpty());
    }

    // A new row takes the focus in its first field, so typing goes there and not into "Suche" (which would jump
    // to another customer).
    void focusInNewRow_data()
    {
        // `command` is the object name of what makes the row, `edit` tells whether the window is
        // put into edit mode first, and `grid` and `column` name the cell that has to end up
        // current.
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("column");
        QTest::newRow("contact, tool button") << "ToolButton4" << true << "TabPartner" << 0;
        QTest::newRow("contact, menu, view mode") << "Ansprechpartneranlegen1" << false << "TabPartner" << 0;
        QTest::newRow("discount tier +") << "DBNavigator7" << true << "DBGrid6" << 0;
        QTest::newRow("surcharge window +") << "DBNavigator6" << true << "DBGrid5" << 0;
        QTest::newRow("contingent +") << "DBNavigator5" << true << "DBGrid4" << 0;
    }
    void focusInNewRow()
    {
        QFETCH(QString, command);
        QFETCH(bool, edit);
        QFETCH(QString, grid);
        QFETCH(int, column);
        WindowEnv env;
        TFAdr *w = env.open(10001);
        // Widgets get the keyboard focus in an active window only, so the focus checks below need
        // this first.
        QVERIFY(QTest::qWaitForWindowActive(w));
        if (edit) {
            env.grant({11});
            w->edit1->click();
            QVERIFY(editMode(w));
        }
        auto *g = w->findChild<DBGrid *>(grid);
        QVERIFY(g);
        // A grid on a page that is not in front cannot take the focus.
        reveal(g);
        // Starts from the search field, the place where the typing would do harm. Without this
        // step the grid might have had the focus all along and the test would prove nothing.
        w->fastfind->setFocus();
        QCOMPARE(QApplication::focusWidget(), w->fastfind);
        // One test serves three kinds of control: a navigator, of which the insert button is
        // pressed, a tool button and a menu action.
        QObject *o = w->findChild<QObject *>(command);
        if (auto *nav = qobject_cast<DBNavigator *>(o))
            nav->button(DBNavigator::Insert)->click();
        else if (auto *b = qobject_cast<QToolButton *>(o))
            b->click();
        else
            qobject_cast<QAction *>(o)->trigger();
        QCOMPARE(QApplication::focusWidget(), g);
        const int row = g->datasetModel()->currentRow();
        QVERIFY(row >= 0);
        QCOMPARE(g->currentIndex(), g->model()->index(row, column));
        // Sent to whatever has the focus, as a real key press would be. If that were the search
        // field, its text would no longer be empty and the window might have moved to another
        // customer.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
        QCOMPARE(w->fastfind->text(), QString());
        QCOMPARE(w->CurrentKdNr(), 10001);
        // In view mode the grid takes no input, so no editor can have opened and the test ends
        // here.
        if (g->isReadOnly())
            return;
        // The typing opened the new row's first cell.
        QWidget *editor = QApplication::focusWidget();
        // Typing into the current cell opens an editor inside the grid, and the focus moves on to
        // it.
        QVERIFY(editor && g->isAncestorOf(editor));
        QCOMPARE(g->currentIndex(), g->model()->index(row, column));
        // Another kind of editor has no such text to compare; for it the focus and the cell are
        // enough.
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            QCOMPARE(line->text(), QStringLiteral("7"));
    }

    void deleteContactKeepsEntries()
    {
        WindowEnv env;
        TFAdr *w = env.open(10001);
        QVERIFY(Data->AdrPersonen->Locate(QStringLiteral("id"), 1));
        w->Ansprechpartnerlschen1->trigger();
        QCOMPARE(env.prompter.messages(), QStringList{Session::refusalText(12)});
        env.grant({12});
        env.prompter.clear();
        // One answer for each of the two attempts below: the first must leave the contact, the
        // second deletes it.
        env.prompter.answers = {Answer::No, Answer::Yes};
        w->Ansprechpartnerlschen1->trigger();
        QCOMPARE(env.count("SELECT count(*) FROM U_Adr_Personen WHERE id = 1"), 1);
        w->Ansprechpartnerlschen1->trigger();
        QCOMPARE(env.prompter.messages(), QStringList(2, "Wollen Sie den Ansprechpartner Alt wirklich löschen?"));
        QCOMPARE(env.count("SELECT count(*) FROM U_Adr_Personen WHERE id = 1"), 0);
        // Both entries remain under the id of the deleted contact.
        QCOMPARE(env.count("SELECT count(*) FROM U_ADR_Personen_Kommunikation WHERE PersonID = 1"), 2);
        QCOMPARE(Data->AdrPersonen->RecordCount(), 1);
    }

    // The mail item only for e-mail entries (type 4), captioned with the address.
    void mailItem_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<bool>("shown");
        QTest::newRow("e-mail") << 3 << true;
        QTest::newRow("phone") << 1 << false;
    }
    void mailItem()
    {
        QFETCH(int, entry);
        QFETCH(bool, shown);
        WindowEnv env;
        TFAdr *w = env.open(10001);
        QVERIFY(Data->AdrPersonen->Locate(QStringLiteral("id"), 1));
        QVERIFY(Data->AdrKommunikation->Locate(QStringLiteral("id"), entry));
        // Called directly in place of a right click; it sets the menu up for the entry located
        // just before.
        w->KommunikationKontextPopup();
        QCOMPARE(w->Emailschreiben1->isVisible(), shown);
        if (!shown)
            return;
        QCOMPARE(w->Emailschreiben1->text(), QStringLiteral("e-mail an: anna@alt.de"));
        // Records what would be opened, so that no mail program starts on the machine running the
        // test.
        RecordingOpener opener;
        setShellOpener(&opener);
        w->Emailschreiben1->trigger();
        // `opener` is a local object, so the pointer to it has to be taken back before the
        // function ends.
        setShellOpener(nullptr);
        QCOMPARE(opener.opened, QStringList{"mailto:anna@alt.de"});
    }

    void newEntry_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Abbruch") << false;
    }
    void newEntry()
    {
        QFETCH(bool, ok);
        WindowEnv env;
        env.grant({11});
        TFAdr *w = env.open(10001);
        w->edit1->click();
        // Contact 5 has no entries yet, so a count of 1 or 0 for it tells whether the dialog
        // stored something.
        QVERIFY(Data->AdrPersonen->Locate(QStringLiteral("id"), 5));
        QString title;
        Runner runner([&](QDialog &d) {
            auto &dlg = static_cast<TFadrkommunikationEdit &>(d);
            title = dlg.windowTitle();
            QCOMPARE(dlg.windowType(), Qt::Tool);
            dlg.editTyp->showPopup(); // reads the list
            dlg.editTyp->hidePopup();
            const int mobile = dlg.editTyp->findText(QStringLiteral("Mobil"));
            QVERIFY(mobile >= 0);
            dlg.editTyp->setCurrentIndex(mobile);
            // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
            // user. The test sends it so that the dialog reacts as if the list had been used.
            emit dlg.editTyp->activated(mobile);
            QTest::keyClicks(dlg.editText, QStringLiteral("0170 5"));
            wrfixture::click(d, ok ? "Button1" : "Button2");
        });
        w->ToolButton1->click();
        QCOMPARE(title, QStringLiteral("Kommunikation zum Ansprechpartner"));
        // Holds for both buttons: after "Abbruch" no half-filled row may stay open in the dataset.
        QCOMPARE(Data->AdrKommunikation->state(), Dataset::State::Browse);
        QCOMPARE(env.count("SELECT count(*) FROM U_ADR_Personen_Kommunikation WHERE PersonID = 5"), ok ? 1 : 0);
        // Two entries come from the seed. The total shows that none went to another contact.
        QCOMPARE(env.count("SELECT count(*) FROM U_ADR_Personen_Kommunikation"), ok ? 3 : 2);
        if (ok) {
            // The choice "Mobil" is stored as its number 3; the dataset shows the word again
            // through `TypText`.
            QCOMPARE(env.scalar("SELECT Typ || ' ' || Text FROM U_ADR_Personen_Kommunikation WHERE PersonID = 5").toString(),
                     QStringLiteral("3 0170 5"));
            QCOMPARE(Data->AdrKommunikation->value(QStringLiteral("TypText")).toString(), QStringLiteral("Mobil"));
        }
        // Deleting asks with type and text, and needs right 12.
        if (ok) {
            // Right 11 was enough to add the entry but does not allow deleting it; the refusal
            // comes instead of the question.
            w->ToolButton2->click();
            QCOMPARE(env.prompter.messages().last(), Session::refusalText(12));
            env.grant({11, 12});
            env.prompter.answers = {Answer::Yes};
            w->ToolButton2->click();
            QCOMPARE(env.prompter.messages().last(), QStringLiteral("Wollen Sie den Datensatz Mobil (0170 5) wirklich löschen?"));
            QCOMPARE(env.count("SELECT count(*) FROM U_ADR_Personen_Kommunikation WHERE PersonID = 5"), 0);
        }
    }

    // An entry belongs to a contact: without one nothing is made.
    void entryNeedsContact()
    {
        WindowEnv env;
        env.grant({11});
        // Customer 10003 has no contacts.
        TFAdr *w = env.open(10003);
        w->edit1->click();
        // Reports a dialog that should not open as a failure.
        Runner runner([](QDialog &) { QFAIL("no dialog expected"); });
        w->ToolButton1->click();
        QCOMPARE(env.prompter.messages(), QStringList{"Bitte legen Sie zuerst einen Ansprechpartner an."});
        QCOMPARE(env.count("SELECT count(*) FROM U_ADR_Personen_Kommunikation"), 2);
        QCOMPARE(Data->AdrKommunikation->state(), Dataset::State::Browse);
    }

    // The refresh buttons and a click on the free area of the contact tool bar read rows stored elsewhere.
    void refresh()
    {
        WindowEnv env;
        env.grant({11});
        TFAdr *w = env.open(10001);
        w->edit1->click();
        QVERIFY(env.prompter.messages().isEmpty());
        // Written past the datasets, as another program would do it.
        QVERIFY(Db::exec(env.db(), "INSERT INTO U_Adr_Personen (ADR_KDNr, NAME) VALUES (10001, 'Neu')"));
        // Still the old count: the dataset does not notice the new row by itself. This makes the 3
        // after the click proof of a refresh.
        QCOMPARE(Data->AdrPersonen->RecordCount(), 2);
        // Three pixels from the right edge, behind the last button, so the bar itself receives the
        // click.
        QTest::mouseClick(w->APtoolbar, Qt::LeftButton, {}, QPoint(w->APtoolbar->width() - 3, w->APtoolbar->height() / 2));
        QCOMPARE(Data->AdrPersonen->RecordCount(), 3);
        QVERIFY(Db::exec(env.db(), "INSERT INTO U_Adr_Personen (ADR_KDNr, NAME) VALUES (10001, 'Noch')"));
        w->ToolButton15->click();
        QCOMPARE(Data->AdrPersonen->RecordCount(), 4);
        // The entries listed are those of the current contact, so contact 1 has to be current
        // before its new entry is looked for. Two seeded entries and this one make 3.
        QVERIFY(Data->AdrPersonen->Locate(QStringLiteral("id"), 1));
        QVERIFY(Db::exec(env.db(), "INSERT INTO U_ADR_Personen_Kommunikation (PersonID, Typ, Text) VALUES (1, 2, 'Fax')"));
        w->ToolButton19->click();
        QCOMPARE(Data->AdrKommunikation->RecordCount(), 3);
    }

    // --- pages behind "Adresse" ------------------------------------------------------------------------------

    // A page's details are read once the page is shown, not when the window opens or moves to another customer;
    // shown, the page lists the shown customer's rows and follows it to the next.
    void pageReadWhenShown_data()
    {
        // `table` is searched for in the statements sent to the database; the two counts are the
        // rows seeded for customers 10001 and 10002.
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("rowsEins");
        QTest::addColumn<int>("rowsZwei");
        QTest::newRow("hour types") << "DBGrid2" << "u_std_typen" << 2 << 0;
        QTest::newRow("contingents") << "DBGrid4" << "u_adr_projektstunden" << 1 << 0;
        QTest::newRow("surcharge windows") << "DBGrid5" << "u_adr_stdaufschlag" << 1 << 0;
        QTest::newRow("discount tiers") << "DBGrid6" << "u_adr_stdrabatt" << 1 << 0;
        QTest::newRow("history") << "DBGrid3" << "u_adr_verlauf" << 2 << 1;
    }
    void pageReadWhenShown()
    {
        QFETCH(QString, grid);
        QFETCH(QString, table);
        QFETCH(int, rowsEins);
        QFETCH(int, rowsZwei);
        WindowEnv env;
        int reads = 0;
        // Matches a SELECT on the table with a condition, with or without a quoting character
        // around the name and in any case: both FROM u_std_typen WHERE and FROM "U_Std_Typen"
        // WHERE count.
        const QRegularExpression read(QStringLiteral("FROM \\W?%1\\W? WHERE").arg(table), QRegularExpression::CaseInsensitiveOption);
        // Set before the window opens, so that reads made while opening are counted too. A match
        // adds 1, anything else 0.
        Db::setStatementObserver([&](const QString &sql, const QVariantList &, qint64) { reads += read.match(sql).hasMatch(); });
        TFAdr *w = env.open(10001);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // Moves to another customer and back while the page is still hidden; neither move may read
        // its table.
        QVERIFY(Data->Adr->Locate(QStringLiteral("KDNR"), 10002));
        QVERIFY(Data->Adr->Locate(QStringLiteral("KDNR"), 10001));
        const int unshown = reads;
        auto *g = w->findChild<DBGrid *>(grid);
        reveal(g);
        const int shown = reads;
        const int listedEins = g->model()->rowCount();
        QVERIFY(Data->Adr->Locate(QStringLiteral("KDNR"), 10002));
        const int listedZwei = g->model()->rowCount();
        // Taken off before the first comparison. A failing QCOMPARE returns at once and would
        // leave an observer that refers to local variables which no longer exist.
        Db::setStatementObserver({});
        QCOMPARE(unshown, 0);
        QVERIFY(shown > 0);
        QVERIFY(g->isVisible());
        QCOMPARE(listedEins, rowsEins);
        QCOMPARE(listedZwei, rowsZwei);
    }

    // --- history and note files ---------------------------------------------------------------------------

    // The input group follows the edit mode; "heute" sets today's date without a time.
    void historyInput()
    {
        WindowEnv env;
        env.grant({11});
        TFAdr *w = env.open(10001);
        QVERIFY(!w->Eingabe1->isEnabled());
        w->edit1->click();
        QVERIFY(w->Eingabe1->isEnabled() && w->Button1->isEnabled());
        // Entry 7 is dated 2 May 2024, so the new date is certain to come from the button.
        QVERIFY(Data->Verlauf->Locate(QStringLiteral("id"), 7));
        w->SpeedButton4->click();
        QCOMPARE(Data->Verlauf->state(), Dataset::State::Edit);
        Data->Verlauf->Post();
        // The button opened the entry for editing and left storing it to Post(). The time part is
        // midnight.
        QCOMPARE(env.scalar("SELECT Datum FROM u_Adr_Verlauf WHERE id = 7").toString(), QStringLiteral("2024-05-17 00:00:00"));
        w->edit1->click();
        QVERIFY(!w->Eingabe1->isEnabled());
    }

    // "Weitere Notizen": a pending entry is stored first; the first call creates the note file (and the folder
    // "notiz"), empty when nothing was typed; umlauts and the euro sign are kept as Windows-1252 with CR LF.
    void notes()
    {
        WindowEnv env;
        env.grant({11});
        TFAdr *w = env.open(10001);
        w->edit1->click();
        const QString folder = ProgramFolder + QStringLiteral("notiz");
        // The test folder comes with "notiz"; it is removed so that the first call has to make it.
        QVERIFY(QDir(folder).removeRecursively());
        // The note file is named after the entry's id: entry 8 has the file "n8".
        QVERIFY(Data->Verlauf->Locate(QStringLiteral("id"), 8));
        Data->Verlauf->Edit();
        Data->Verlauf->FieldByName(QStringLiteral("Text")).SetAsString(QStringLiteral("Rückruf morgen"));
        QString title, shown;
        {
            // The block ends the Runner's life before the next one, with another script, is made.
            Runner runner([&](QDialog &d) {
                title = d.windowTitle();
                shown = static_cast<TFTextshow &>(d).Memo1->toPlainText();
                static_cast<TFTextshow &>(d).Beenden1->trigger();
            });
            w->Button1->click();
        }
        // The edit begun above was never posted by the test, so finding it here proves that the
        // button stored it.
        QCOMPARE(env.scalar("SELECT Text FROM u_Adr_Verlauf WHERE id = 8").toString(), QStringLiteral("Rückruf morgen"));
        QCOMPARE(title, QStringLiteral("Notiz vom: 06.05.2024, Eins"));
        QCOMPARE(shown, QString());
        // Empty, not "<fehlt>": the file was created.
        QCOMPARE(fileBytes(folder + QStringLiteral("/n8")), QByteArray());

        {
            Runner runner([](QDialog &d) {
                static_cast<TFTextshow &>(d).Memo1->setPlainText(QStringLiteral("Grüße\nPreis 5 €"));
                static_cast<TFTextshow &>(d).Beenden1->trigger();
            });
            w->Button1->click();
        }
        // In Windows-1252 ü is FC, ß is DF and the euro sign is 80, one byte each. A line break is
        // added at the end. The literal is split behind DF because the following "e" would
        // otherwise be read as part of the hex number.
        QCOMPARE(fileBytes(folder + QStringLiteral("/n8")), QByteArray("Gr\xFC\xDF" "e\r\nPreis 5 \x80\r\n"));
        {
            Runner runner([&](QDialog &d) {
                // Read back, the text has plain line feeds and no line break at the end, so an
                // unchanged text can be recognised as such on closing.
                shown = static_cast<TFTextshow &>(d).Memo1->toPlainText();
                // Another program saves the note meanwhile: closing unchanged keeps its text.
                writeBytes(folder + QStringLiteral("/n8"), "von nebenan\r\n");
                static_cast<TFTextshow &>(d).Beenden1->trigger();
            });
            w->Button1->click();
        }
        QCOMPARE(shown, QStringLiteral("Grüße\nPreis 5 €"));
        // Closing without a change writes nothing; otherwise the older text would have replaced
        // what was saved in between.
        QCOMPARE(fileBytes(folder + QStringLiteral("/n8")), QByteArray("von nebenan\r\n"));
        QVERIFY(env.prompter.messages().isEmpty());
    }

    // A note that cannot be saved says why; No keeps the window with its text, Yes closes it.
    void noteNotSaved()
    {
        WindowEnv env;
        env.grant({11});
        TFAdr *w = env.open(10001);
        w->edit1->click();
        QVERIFY(QDir(ProgramFolder + QStringLiteral("notiz")).removeRecursively());
        // A plain file takes the place of the folder, so neither the folder nor a note in it can
        // be made.
        writeBytes(ProgramFolder + QStringLiteral("notiz"), "kein Ordner"); // the folder cannot be made
        QVERIFY(Data->Verlauf->Locate(QStringLiteral("id"), 7));
        bool keptAfterNo = false;
        QString kept;
        // No goes to the first attempt to close, Yes to the last one.
        env.prompter.answers = {Answer::No, Answer::Yes};
        Runner runner([&](QDialog &d) {
            auto &t = static_cast<TFTextshow &>(d);
            t.Memo1->setPlainText(QStringLiteral("wichtig"));
            t.Beenden1->trigger();
            // Read between the attempts, because the last one closes the window.
            keptAfterNo = t.isVisible();
            kept = t.Memo1->toPlainText();
            // Saving without closing shows a message too, the second of the three expected.
            t.Speichern1->trigger();
            t.Beenden1->trigger();
        });
        w->Button1->click();
        QVERIFY(keptAfterNo);
        QCOMPARE(kept, QStringLiteral("wichtig"));
        const QStringList m = env.prompter.messages();
        QCOMPARE(m.size(), 3);
        // The message on closing gives the reason, here the folder, and then the question whether
        // to close anyway.
        QVERIFY2(m[0].startsWith(QStringLiteral("Der Text konnte nicht gespeichert werden.")) && m[0].contains(QStringLiteral("Ordner"))
                     && m[0].contains(QStringLiteral("Trotzdem schließen?")),
                 qPrintable(m[0]));
        QVERIFY2(m[1].startsWith(QStringLiteral("Der Text konnte nicht gespeichert werden.")), qPrintable(m[1]));
        QCOMPARE(m[2], m[0]);
    }

    // "..." edits the note types in their file.
    void noteTypes()
    {
        WindowEnv env;
        env.grant({11});
        TFAdr *w = env.open(10001);
        w->edit1->click();
        QString title, shown;
        Runner runner([&](QDialog &d) {
            auto &t = static_cast<TFTextshow &>(d);
            title = t.windowTitle();
            shown = t.Memo1->toPlainText();
            // Changes the copy of the file in the test folder; the one in the source tree is not
            // touched.
            t.Memo1->setPlainText(shown + QStringLiteral("\nÜbergabe"));
            t.Beenden1->trigger();
        });
        w->SpeedButton6->click();
        QCOMPARE(title, QStringLiteral("Notiztypen bearbeiten"));
        QVERIFY(shown.startsWith(QStringLiteral("Telefonat\nBesuch\n")));
        // The new type is the last line, in Windows-1252 (Ü is DC) and with CR LF. The literal is
        // split because "be" would continue the hex number.
        QVERIFY(fileBytes(TxtFolder + QStringLiteral("notiztyp.txt")).endsWith("Sonstiges\r\n\xDC" "bergabe\r\n"));
    }

    // --- a deleted customer's number ---------------------------------------------------------------------

    // Eins is deleted; its projects, work records, history, hour types, surcharge windows, discount tier,
    // contingent and to-do item stay under 10001. Neither a typed number nor a number change takes 10001:
    // the customer would own those rows and be billed for their hours.
    void deletedCustomersNumber_data()
    {
        QTest::addColumn<bool>("pg");
        QTest::addColumn<bool>("typed"); // the new-customer dialog, else the number change of Zwei
        QTest::newRow("SQLite, typed") << false << true;
        QTest::newRow("SQLite, changed") << false << false;
        QTest::newRow("PostgreSQL, typed") << true << true;
        QTest::newRow("PostgreSQL, changed") << true << false;
    }
    void deletedCustomersNumber()
    {
        QFETCH(bool, pg);
        QFETCH(bool, typed);
        const Dialect dialect = pg ? Dialect::PostgreSQL : Dialect::SQLite;
        // Has to come before the environment is made, which for PostgreSQL needs the server.
        LBTEST_NEED_SERVER(dialect);
        wrfixture::CustomerWindowEnv env(seed, dialect);
        env.grant({10, 11, 53});
        // Done on the database before the window opens, so the window knows nothing of the deleted
        // customer.
        DeleteCustomerAndContacts(env.db(), 10001);
        // One count per table in the order of the list, so that the state before and after can be
        // compared as a single text.
        const auto left = [&] {
            QStringList out;
            for (const char *table : {"Projekt WHERE adrKdnr", "U_Adr_Personen WHERE ADR_KDNr", "Std WHERE adrkdnr",
                                      "u_Adr_Verlauf WHERE Adr_Kdnr", "U_Std_Typen WHERE AdrKdNr", "U_Adr_stdaufschlag WHERE adrkdnr",
                                      "U_adr_Stdrabatt WHERE adrkdnr", "U_Adr_Projektstunden WHERE Adrkdnr", "ToDo WHERE ID_Kunde"})
                out << QString::number(env.count(QStringLiteral("SELECT count(*) FROM %1 = 10001").arg(QLatin1String(table))));
            return out.join(' ');
        };
        // The second count is 0 because the contacts are deleted with the customer. The other
        // eight match the numbers in the refusal below, which leaves the contacts out.
        QCOMPARE(left(), QStringLiteral("1 0 1 2 2 1 1 1 1"));
        TFAdr *w = env.open(10002);
        const QString refusal = QStringLiteral("Die KD-Nr 10001 ist nicht frei: unter ihr stehen noch 1 Projekt, 1 Leistungsbogen, "
                                               "2 Verlaufseinträge, 2 Stundentypen, 1 Aufschlagszeitraum, 1 Rabattstufe, "
                                               "1 Stundenkontingent, 1 ToDo-Eintrag eines gelöschten Kunden.\n");
        if (typed) {
            Runner runner([](QDialog &d) {
                auto &dlg = static_cast<Tfadrins &>(d);
                dlg.n->setText(QStringLiteral("Neu"));
                dlg.kdnr->setText(QStringLiteral("10001"));
                wrfixture::click(d, "Button1");
            });
            w->adrins->click();
            // As with a taken number, the new customer is stored all the same, under the next
            // automatic number.
            QCOMPARE(env.prompter.messages(), QStringList{refusal + QStringLiteral("Der Kunde behält die Nummer 10021.")});
            QCOMPARE(env.scalar("SELECT NAME1 FROM Adr WHERE KDNR = 10021").toString(), QStringLiteral("Neu"));
            QCOMPARE(w->CurrentKdNr(), 10021);
        } else {
            env.prompter.texts = {QStringLiteral("10001")};
            env.prompter.answers = {Answer::Yes};
            w->edit3->trigger();
            // The refusal comes after the question was answered with Yes. Zwei keeps the number
            // 10002 and its own history entry.
            QCOMPARE(env.prompter.messages().last(), refusal + QStringLiteral("Die KD-Nr 10002 bleibt."));
            QCOMPARE(w->CurrentKdNr(), 10002);
            QCOMPARE(env.count("SELECT count(*) FROM u_Adr_Verlauf WHERE Adr_Kdnr = 10002"), 1);
        }
        QCOMPARE(env.count("SELECT count(*) FROM Adr WHERE KDNR = 10001"), 0);
        // Not one of the rows left behind was moved or deleted by the attempt.
        QCOMPARE(left(), QStringLiteral("1 0 1 2 2 1 1 1 1"));
    }

    // --- two programs --------------------------------------------------------------------------------------

    void sameTypedNumberAtOnce_data()
    {
        QTest::addColumn<bool>("pg");
        QTest::newRow("SQLite") << false;
        QTest::newRow("PostgreSQL") << true;
    }
    void sameTypedNumberAtOnce()
    {
        QFETCH(bool, pg);
        const Dialect dialect = pg ? Dialect::PostgreSQL : Dialect::SQLite;
        LBTEST_NEED_SERVER(dialect);
        // The parent needs the database alone, without a data module or a window; the children
        // connect for themselves.
        lbtest::TestFolder tf(true, dialect);
        QVERIFY2(tf.ok(), qPrintable(tf.error()));
        {
            // In a block of its own, so that the handle is gone before the connection is removed.
            QSqlDatabase db = tf.openWork(QStringLiteral("seed"));
            QVERIFY(Db::exec(db, "INSERT INTO Adr (KDNR, NAME1) VALUES (10001, 'Eins')"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("seed"));
        // Does not exist yet. Its appearance is the start signal that both children poll for once
        // a millisecond.
        const QString go = tf.file(QStringLiteral("los"));
        QList<QProcess *> procs;
        for (const char *name : {"Erster", "Zweiter"}) {
            auto *p = new QProcess(this);
            // The order of the arguments is that of runChild(). With the program's name they make
            // the six that main() looks for.
            p->start(QCoreApplication::applicationFilePath(), {"--child", tf.path(), tf.workDb(), QLatin1String(name), go});
            procs << p;
        }
        // Both children must be ready before the signal is given; otherwise the first could be
        // finished before the second has connected. A child that fails early shows its error text
        // here.
        for (QProcess *p : procs) {
            while (!p->canReadLine())
                QVERIFY2(p->waitForReadyRead(60000), qPrintable(QString::fromLocal8Bit(p->readAllStandardError())));
            QCOMPARE(p->readLine().trimmed(), QByteArray("ready"));
        }
        // An empty file is enough, as the children ask just whether it exists.
        writeBytes(go, "");
        QStringList outputs;
        for (QProcess *p : procs) {
            QVERIFY(p->waitForFinished(60000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
            // Collected in the order of the start, so index 0 is "Erster" and index 1 "Zweiter".
            outputs << QString::fromUtf8(p->readAllStandardOutput()).trimmed();
        }
        QSqlDatabase db = tf.openWork(QStringLiteral("check"));
        const QString winner = Db::scalar(db, "SELECT NAME1 FROM Adr WHERE KDNR = 12345").toString();
        // Which of the two gets the number is open; the test accepts either and derives the rest
        // from it.
        QVERIFY(winner == QLatin1String("Erster") || winner == QLatin1String("Zweiter"));
        const QString loser = winner == QLatin1String("Erster") ? QStringLiteral("Zweiter") : QStringLiteral("Erster");
        // 10002 follows the seeded 10001, 10003 follows a 10002 the other program held for a
        // moment, and 12346 follows a 12345 that was already taken.
        const int loserNr = Db::scalar(db, "SELECT KDNR FROM Adr WHERE NAME1 = ?", {loser}).toInt();
        // Its automatic number: drawn before or after the other took 12345.
        QVERIFY2(loserNr == 10002 || loserNr == 10003 || loserNr == 12346, qPrintable(QString::number(loserNr)));
        // The seeded customer and both new ones: the loser's customer is kept, not dropped.
        QCOMPARE(Db::scalar(db, "SELECT count(*) FROM Adr").toInt(), 3);
        const QString &loserOut = outputs[winner == QLatin1String("Erster") ? 1 : 0];
        const QString &winnerOut = outputs[winner == QLatin1String("Erster") ? 0 : 1];
        QCOMPARE(winnerOut, QStringLiteral("kdnr=12345"));
        // The loser is told by name who has the number, just as if it had been taken long before.
        QCOMPARE(loserOut, QStringLiteral("kdnr=%1\nmessage=Die neue KD-Nr ist schon vergeben worden: %2").arg(loserNr).arg(winner));
        // Lets go of the handle, without which removeDatabase() would find the connection in use.
        db = {};
        QSqlDatabase::removeDatabase(QStringLiteral("check"));
    }

private:
    // Reads the current row of the customer dataset, so it also shows whether that row is still
    // the expected customer.
    static QString shownName() { return Data->Adr->value(QStringLiteral("NAME1")).toString(); }
};

// The test program doubles as the child of sameTypedNumberAtOnce: called with "--child" and four
// more arguments it runs the child's part and leaves out the tests. The application object comes
// first because the child opens a dialog too.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc == 6 && qstrcmp(argv[1], "--child") == 0)
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]),
                        QString::fromLocal8Bit(argv[5]));
    TstAdrdetails t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_adrdetails.moc"
