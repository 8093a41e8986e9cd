// The customer window: set-up by rights and stored settings, edit mode, search and letter tabs, closing with its
// questions, deleting a customer, the command "Standard" and the hour types of a customer.
#include "core/app/WindowRegistry.h"
#include "core/controls/DbGrid.h"
#include "core/controls/DbRadioGroup.h"
#include "core/controls/PageTabWidget.h"
#include "core/controls/Shell.h"
#include "core/controls/TabStrip.h"
#include "core/data/IniFile.h"
#include "core/data/Ptools.h"
#include "core/data/SData.h"
#include "customers/Adraufschlaege.h"
#include "customers/Adressliste.h"
#include "customers/Adrwindow.h"
#include "support/CustomerWindowEnv.h"
#include "support/EngineTest.h"

#include <QAction>
#include <QFile>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmapCache>
#include <QPushButton>
#include <QTabBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QToolButton>
#include <QtTest>

using namespace lb;

namespace {

// Customers of the fixture by name: Drei 10003, Eins 10001, Fuenf 10005, Zwanzig 10020, Zwei 10002 (Vier 10004 is
// deactivated). 10001 has a contact with a communication entry and two hour types of its own: 60 "Eigen", used by a
// work record, and 61 "Frei". 10002 has three surcharge windows; 10020 three contacts, a project, work records, a
// history entry, a discount tier and a to-do item.
void seed(QSqlDatabase db)
{
    // Each QVERIFY leaves only this function. A statement that fails marks the test as failed and
    // skips the rest of the seed, but the caller goes on.
    wrfixture::seedStaffAndProject(db);
    // The ids are fixed because other rows and tests name them: contact 1 belongs to 10001,
    // contacts 2 to 4 to 10020.
    QVERIFY(Db::exec(db, "INSERT INTO U_Adr_Personen (id, ADR_KDNr, NAME, VORNAME) VALUES (1, 10001, 'Alt', 'Anna'), "
                         "(2, 10020, 'Berg', 'Eva'), (3, 10020, 'Tal', 'Udo'), (4, 10020, 'See', 'Ina')"));
    // Entry 1 is the one edited in closing(). Entry 2 hangs on a contact of 10020 and has to
    // outlive that contact in deleteCustomer().
    QVERIFY(Db::exec(db, "INSERT INTO U_ADR_Personen_Kommunikation (id, PersonID, Typ, Text) VALUES (1, 1, 1, 'alt'), (2, 2, 4, 'eva@berg.de')"));
    QVERIFY(Db::exec(db, "INSERT INTO U_Std_Typen (id, Bezeichnung, AdrKdNr) VALUES (60, 'Eigen', 10001), (61, 'Frei', 10001)"));
    // Record 2001 is the single use that keeps hour type 60 from being deleted. The other two
    // belong to 10020 and are counted again after that customer is gone.
    QVERIFY(Db::exec(db, "INSERT INTO Std (Nr, adrkdnr, ProjektID, Mitarbeiter, Typ) VALUES (2001, 10001, 0, 1, 60), "
                         "(2002, 10020, 30, 1, 2), (2003, 10020, 0, 1, 2)"));
    // Stored out of weekday order, with Sunday first, so standard() can tell by the first row that
    // the old windows still precede the new ones.
    QVERIFY(Db::exec(db, "INSERT INTO U_Adr_stdaufschlag (adrkdnr, Tag, von, bis, Faktor) VALUES "
                         "(10002, 1, '1899-12-30 00:00:00', '1899-12-30 23:59:00', 2), "
                         "(10002, 7, '1899-12-30 00:00:00', '1899-12-30 23:59:00', 1.5), "
                         "(10002, 2, '1899-12-30 08:00:00', '1899-12-30 17:00:00', 1)"));
    QVERIFY(Db::exec(db, "INSERT INTO u_Adr_Verlauf (Adr_Kdnr, Datum, Typ, Text) VALUES (10020, '2024-05-02 00:00:00', 'Besuch', 'Termin')"));
    QVERIFY(Db::exec(db, "INSERT INTO U_adr_Stdrabatt (adrkdnr, von, bis, Faktor) VALUES (10020, 0, 100, 0.9)"));
    QVERIFY(Db::exec(db, "INSERT INTO ToDo (Nr, ID_Kunde, ID_Projekt, Titel, Aktiv) VALUES ('TD240501-001', 10020, 30, 'Drucker', 1)"));
    // Only this customer and 10005 get a town. Sorted by town, the three others shown come first,
    // then Aachen, then Zell.
    QVERIFY(Db::exec(db, "UPDATE Adr SET ORT = 'Zell', EMAIL = 'info@eins.de', WWW = 'www.eins.de', MA = 'HM' WHERE KDNR = 10001"));
    QVERIFY(Db::exec(db, "UPDATE Adr SET ORT = 'Aachen' WHERE KDNR = 10005"));
}

using wrfixture::RecordingOpener;

// The customer window's environment with the rows of seed() already in the database, plus what a
// test adds.
struct WindowEnv : wrfixture::CustomerWindowEnv {
    // "more" is captured by value, so the inner function stays valid wherever the base class keeps
    // it. It runs after seed() and may build on its rows. An empty function is skipped, since
    // calling one throws.
    explicit WindowEnv(const std::function<void(QSqlDatabase)> &more = {})
        : CustomerWindowEnv([more](QSqlDatabase db) {
              seed(db);
              if (more)
                  more(db);
          })
    {
    }
};

// Carries out pending deleteLater() calls. Without it a closed window would still exist when a
// test checks its QPointer.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The widget's own switch, not the effective state: isEnabled() is also false when only a parent
// is disabled, which would hide what the edit mode itself did to a nested control.
bool ownEnabled(const QWidget *w)
{
    return !w->testAttribute(Qt::WA_ForceDisabled);
}

// "view", "edit" or "mixed": the state of the eleven controls that make the edit mode.
QString mode(const TFAdr *w)
{
    // Each entry is true in edit mode. Lansicht works the other way round from the toolbars, so
    // its hidden state is taken without negation. isHidden() gives a widget's own setting, even on
    // a page that is not in front.
    const bool edit[] = {ownEnabled(w->SAdrTop),  ownEnabled(w->Box_Kunden),  !w->TabPartner->isReadOnly(),
                         ownEnabled(w->TabKomm),  !w->APtoolbar->isHidden(), !w->KoToolbar->isHidden(),
                         ownEnabled(w->Abrechnung1), ownEnabled(w->Abrechnung2), w->Lansicht->isHidden(),
                         ownEnabled(w->Design),   ownEnabled(w->Wartung)};
    // The number compared below has to match the length of the array. With another entry and the
    // old 11, a full edit mode would be reported as "mixed".
    const int on = int(std::count(std::begin(edit), std::end(edit), true));
    return on == 0 ? QStringLiteral("view") : on == 11 ? QStringLiteral("edit") : QStringLiteral("mixed");
}

// Reads the dataset's current record and no control, so tests that care about the display compare
// the controls separately.
QString shownName()
{
    return Data->Adr->value(QStringLiteral("NAME1")).toString();
}

// Takes the text from the session, so the tests check which right was missing without repeating
// the wording.
QString refusal(int right)
{
    return Session::refusalText(right);
}

} // namespace

class TstAdrwindow : public QObject {
    Q_OBJECT
private slots:
    // Done once for the whole class, and before any window is opened by its registered name, as
    // closingStoresPlace() does.
    void initTestCase() { RegisterCustomerWindows(); }

    void setUpByRights_data();
    void setUpByRights();
    void lastCustomer_data();
    void lastCustomer();
    void editModeButtonAndTab();
    void editModeRefused();
    void pricesNeedRight11();
    void closing_data();
    void closing();
    void closingStoresPlace();
    void letterTabs_data();
    void letterTabs();
    void letterStripLooks();
    void pagesPlacedAsQtPlacesThem_data();
    void pagesPlacedAsQtPlacesThem();
    void searchSortFilter();
    void deleteCustomer();
    void deleteCustomerRefused();
    void standard_data();
    void standard();
    void standardBadInput_data();
    void standardBadInput();
    void hourTypes();
    void customerHourTypeEntry();
    void mailWebAndEmployee();
    void activationRereads();
};

// --- set-up ---------------------------------------------------------------------------------------------------

void TstAdrwindow::setUpByRights_data()
{
    QTest::addColumn<QList<int>>("rights");
    QTest::addColumn<bool>("noteTypes"); // "notiztyp.txt" present
    // Visible: NeueAdresse1, adrdel, Adresselschen1, edit1, edit2, Filtersetzen1, edit3; then the price list editable.
    QTest::addColumn<QString>("visible");
    // Every set of rights is tried with and without the file, because a missing file must not cut
    // the set-up short before the rights are applied.
    for (bool file : {true, false}) {
        const char *suffix = file ? "" : ", notiztyp.txt missing";
        // The second digit is adrdel: the delete button is visible even without rights, while the
        // menu item for the same command, third digit, needs right 12.
        QTest::addRow("none%s", suffix) << QList<int>{} << file << "0100000 0";
        QTest::addRow("10%s", suffix) << QList<int>{10} << file << "1100000 0";
        // Right 11 shows the three edit controls and the filter command, and it alone makes the
        // price list editable.
        QTest::addRow("11%s", suffix) << QList<int>{11} << file << "0101111 1";
        QTest::addRow("12%s", suffix) << QList<int>{12} << file << "0110000 0";
        QTest::addRow("10, 11, 12%s", suffix) << QList<int>{10, 11, 12} << file << "1111111 1";
    }
}

void TstAdrwindow::setUpByRights()
{
    QFETCH(QList<int>, rights);
    QFETCH(bool, noteTypes);
    QFETCH(QString, visible);
    WindowEnv env;
    // Granted before opening, because the window decides during set-up what it shows.
    env.grant(rights);
    if (!noteTypes)
        QVERIFY(QFile::remove(TxtFolder + QStringLiteral("notiztyp.txt")));
    TFAdr *w = env.open(10005);
    // Set-up goes on without the note types: the customer is located and the rights applied.
    QCOMPARE(w->CurrentKdNr(), 10005);
    // isVisibleTo(w) asks whether the button would show with its window, so the answer does not
    // depend on the window being on screen. For a menu action isVisible() is already its own
    // setting.
    const QString shown = QStringLiteral("%1%2%3%4%5%6%7 %8")
                              .arg(int(w->NeueAdresse1->isVisible()))
                              .arg(int(w->adrdel->isVisibleTo(w)))
                              .arg(int(w->Adresselschen1->isVisible()))
                              .arg(int(w->edit1->isVisibleTo(w)))
                              .arg(int(w->edit2->isVisible()))
                              .arg(int(w->Filtersetzen1->isVisible()))
                              .arg(int(w->edit3->isVisible()))
                              .arg(int(!w->DBGrid7->isReadOnly()));
    QCOMPARE(shown, visible);
    // The new-customer button shows whatever the rights: the command checks them when used.
    QVERIFY(w->adrins->isVisibleTo(w) && w->adrins->isEnabled());
    QCOMPARE(mode(w), QStringLiteral("view"));
    if (noteTypes) {
        QCOMPARE(env.prompter.messages(), QStringList{});
        QCOMPARE(w->Vtypbox->count(), 7);
        QCOMPARE(w->Vtypbox->itemText(0), QStringLiteral("Angebot")); // sorted
    } else {
        // The missing file costs exactly one warning and leaves the box of note types empty.
        QCOMPARE(env.prompter.shown.size(), 1);
        QCOMPARE(env.prompter.shown[0].kind, MsgKind::Warning);
        QVERIFY(env.prompter.last().contains(QStringLiteral("notiztyp.txt")));
        QCOMPARE(w->Vtypbox->count(), 0);
    }
    QCOMPARE(w->Design->items(), TFAdr::DefaultDesigns()); // no design.txt in the folder
}

void TstAdrwindow::lastCustomer_data()
{
    // A null string means that nothing is written, which differs from writing an empty one.
    QTest::addColumn<QString>("stored"); // null: no value
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("after");  // the value once set up
    QTest::newRow("first start") << QString() << "Drei" << "0";
    // Text that is no number is replaced by 0, and the window starts on the first customer by
    // name.
    QTest::newRow("not a number") << "zwei" << "Drei" << "0";
    QTest::newRow("known") << "10020" << "Zwanzig" << "10020";
    // The filter hides this customer, so the first one by name is shown. The stored number stays:
    // only closing the window writes a new place.
    QTest::newRow("deactivated") << "10004" << "Drei" << "10004";
    QTest::newRow("unknown") << "99999" << "Drei" << "99999";
}

void TstAdrwindow::lastCustomer()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, after);
    WindowEnv env;
    Registry reg{QLatin1String(ProgramRegistryKey)};
    if (!stored.isNull())
        reg.WriteString(QStringLiteral("Lastadrkdnr"), stored);
    // With a design list beside the program it replaces the built-in designs.
    QFile designs(ProgramFolder + QStringLiteral("design.txt"));
    QVERIFY(designs.open(QIODevice::WriteOnly));
    // Written and closed before the window opens, because set-up reads the list.
    designs.write("Kolma\r\nVQT\r\n");
    designs.close();
    // Opened without a number, so the stored setting alone decides which customer is located.
    TFAdr *w = env.open();
    QCOMPARE(shownName(), shown);
    QCOMPARE(w->sName->text(), shown);
    // Read while the window is still open, so this is the value set-up left behind and not the one
    // closing stores.
    QCOMPARE(reg.ReadString(QStringLiteral("Lastadrkdnr")), after);
    QCOMPARE(w->Design->items(), (QStringList{"Kolma", "VQT"}));
}

// --- edit mode ------------------------------------------------------------------------------------------------

void TstAdrwindow::editModeButtonAndTab()
{
    WindowEnv env;
    env.grant({11});
    TFAdr *w = env.open(10001);
    QCOMPARE(mode(w), QStringLiteral("view"));
    QCOMPARE(w->TabControl1->currentIndex(), 0);
    // The button inverts the mode and keeps its look.
    w->edit1->click();
    // Button look and mode are not tied together: here the mode is "edit" while the button is up,
    // and after the change of tab it is the other way round.
    QCOMPARE(mode(w), QStringLiteral("edit"));
    QVERIFY(!w->edit1->isChecked());
    // The tab inverts it again: back in view mode, with the button pressed.
    w->TabControl1->setCurrentIndex(1);
    QCOMPARE(mode(w), QStringLiteral("view"));
    QVERIFY(w->edit1->isChecked());
    w->TabControl1->setCurrentIndex(0);
    QCOMPARE(mode(w), QStringLiteral("edit"));
    QVERIFY(!w->edit1->isChecked());
    // The menu command inverts the mode as the button does, here from "edit" back to "view".
    w->edit2->trigger();
    QCOMPARE(mode(w), QStringLiteral("view"));
    QCOMPARE(env.prompter.messages(), QStringList{});
}

void TstAdrwindow::editModeRefused()
{
    WindowEnv env;
    TFAdr *w = env.open(10001);
    // setChecked() emits no clicked(), so this only makes the button look pressed. The refusal
    // below has to reset it.
    w->edit1->setChecked(true);
    w->edit2->trigger();
    // Exactly one message: pressing the button in code ran no command, and the menu command was
    // refused once.
    QCOMPARE(env.prompter.messages(), QStringList{refusal(11)});
    QCOMPARE(mode(w), QStringLiteral("view"));
    QVERIFY(!w->edit1->isChecked());
    env.prompter.clear();
    w->TabControl1->setCurrentIndex(1);
    QCOMPARE(env.prompter.messages(), QStringList{refusal(11)});
    // Only the change of mode is refused. The tab itself still changes.
    QCOMPARE(w->TabControl1->currentIndex(), 1);
    QCOMPARE(mode(w), QStringLiteral("view"));
    QVERIFY(!w->edit1->isChecked());
}

void TstAdrwindow::pricesNeedRight11()
{
    for (bool granted : {false, true}) {
        // A new environment for each pass, because the rights take effect when the window is set
        // up.
        WindowEnv env;
        if (granted)
            env.grant({11});
        TFAdr *w = env.open(10001);
        // The grid's page has to be in front before a cell can be edited in it.
        w->PControl->setCurrentWidget(w->TabSheet7);
        DBGrid *g = w->DBGrid7;
        // Column 3 of the dataset's current row is the price cell. Its item flags tell whether the
        // grid would accept input there.
        const QModelIndex rate = g->model()->index(g->datasetModel()->currentRow(), 3);
        QCOMPARE(bool(g->model()->flags(rate) & Qt::ItemIsEditable), granted);
        // Independent of the edit mode.
        if (granted) {
            w->edit1->click();
            QVERIFY(!g->isReadOnly());
            w->edit1->click();
            QVERIFY(!g->isReadOnly());
            // The number itself is changed only by the number change.
            g->setCurrentIndex(g->model()->index(rate.row(), 0));
            // An open editor would be returned by indexWidget(), so null means that column 0
            // refused to open one even with right 11.
            g->edit(g->currentIndex());
            QVERIFY(!g->indexWidget(g->currentIndex()));
        }
    }
}

// --- closing --------------------------------------------------------------------------------------------------

void TstAdrwindow::closing_data()
{
    QTest::addColumn<QList<int>>("answers"); // for Adr, AdrPersonen, AdrKommunikation, AdrStunden
    // One letter per dataset, in the order of the answers. "kpcp" reads: Adr stays in edit, the
    // contact is posted, the communication is cancelled, the hour type is posted.
    QTest::addColumn<QString>("outcome");    // per dataset: p posted, c cancelled, k kept pending
    QTest::addColumn<bool>("closes");
    const int y = int(Answer::Yes), n = int(Answer::No), c = int(Answer::Cancel);
    QTest::newRow("all yes") << QList<int>{y, y, y, y} << "pppp" << true;
    QTest::newRow("all no") << QList<int>{n, n, n, n} << "cccc" << true;
    // Cancel does not end the round: the three later questions are still asked and their answers
    // carried out. The window then stays open because of the one Cancel.
    QTest::newRow("cancel first") << QList<int>{c, y, n, y} << "kpcp" << false;
    QTest::newRow("cancel last") << QList<int>{y, n, y, c} << "pcpk" << false;
}

void TstAdrwindow::closing()
{
    QFETCH(QList<int>, answers);
    QFETCH(QString, outcome);
    QFETCH(bool, closes);
    WindowEnv env;
    // A QPointer turns null when the window is destroyed, which is how the end of the test tells
    // closed from kept open.
    QPointer<TFAdr> w = env.open(10001);
    // Ties each dataset to the column it edits and to the table and key by which the stored value
    // is read back past the dataset.
    struct Pending {
        Dataset *ds;
        const char *field, *table, *key;
        int id;
    } pending[] = {{Data->Adr, "NAME1", "Adr", "KDNR", 10001},
                   {Data->AdrPersonen, "NAME", "U_Adr_Personen", "id", 1},
                   {Data->AdrKommunikation, "Text", "U_ADR_Personen_Kommunikation", "id", 1},
                   {Data->AdrStunden, "Bezeichnung", "U_Std_Typen", "id", 60}};
    // All four are left in edit state without a Post, so closing finds something unsaved in each.
    for (const Pending &p : pending) {
        QVERIFY(p.ds->Locate(QLatin1String(p.key), p.id));
        p.ds->Edit();
        p.ds->FieldByName(QLatin1String(p.field)).SetAsString(QStringLiteral("Neu"));
    }
    // Queued in the order in which the window asks.
    for (int a : answers)
        env.prompter.answers << Answer(a);
    w->close();
    // The closed window is deleted later, not inside close(), so the deletion has to be carried
    // out before the pointers are checked.
    settle();
    // The same four questions in the same order for every row, whatever was answered before.
    QCOMPARE(env.prompter.messages(),
             (QStringList{"Der aktuelle Datensatz ist noch nicht gespeichert. Wollen Sie jetzt speichern?",
                          "Der aktuelle Ansprechpartner ist noch nicht gespeichert. Wollen Sie jetzt speichern?",
                          "Die Kommunikation zum Ansprechpartner ist noch nicht gespeichert. Wollen Sie jetzt speichern?",
                          "Der benutzerdefinierte Leistungsbogentyp ist noch nicht gespeichert. Wollen Sie jetzt speichern?"}));
    for (int i = 0; i < 4; ++i) {
        const Pending &p = pending[i];
        const QString stored = env.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                              .arg(QLatin1String(p.field), QLatin1String(p.table), QLatin1String(p.key)),
                                          {p.id})
                                   .toString();
        // Posted means the new text is in the table. Cancelled and kept both leave the old text
        // there, and the state check that follows separates those two.
        QCOMPARE(stored == QStringLiteral("Neu"), outcome[i] == QLatin1Char('p'));
        QCOMPARE(p.ds->state() == Dataset::State::Edit, outcome[i] == QLatin1Char('k'));
    }
    QCOMPARE(w.isNull(), closes);
    QCOMPARE(FAdr.isNull(), closes);
    // The history dataset is closed together with the window and stays open when closing was
    // cancelled.
    QCOMPARE(Data->Verlauf->Active(), !closes);
}

void TstAdrwindow::closingStoresPlace()
{
    WindowEnv env;
    QPointer<TFAdr> w = env.open(10001);
    // The number follows the dataset's current record and not the one the window was opened with,
    // as the next step shows.
    QCOMPARE(OpenCustomerKdNr(), 10001);
    QVERIFY(Data->Adr->Locate(QStringLiteral("KDNR"), 10020));
    QCOMPARE(OpenCustomerKdNr(), 10020);
    // The opener shows the one window again.
    QVERIFY(OpenRegisteredWindow(QLatin1String(WindowName::Customers)));
    QCOMPARE(FAdr.data(), w.data());
    // A pending history entry is stored without a question.
    QVERIFY(Data->Verlauf->Locate(QStringLiteral("Typ"), QStringLiteral("Besuch")));
    // The only history entry belongs to 10020, so it could be located only because the customer
    // was changed above.
    Data->Verlauf->Edit();
    Data->Verlauf->FieldByName(QStringLiteral("Text")).SetAsString(QStringLiteral("neu"));
    w->close();
    settle();
    QVERIFY(!w);
    QCOMPARE(env.prompter.messages(), QStringList{});
    QCOMPARE(env.scalar(QStringLiteral("SELECT Text FROM u_Adr_Verlauf")).toString(), QStringLiteral("neu"));
    // The customer shown last is stored, 10020, not 10001 with which the window was opened.
    QCOMPARE(Registry(QLatin1String(ProgramRegistryKey)).ReadInteger(QStringLiteral("Lastadrkdnr"), 0), 10020);
    // Without a window there is no open customer, and -1 says so.
    QCOMPARE(OpenCustomerKdNr(), -1);
}

// --- search ---------------------------------------------------------------------------------------------------

void TstAdrwindow::letterTabs_data()
{
    QTest::addColumn<QString>("extra"); // another customer's name, empty for none
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("shown");
    QTest::newRow("#, a name with #") << "#Raute" << "#" << "#Raute";
    // No name begins with #, so the customer located before, Fuenf, stays.
    QTest::newRow("#, none") << "" << "#" << "Fuenf";
    QTest::newRow("# inside a name is no match") << "A#B" << "#" << "Fuenf";
    // Zwanzig and Zwei both match, and the first by name is taken.
    QTest::newRow("Z") << "" << "Z" << "Zwanzig";
    // "zebra" comes before Zwanzig, so it is found only if case is ignored both in the match and
    // in the order.
    QTest::newRow("lower case is the same letter") << "zebra" << "Z" << "zebra";
}

void TstAdrwindow::letterTabs()
{
    QFETCH(QString, extra);
    QFETCH(QString, tab);
    QFETCH(QString, shown);
    // Inserted while the environment is built, so the window has the extra customer from its first
    // read.
    WindowEnv env([extra](QSqlDatabase db) {
        if (!extra.isEmpty())
            QVERIFY(Db::exec(db, QStringLiteral("INSERT INTO Adr (KDNR, NAME1) VALUES (10030, ?)"), {extra}));
    });
    TFAdr *w = env.open(10005);
    TabStrip *strip = w->control;
    int index = -1;
    for (int i = 0; i < strip->count(); ++i)
        if (strip->tabText(i) == tab)
            index = i;
    QVERIFY(index >= 0);
    // Setting the current index to its present value is no change. The start is therefore another
    // tab, 1 if tab 0 is the one wanted and 0 otherwise.
    strip->setCurrentIndex(index == 0 ? 1 : 0); // a change, as a click on another tab makes
    // The move to the starting tab may itself have gone to another customer, so Fuenf is located
    // again before the real change.
    QVERIFY(Data->Adr->Locate(QStringLiteral("KDNR"), 10005));
    strip->setCurrentIndex(index);
    QCOMPARE(shownName(), shown);
}

// The letter strip draws each look of a tab once and copies it: what it shows is what drawing every tab
// afresh shows, also after the current tab moved and the looks of both states are at hand.
void TstAdrwindow::letterStripLooks()
{
    TabStrip strip;
    strip.setPosition(TabStrip::Right);
    strip.resize(60, 700);
    for (const QString &t : {QStringLiteral("#"), QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")})
        strip.addTab(t);
    (void)strip.grab();
    // Moves the current tab after a first drawing, so the next picture needs tabs in both states,
    // some of them drawn already.
    strip.setCurrentIndex(3);
    const QImage copied = strip.grab().toImage();
    // The cache limit holds for the whole process, so the old value is kept and put back as soon
    // as the picture is taken.
    const int limit = QPixmapCache::cacheLimit();
    QPixmapCache::clear();
    QPixmapCache::setCacheLimit(0); // nothing kept: every tab drawn afresh
    const QImage drawn = strip.grab().toImage();
    QPixmapCache::setCacheLimit(limit);
    QCOMPARE(copied, drawn);
    // A counter-check: moving the current tab has to change the picture, or the equality above
    // would prove nothing.
    strip.setCurrentIndex(0);
    QVERIFY(strip.grab().toImage() != drawn);
}

// The page tab widget skips laying out only when nothing would move: after each change its tab bar and pages
// stand where Qt's tab widget puts them, and it looks the same.
void TstAdrwindow::pagesPlacedAsQtPlacesThem_data()
{
    // The change is stored as a function on QTabWidget, so exactly the same one can be applied to
    // the widget under test and to Qt's own.
    QTest::addColumn<std::function<void(QTabWidget &)>>("change");
    QTest::newRow("longer text on a page") << std::function<void(QTabWidget &)>([](QTabWidget &t) {
        t.widget(0)->findChild<QLabel *>()->setText(QStringLiteral("Ein sehr viel laengerer Text als vorher"));
    });
    QTest::newRow("tab renamed") << std::function<void(QTabWidget &)>([](QTabWidget &t) {
        t.setTabText(1, QStringLiteral("Leistungsbogen des ganzen Jahres"));
    });
    // The label is created inside the function, so each of the two tab widgets gets and owns one
    // of its own.
    QTest::newRow("tab added") << std::function<void(QTabWidget &)>([](QTabWidget &t) {
        t.addTab(new QLabel(QStringLiteral("Neu")), QStringLiteral("Wartung"));
    });
    QTest::newRow("resized") << std::function<void(QTabWidget &)>([](QTabWidget &t) { t.resize(t.width() + 70, t.height() - 30); });
    QTest::newRow("tabs below") << std::function<void(QTabWidget &)>([](QTabWidget &t) { t.setTabPosition(QTabWidget::South); });
    QTest::newRow("tab bar font") << std::function<void(QTabWidget &)>([](QTabWidget &t) {
        QFont f = t.tabBar()->font();
        f.setPointSize(f.pointSize() * 2);
        t.tabBar()->setFont(f);
    });
}

void TstAdrwindow::pagesPlacedAsQtPlacesThem()
{
    QFETCH(std::function<void(QTabWidget &)>, change);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    // Both tab widgets are declared after the window that becomes their parent. They are destroyed
    // first and take themselves out of it, so the window never deletes objects that live on the
    // stack.
    PageTabWidget pages;
    QTabWidget plain;
    // Same pages, same titles and one common layout, so any difference in size or place comes from
    // the widget's own laying out.
    for (QTabWidget *t : {static_cast<QTabWidget *>(&pages), &plain}) {
        for (const char *title : {"Projekte", "Leistung"}) {
            auto *page = new QWidget;
            (new QVBoxLayout(page))->addWidget(new QLabel(QStringLiteral("kurz")));
            t->addTab(page, QString::fromLatin1(title));
        }
        layout->addWidget(t);
    }
    window.resize(400, 500);
    window.show();
    // Geometry is compared only after the window is really on screen, when the first layout is
    // done.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    change(pages);
    change(plain);
    // Layout requests are posted events. The short wait lets them run before the places are
    // compared.
    QTest::qWait(20);
    QCOMPARE(pages.size(), plain.size());
    QCOMPARE(pages.tabBar()->geometry(), plain.tabBar()->geometry());
    // Looks among the direct children only, so it finds the stack of the tab widget itself and not
    // one that lies inside a page.
    const auto stackOf = [](QTabWidget &t) { return t.findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly)->geometry(); };
    QCOMPARE(stackOf(pages), stackOf(plain));
    QCOMPARE(pages.grab().toImage(), plain.grab().toImage());
}

void TstAdrwindow::searchSortFilter()
{
    WindowEnv env;
    TFAdr *w = env.open(10001);
    // Every key searches at once, so the customer is already found while the text is still being
    // typed.
    QTest::keyClicks(w->fastfind, QStringLiteral("Fu"));
    QCOMPARE(shownName(), QStringLiteral("Fuenf"));
    QCOMPARE(w->EditNAME->text(), QStringLiteral("Fuenf"));
    // Typing what no name begins with leaves the customer.
    QTest::keyClicks(w->fastfind, QStringLiteral("x"));
    QCOMPARE(shownName(), QStringLiteral("Fuenf"));
    // Entering the field empties it.
    QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(w->fastfind, &back);
    QCOMPARE(w->fastfind->text(), QStringLiteral("Fux"));
    QFocusEvent tab(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w->fastfind, &tab);
    QCOMPARE(w->fastfind->text(), QString());
    // Emptying the field is no search, so the customer stays.
    QCOMPARE(shownName(), QStringLiteral("Fuenf"));

    w->Ort1->trigger();
    QVERIFY(w->Ort1->isChecked() && !w->Nachname1->isChecked());
    QCOMPARE(shownName(), QStringLiteral("Zwei")); // without a town, lowest number first
    Data->Adr->Last();
    // Zell is the last town in the order and Aachen the one before it, so Prior() leads from Eins
    // to Fuenf.
    QCOMPARE(shownName(), QStringLiteral("Eins"));
    Data->Adr->Prior();
    QCOMPARE(shownName(), QStringLiteral("Fuenf"));
    w->Nachname1->trigger();
    QCOMPARE(shownName(), QStringLiteral("Drei"));

    QCOMPARE(Data->Adr->RecordCount(), 5);
    w->Filtersetzen1->trigger();
    // Without the filter the deactivated Vier is included, five and one making 6.
    QCOMPARE(Data->Adr->RecordCount(), 6);
    QVERIFY(!Data->Adr->Filtered());
}

// --- deleting a customer --------------------------------------------------------------------------------------

void TstAdrwindow::deleteCustomer()
{
    WindowEnv env;
    env.grant({12});
    TFAdr *w = env.open(10020);
    QCOMPARE(Data->AdrPersonen->RecordCount(), 3);
    env.prompter.answers = {Answer::Yes};
    w->adrdel->click();
    QCOMPARE(env.prompter.messages(), QStringList{"Wollen Sie wirklich die Adresse Zwanzig löschen?"});
    QCOMPARE(env.count("SELECT COUNT(*) FROM Adr WHERE KDNR = 10020"), 0);
    QCOMPARE(env.count("SELECT COUNT(*) FROM U_Adr_Personen WHERE ADR_KDNr = 10020"), 0);
    // The one left is the contact of 10001, so the delete was limited to the customer's own
    // contacts.
    QCOMPARE(env.count("SELECT COUNT(*) FROM U_Adr_Personen"), 1);
    // Everything else keeps the number.
    QCOMPARE(env.count("SELECT COUNT(*) FROM Projekt WHERE adrKdnr = 10020"), 1);
    QCOMPARE(env.count("SELECT COUNT(*) FROM Std WHERE adrkdnr = 10020"), 2);
    QCOMPARE(env.count("SELECT COUNT(*) FROM u_Adr_Verlauf WHERE Adr_Kdnr = 10020"), 1);
    QCOMPARE(env.count("SELECT COUNT(*) FROM U_adr_Stdrabatt WHERE adrkdnr = 10020"), 1);
    QCOMPARE(env.count("SELECT COUNT(*) FROM ToDo WHERE ID_Kunde = 10020"), 1);
    // Contact 2 is gone, but its communication entry remains.
    QCOMPARE(env.count("SELECT COUNT(*) FROM U_ADR_Personen_Kommunikation WHERE PersonID = 2"), 1);
    // The window shows the customer that followed by name.
    QCOMPARE(shownName(), QStringLiteral("Zwei"));
    QCOMPARE(Data->AdrPersonen->RecordCount(), 0);
    // A new customer does not take the freed number, which would hand it the records above.
    Data->Adr->Insert();
    // Adr now ends at 10005, but project, work records and others still hold 10020, so the next
    // number is one above that.
    QCOMPARE(Data->Adr->value(QStringLiteral("KDNR")).toInt(), 10021);
}

void TstAdrwindow::deleteCustomerRefused()
{
    WindowEnv env;
    TFAdr *w = env.open(10020);
    // The menu item is hidden without the right; the command checks it again.
    QVERIFY(!w->Adresselschen1->isVisible());
    // The button is visible without the right, so the refusal has to come from the command.
    w->adrdel->click();
    QCOMPARE(env.prompter.messages(), QStringList{refusal(12)});
    // Granted while the window is open: the command asks for the right at each use and accepts it
    // without a new set-up.
    env.grant({12});
    env.prompter.clear();
    env.prompter.answers = {Answer::No};
    w->Adresselschen1->trigger();
    QCOMPARE(env.prompter.shown.size(), 1);
    // No leaves both the customer and the contacts in place.
    QCOMPARE(env.count("SELECT COUNT(*) FROM Adr WHERE KDNR = 10020"), 1);
    QCOMPARE(env.count("SELECT COUNT(*) FROM U_Adr_Personen WHERE ADR_KDNr = 10020"), 3);
}

// --- "Standard" -----------------------------------------------------------------------------------------------

void TstAdrwindow::standard_data()
{
    QTest::addColumn<int>("kdnr");
    QTest::addColumn<QList<int>>("answers"); // to "Wollen Sie alle Einträge löschen?"
    QTest::addColumn<bool>("ok");            // OK in the dialog, else "Abbruch"
    QTest::addColumn<int>("dialogs");
    QTest::addColumn<int>("windows");        // of the customer afterwards
    QTest::newRow("none yet, OK") << 10001 << QList<int>{} << true << 1 << 22;
    // OK adds to what is there: 3 old windows and 22 new ones make 25.
    QTest::newRow("some, No, OK: added") << 10002 << QList<int>{int(Answer::No)} << true << 1 << 25;
    // Yes deletes the three windows and ends the command, so the default times are not offered in
    // the same run.
    QTest::newRow("some, Yes: all gone, no dialog") << 10002 << QList<int>{int(Answer::Yes)} << true << 0 << 0;
    QTest::newRow("Abbruch") << 10001 << QList<int>{} << false << 1 << 0;
}

void TstAdrwindow::standard()
{
    QFETCH(int, kdnr);
    QFETCH(QList<int>, answers);
    QFETCH(bool, ok);
    QFETCH(int, dialogs);
    QFETCH(int, windows);
    WindowEnv env;
    env.grant({11});
    TFAdr *w = env.open(kdnr);
    w->edit1->click(); // the page takes input in edit mode only
    int shown = 0;
    // Installed before the click, because the dialog is modal and the click does not return until
    // it is closed. "ok" is captured by reference, so a later change decides how the next dialog
    // is answered.
    wrfixture::Runner runner([&](QDialog &d) {
        ++shown;
        // The cast to a reference throws if some other dialog opens, so a wrong one cannot be
        // clicked away unnoticed.
        auto &dlg = dynamic_cast<Tfadraufschlaege &>(d);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Aufschläge einstellen"));
        QCOMPARE(dlg.input().begin, QStringLiteral("08:00"));
        wrfixture::click(d, ok ? "btOK" : "btAbbruch");
    });
    for (int a : answers)
        env.prompter.answers << Answer(a);
    w->Button3->click();
    QCOMPARE(shown, dialogs);
    // Each prepared answer belongs to one question, so equal counts mean that nothing else was
    // asked or reported.
    QCOMPARE(env.prompter.shown.size(), answers.size());
    const QString count = QStringLiteral("SELECT COUNT(*) FROM U_Adr_stdaufschlag WHERE adrkdnr = ?");
    QCOMPARE(env.count(count, {kdnr}), windows);
    // The window's dataset has to show the new rows as well, not only the table.
    QCOMPARE(Data->adrstdaufschlag->RecordCount(), windows);
    if (windows >= 22) {
        // The 22 rows, in the order they were stored, after any older ones.
        QStringList rows;
        QSqlQuery q(env.db());
        // Ids rise in the order of storing, so sorting by ID gives the sequence in which the rows
        // went in.
        QVERIFY(q.exec(QStringLiteral("SELECT Tag, von, bis, Faktor FROM U_Adr_stdaufschlag WHERE adrkdnr = %1 ORDER BY ID").arg(kdnr)));
        while (q.next())
            rows << QStringLiteral("%1 %2-%3 %4")
                        .arg(q.value(0).toInt())
                        .arg(DbDate::fromDb(q.value(1)).time().toString(QStringLiteral("HH:mm")),
                             DbDate::fromDb(q.value(2)).time().toString(QStringLiteral("HH:mm")))
                        .arg(q.value(3).toDouble());
        QStringList expected;
        for (int day = 2; day <= 6; ++day)
            expected << QStringLiteral("%1 00:00-08:00 1.5").arg(day) << QStringLiteral("%1 08:00-17:00 1").arg(day)
                     << QStringLiteral("%1 17:00-22:00 1.25").arg(day) << QStringLiteral("%1 22:00-23:59 1.5").arg(day);
        expected << QStringLiteral("7 00:00-23:59 1.5") << QStringLiteral("1 00:00-23:59 2");
        // Skips the older rows: with 25 windows the comparison starts at index 3, with 22 at index
        // 0.
        QCOMPARE(rows.mid(windows - 22), expected);
        if (windows > 22)
            QCOMPARE(rows.first(), QStringLiteral("1 00:00-23:59 2")); // the old ones stay
    }
    if (dialogs == 0) {
        // Without windows the next "Standard" asks nothing and shows the dialog.
        env.prompter.clear();
        // The callback reads this variable, so the dialog that opens next is left by "Abbruch" and
        // stores nothing.
        ok = false;
        w->Button3->click();
        QCOMPARE(shown, 1);
        QCOMPARE(env.prompter.shown.size(), 0);
    }
}

void TstAdrwindow::standardBadInput_data()
{
    // The object name of the entry field in the dialog. It finds the field and is also compared
    // with the name of the one that has the focus afterwards.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("label");
    QTest::newRow("incomplete time") << "werktagbeginn" << "1_:00" << "\"Geschäftszeit\"";
    QTest::newRow("hour 25") << "werktagende" << "25:00" << "\"bis\"";
    QTest::newRow("point") << "AufschlagNacht" << "1.50" << "\"Nacht & Samstag\"";
    QTest::newRow("letters") << "aufschlagabend" << "abc" << "\"Abend\"";
    // 07:30 is a valid time. It is refused only against the 08:00 that the dialog offers for the
    // start.
    QTest::newRow("bis before Geschäftszeit") << "werktagende" << "07:30" << "\"bis\" (07:30) liegt vor der \"Geschäftszeit\"";
}

void TstAdrwindow::standardBadInput()
{
    QFETCH(QString, edit);
    QFETCH(QString, typed);
    QFETCH(QString, label);
    WindowEnv env;
    env.grant({11});
    TFAdr *w = env.open(10002);
    w->edit1->click();
    bool stayedOpen = false;
    QString focused;
    wrfixture::Runner runner([&](QDialog &d) {
        auto *e = d.findChild<QLineEdit *>(edit);
        QVERIFY(e);
        e->setText(typed);
        // An input mask can change or drop characters, so this makes sure that the bad text really
        // stands in the field before OK is clicked.
        QCOMPARE(e->displayText(), typed);
        wrfixture::click(d, "btOK");
        // A dialog's result is Rejected until it is accepted. Visible and not accepted means that
        // OK was refused and the dialog waits for a correction.
        stayedOpen = d.isVisible() && d.result() == QDialog::Rejected;
        if (QWidget *f = d.focusWidget())
            focused = f->objectName();
        // The dialog has to be closed here, or the click on Button3 would never return.
        wrfixture::click(d, "btAbbruch");
    });
    // This customer has windows already, so the command asks first. No keeps them and goes on to
    // the dialog.
    env.prompter.answers = {Answer::No};
    w->Button3->click();
    QVERIFY(stayedOpen);
    QCOMPARE(focused, edit);
    QCOMPARE(env.prompter.shown.size(), 2); // the question, then the refusal
    QCOMPARE(env.prompter.shown[1].kind, MsgKind::Warning);
    QVERIFY2(env.prompter.last().contains(label), qPrintable(env.prompter.last()));
    // The three windows of the seed are all there is: neither the refused OK nor "Abbruch" stored
    // or deleted anything.
    QCOMPARE(env.count("SELECT COUNT(*) FROM U_Adr_stdaufschlag"), 3);
}

// --- hour types of the customer -------------------------------------------------------------------------------

void TstAdrwindow::hourTypes()
{
    WindowEnv env;
    env.grant({11});
    TFAdr *w = env.open(10001);
    // In view mode the group takes no click.
    w->STloeschen->click();
    QCOMPARE(env.prompter.messages(), QStringList{});
    w->edit1->click();
    QCOMPARE(Data->AdrStunden->RecordCount(), 2);
    w->STloeschen->click();
    // Edit mode needs right 11, deleting an hour type right 17 as well.
    QCOMPARE(env.prompter.messages(), QStringList{refusal(17)});

    env.grant({17});
    env.prompter.clear();
    // Used by a work record: refused with the count, no question, the type stays.
    QVERIFY(Data->AdrStunden->Locate(QStringLiteral("id"), 60));
    w->STloeschen->click();
    // One message means that the use check comes before the question: nobody is asked about a type
    // that cannot go.
    QCOMPARE(env.prompter.shown.size(), 1);
    QCOMPARE(env.prompter.shown[0].kind, MsgKind::Warning);
    QVERIFY2(env.prompter.last().contains(QStringLiteral("\"Eigen\" kann nicht gelöscht werden: er wird noch von 1 Leistungsbogen")),
             qPrintable(env.prompter.last()));
    QCOMPARE(env.count("SELECT COUNT(*) FROM U_Std_Typen WHERE id = 60"), 1);

    // Unused: the question; No keeps it, Yes deletes it.
    env.prompter.clear();
    QVERIFY(Data->AdrStunden->Locate(QStringLiteral("id"), 61));
    // One answer for each of the two clicks below, the first declining and the second confirming.
    env.prompter.answers = {Answer::No, Answer::Yes};
    w->STloeschen->click();
    QCOMPARE(env.prompter.messages(), QStringList{"Wollen Sie wirklich Frei löschen?"});
    QCOMPARE(env.count("SELECT COUNT(*) FROM U_Std_Typen WHERE id = 61"), 1);
    w->STloeschen->click();
    QCOMPARE(env.count("SELECT COUNT(*) FROM U_Std_Typen WHERE id = 61"), 0);
    // The dataset has dropped the deleted type too and still shows the one in use.
    QCOMPARE(Data->AdrStunden->RecordCount(), 1);
}

void TstAdrwindow::customerHourTypeEntry()
{
    WindowEnv env;
    env.grant({11});
    TFAdr *w = env.open(10001);
    w->edit1->click();
    QVERIFY(w->EingabeTyp->isHidden());
    w->STneu->click();
    QVERIFY(!w->EingabeTyp->isHidden());
    // The entry panel works on a record that is already being inserted, so closing it has to end
    // that state.
    QCOMPARE(Data->AdrStunden->state(), Dataset::State::Insert);
    w->editstdbeschreibung->setText(QStringLiteral("Notdienst"));
    // setText() does not emit textEdited(), which stands for typing by the user, so the signal is
    // sent by hand.
    emit w->editstdbeschreibung->textEdited(QStringLiteral("Notdienst"));
    w->cbAbrechnen->click();
    w->SpeedButton1->click();
    QVERIFY(w->EingabeTyp->isHidden());
    // Description, customer number and the ticked box are all in the table, so the button that
    // closed the panel also stored the record.
    QCOMPARE(env.count("SELECT COUNT(*) FROM U_Std_Typen WHERE AdrKdNr = 10001 AND Bezeichnung = 'Notdienst' AND Abrechnen = 1"), 1);
    // Activating a row in the grid opens the same panel for an existing type.
    emit w->DBGrid2->rowActivated();
    QVERIFY(!w->EingabeTyp->isHidden());
}

// --- the rest of the commands -----------------------------------------------------------------------------------

void TstAdrwindow::mailWebAndEmployee()
{
    WindowEnv env;
    env.grant({11});
    RecordingOpener opener;
    setShellOpener(&opener);
    TFAdr *w = env.open(10001);
    w->SpeedButton2Click();
    w->SpeedButton3Click();
    // This customer has neither mail address nor web page, so the two calls that follow must open
    // nothing.
    QVERIFY(Data->Adr->Locate(QStringLiteral("KDNR"), 10002));
    w->SpeedButton2Click(); // no address: nothing
    w->SpeedButton3Click();
    // Taken out again before the local opener goes out of scope, so that no later call reaches it.
    setShellOpener(nullptr);
    QCOMPARE(opener.opened, (QStringList{"mailto:info@eins.de", "www.eins.de"}));

    // The responsible employee: a double click in edit mode only; initials longer than the five characters
    // the column holds are refused, never cut.
    env.prompter.texts = {QStringLiteral("ABCDEFG"), QStringLiteral("ABCDE")};
    QTest::mouseDClick(w->DBText1, Qt::LeftButton);
    // Both prepared texts are still there: in view mode the double click did not even ask for the
    // initials.
    QCOMPARE(env.prompter.texts.size(), 2);
    w->edit1->click();
    // Takes the first text, seven characters, two more than fit.
    QTest::mouseDClick(w->DBText1, Qt::LeftButton);
    QCOMPARE(env.prompter.messages().last(), QStringLiteral("Das Feld „Kürzel“ ist zu lang: höchstens 5 Zeichen, der Text hat 7."));
    // The refusal leaves no record in edit state, so closing the window would not ask about
    // unsaved data.
    QCOMPARE(Data->Adr->state(), Dataset::State::Browse);
    QVERIFY(env.scalar("SELECT MA FROM Adr WHERE KDNR = 10002").isNull());
    QTest::mouseDClick(w->DBText1, Qt::LeftButton);
    QVERIFY(env.prompter.texts.isEmpty());
    // Exactly five characters fit. The record was posted at once, without a separate save.
    QCOMPARE(env.scalar("SELECT MA FROM Adr WHERE KDNR = 10002").toString(), QStringLiteral("ABCDE"));
    QCOMPARE(Data->Adr->state(), Dataset::State::Browse);

    w->AlsStartformulardefinieren1->trigger();
    QCOMPARE(IniFile(UserIni(QStringLiteral("HM"))).ReadString(QStringLiteral("Start"), QStringLiteral("Formular")),
             QStringLiteral("Adresse"));
}

void TstAdrwindow::activationRereads()
{
    WindowEnv env;
    TFAdr *w = env.open(10001);
    // Changed past the dataset, as another workstation would do it, so the window still shows the
    // old name until it is activated.
    QVERIFY(Db::exec(env.db(), "UPDATE Adr SET NAME1 = 'Eins neu' WHERE KDNR = 10001"));
    QCOMPARE(w->sName->text(), QStringLiteral("Eins"));
    w->FormActivate();
    QCOMPARE(w->sName->text(), QStringLiteral("Eins neu"));
}

// Letter tabs and quick searches find what the German order files under the typed letters (Ä under A, "van"
// under V, ß as ss, letter case ignored), in the customer window and the customer picker, on both engines.
class TstGermanLetters : public lbtest::EngineTest {
    Q_OBJECT
public:
    using EngineTest::EngineTest;

private:
    // Besides the fixture's Drei, Eins, Fuenf, Zwanzig, Zwei and the deactivated Vier. In German order Äbischer
    // comes before Abt, Übel before Ulm, "van Dijk" before Vogel and "von Bergen", Weise before Weiß.
    static void moreCustomers(QSqlDatabase db)
    {
        // The extra names come on top of the usual seed, so the searches also have to pass over
        // the fixture's customers.
        seed(db);
        const QStringList names{"Abt",   "Äbischer", "Ulm",   "Übel",  "Vogel", "von Bergen",
                                "van Dijk", "Mayer",  "Müller", "Weiß", "Weise"};
        // The numbers follow this list and not the alphabet: Abt has 20001, Äbischer 20002. Taking
        // the lowest number instead of the first name in German order would therefore show.
        for (int i = 0; i < names.size(); ++i)
            QVERIFY(Db::exec(db, QStringLiteral("INSERT INTO Adr (KDNR, NAME1, deaktiviert) VALUES (?, ?, 0)"),
                             {20001 + i, names.at(i)}));
    }
    // Typed key by key, umlauts too (QTest::keyClicks knows ASCII only).
    static void type(QWidget *w, const QString &text)
    {
        // A line edit inserts the text carried by the event, so the key code does not matter. Sent
        // directly to the widget, the key needs no focus, and the search runs after every
        // character.
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(w, &press);
        }
    }
    // Gives -1 when no tab bears the text. The callers ask for more than 0, which also rules out
    // the tab they use as a starting point.
    static int tabIndex(TabStrip *strip, const QString &text)
    {
        for (int i = 0; i < strip->count(); ++i)
            if (strip->tabText(i) == text)
                return i;
        return -1;
    }

private slots:
    void init()
    {
        LBTEST_NEED_SERVER(m_dialect);
        RegisterCustomerWindows();
    }

    void customerWindow_data()
    {
        QTest::addColumn<QString>("tab");   // a letter tab chosen, or
        QTest::addColumn<QString>("typed"); // text typed into "Suche"
        QTest::addColumn<QString>("shown");
        // Abt matches too, but Äbischer precedes it, as "abi" comes before "abt".
        QTest::newRow("tab A: an umlaut sorted first") << "A" << "" << "Äbischer";
        QTest::newRow("tab U: Ü") << "U" << "" << "Übel";
        QTest::newRow("tab V: lower-case van") << "V" << "" << "van Dijk";
        QTest::newRow("tab M") << "M" << "" << "Mayer";
        QTest::newRow("typed mül") << "" << "mül" << "Müller";
        QTest::newRow("typed mul: ü files as u") << "" << "mul" << "Müller";
        QTest::newRow("typed MÜLL: letter case") << "" << "MÜLL" << "Müller";
        QTest::newRow("typed von") << "" << "von" << "von Bergen";
        // Weise and Weiß, filed as "weiss", both begin with these letters, and "weise" comes
        // first.
        QTest::newRow("typed weis") << "" << "weis" << "Weise";
        QTest::newRow("typed weiss: ß as ss") << "" << "weiss" << "Weiß";
        QTest::newRow("typed weiß") << "" << "weiß" << "Weiß";
        // "mül" finds Müller, and the added x, which matches nothing, leaves that customer in
        // place.
        QTest::newRow("typed without match keeps the customer") << "" << "mülx" << "Müller";
    }
    void customerWindow()
    {
        QFETCH(QString, tab);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        // Runs once per engine, since matching and order both depend on how the database compares
        // letters.
        wrfixture::CustomerWindowEnv env(moreCustomers, m_dialect);
        TFAdr *w = env.open(10001);
        QCOMPARE(shownName(), QStringLiteral("Eins"));
        if (!tab.isEmpty()) {
            const int index = tabIndex(w->control, tab);
            QVERIFY(index > 0);
            // Starts on the first tab so that choosing the wanted one is a change. Eins is then
            // located again, because this step may have moved to another customer.
            w->control->setCurrentIndex(0);
            QVERIFY(Data->Adr->Locate(QStringLiteral("KDNR"), 10001));
            w->control->setCurrentIndex(index);
        } else {
            type(w->fastfind, typed);
        }
        QCOMPARE(shownName(), shown);
        // The name field has to follow the dataset, so the search is checked up to what the user
        // sees.
        QCOMPARE(w->EditNAME->text(), shown);
    }

    void customerPicker_data()
    {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("typed");
        // The picker narrows its list, so all matches are compared in their order, not just the
        // first one.
        QTest::addColumn<QStringList>("listed"); // in list order
        QTest::newRow("tab A") << "A" << "" << QStringList{"Äbischer", "Abt"};
        QTest::newRow("tab U") << "U" << "" << QStringList{"Übel", "Ulm"};
        QTest::newRow("tab V: deactivated Vier not listed") << "V" << "" << QStringList{"van Dijk", "Vogel", "von Bergen"};
        QTest::newRow("typed mul") << "" << "mul" << QStringList{"Müller"};
        QTest::newRow("typed MÜ") << "" << "MÜ" << QStringList{"Müller"};
        // Both letters are typed as capitals, and the name with the umlaut is still found and
        // listed first.
        QTest::newRow("typed AB") << "" << "AB" << QStringList{"Äbischer", "Abt"};
        QTest::newRow("typed Van") << "" << "Van" << QStringList{"van Dijk"};
        QTest::newRow("typed weiss") << "" << "weiss" << QStringList{"Weiß"};
        QTest::newRow("typed wei") << "" << "wei" << QStringList{"Weise", "Weiß"};
    }
    void customerPicker()
    {
        QFETCH(QString, tab);
        QFETCH(QString, typed);
        QFETCH(QStringList, listed);
        wrfixture::CustomerWindowEnv env(moreCustomers, m_dialect);
        TFAdressliste dlg;
        dlg.show();
        if (!tab.isEmpty()) {
            const int index = tabIndex(dlg.control, tab);
            QVERIFY(index > 0);
            dlg.control->setCurrentIndex(index);
        } else {
            // The typed text has to start from an empty field, or it would be added to what stands
            // there.
            dlg.suche->setText(QString());
            type(dlg.suche, typed);
        }
        QStringList names;
        const int f = dlg.QAdressen->FieldIndex(QStringLiteral("Name1"));
        // Reads every row of the query, so a match too many fails the comparison just as a missing
        // one does.
        for (int r = 0; r < dlg.QAdressen->RecordCount(); ++r)
            names << dlg.QAdressen->valueAt(r, f).toString();
        QCOMPARE(names, listed);
        QCOMPARE(env.prompter.messages(), QStringList{});
    }
};

int main(int argc, char **argv)
{
    // Windows and controls need a QApplication. It has to exist before the first of them is
    // created and outlive the last.
    QApplication app(argc, argv);
    TstAdrwindow plain;
    // Both parts run whatever the first one reports. The plain window tests run once, the letter
    // searches on both engines.
    return QTest::qExec(&plain, argc, argv) + lbtest::runOnBothEngines<TstGermanLetters>(argc, argv);
}
#include "tst_adrwindow.moc"
