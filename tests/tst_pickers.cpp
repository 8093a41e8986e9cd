#include "core/data/Db.h"
#include "core/controls/DbGrid.h"
#include "core/data/Dataset.h"
#include "core/controls/Modal.h"
#include "core/controls/TabStrip.h"
#include "core/app/Pickers.h"
#include "core/data/Prompter.h"
#include "customers/Adressliste.h"
#include "customers/Stdpartner.h"
#include "customers/TodoListe.h"
#include "projects/Projektliste.h"
#include "support/GermanNames.h"
#include "support/ModalRunner.h"
#include "support/TestFolder.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTextEdit>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest>

using namespace lb;

namespace {

void exec(const QString &sql, const QVariantList &params = {})
{
    QString err;
    if (!Db::exec(QSqlDatabase::database(QStringLiteral("LBconnection")), sql, params, &err))
        QFAIL(qPrintable(err));
}

// Values of one column over every row of a dataset, in list order.
QVariantList column(Dataset *ds, const QString &field)
{
    QVariantList out;
    const int f = ds->FieldIndex(field);
    for (int r = 0; r < ds->RecordCount(); ++r)
        out << ds->valueAt(r, f);
    return out;
}

QList<int> ints(const QVariantList &values)
{
    QList<int> out;
    for (const QVariant &v : values)
        out << v.toInt();
    std::sort(out.begin(), out.end());
    return out;
}

QStringList texts(const QVariantList &values)
{
    QStringList out;
    for (const QVariant &v : values)
        out << v.toString();
    return out;
}

using lbtest::click;

// A user's double click: QTest's alone sends no press before it.
void doubleClick(QAbstractItemView *view, const QModelIndex &index)
{
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

// Customers of the fixture: KdNr -> Name1. 99 is deactivated.
const QList<QPair<int, QString>> &customers()
{
    static const QList<QPair<int, QString>> list{
        {1, QStringLiteral("Adler")},           {2, QStringLiteral("B")},
        {3, QStringLiteral("bauer")},           {4, QStringLiteral("Becker")},
        {5, QStringLiteral("C")},               {6, QStringLiteral("Cramer")},
        {7, QStringLiteral("Ärzte GmbH")},      {8, QStringLiteral("ärztehaus")},
        {9, QStringLiteral("O'Neill")},         {10, QStringLiteral("Özdemir")},
        {11, QStringLiteral("Übel")},           {12, QStringLiteral("Zeta")},
        {13, QStringLiteral("zorro")},          {14, QStringLiteral("50% Rabatt")},
        {15, QStringLiteral("50 Jahre")},       {16, QStringLiteral("Star*Bau")},
        {17, QStringLiteral("Starbau")},        {18, QStringLiteral("A_B")},
        {19, QStringLiteral("AxB")},            {20, QStringLiteral("[Klammer]")},
        {99, QStringLiteral("Bauer Deaktiv")}};
    return list;
}

} // namespace

class TstPickers : public QObject {
    Q_OBJECT
    lbtest::TestFolder *tf = nullptr;
    ScriptedPrompter *prompts = nullptr;

private slots:
    void init();
    void cleanup();

    void customerLetterTab_data();
    void customerLetterTab();
    void customerLetterTabsAllShown();
    void customerLetterTabsByKeyAndMouse();
    void letterStripOnTheRight();
    void customerSearch_data();
    void customerSearch();
    void customerFilterAndSortInterplay();
    void customerSearchTextOnFocus_data();
    void customerSearchTextOnFocus();
    void customerPick_data();
    void customerPick();
    void customerMissingTemplate();
    void customerListInGermanOrder_data();
    void customerListInGermanOrder();

    void contactPick_data();
    void contactPick();

    void todoPick_data();
    void todoPick();

    void projectTabs_data();
    void projectTabs();
    void projectSortResetsOnTabAndCustomerChange();
    void projectPick_data();
    void projectPick();
    void projectCustomerButtonHiddenOnRequest();

    void okWithIncompleteTemplate_data();
    void okWithIncompleteTemplate();
};

void TstPickers::init()
{
    tf = new lbtest::TestFolder;
    QVERIFY2(tf->ok(), qPrintable(tf->error()));
    tf->openWork(QStringLiteral("LBconnection"));
    prompts = new ScriptedPrompter;
    for (const auto &[kdnr, name] : customers())
        exec(QStringLiteral("insert into Adr (KDNR, NAME1, ORT, deaktiviert) values (?, ?, ?, ?)"),
             {kdnr, name, QStringLiteral("Ort %1").arg(100 - kdnr, 3, 10, QLatin1Char('0')), kdnr == 99 ? 1 : 0});
}

void TstPickers::cleanup()
{
    SetModalRunner({});
    delete prompts;
    prompts = nullptr;
    QSqlDatabase::database(QStringLiteral("LBconnection"), false).close();
    QSqlDatabase::removeDatabase(QStringLiteral("LBconnection"));
    delete tf;
    tf = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Customer picker

void TstPickers::customerLetterTab_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QList<int>>("kdnrs");
    // A tab reaches up to and including a name that is exactly the next letter; letter case does not matter.
    QTest::newRow("B: exact C, lower-case bauer") << "B" << QList<int>{2, 3, 4, 5};
    QTest::newRow("A: umlaut names and exact B") << "A" << QList<int>{1, 2, 7, 8, 18, 19};
    QTest::newRow("C") << "C" << QList<int>{5, 6};
    QTest::newRow("O: O'Neill and Özdemir") << "O" << QList<int>{9, 10};
    QTest::newRow("U: Übel") << "U" << QList<int>{11};
    QTest::newRow("Z: upper and lower case") << "Z" << QList<int>{12, 13};
    QTest::newRow("Q: none") << "Q" << QList<int>{};
    QList<int> all;
    for (const auto &c : customers())
        if (c.first != 99)
            all << c.first;
    QTest::newRow("--: all active") << "--" << all;
}

void TstPickers::customerLetterTab()
{
    QFETCH(QString, tab);
    QFETCH(QList<int>, kdnrs);
    TFAdressliste dlg;
    dlg.show();
    int index = -1;
    for (int i = 0; i < dlg.control->count(); ++i)
        if (dlg.control->tabText(i) == tab)
            index = i;
    QVERIFY(index >= 0);
    // Leave "--" first, so every case switches the filter.
    dlg.control->setCurrentIndex(5);
    dlg.control->setCurrentIndex(index);
    QCOMPARE(ints(column(dlg.QAdressen, QStringLiteral("KdNr"))), kdnrs);
    QVERIFY(prompts->shown.isEmpty());
}

// All 27 tabs on screen at once, whole, in several rows above the list: at the size the picker opens with
// and at its smallest.
void TstPickers::customerLetterTabsAllShown()
{
    TFAdressliste dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    TabStrip *strip = dlg.control;
    QFont bold = strip->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    for (const QSize size : {dlg.size(), dlg.minimumSizeHint()}) {
        dlg.resize(size);
        QCoreApplication::processEvents();
        QVERIFY2(strip->lineCount() > 1, qPrintable(QString::number(strip->lineCount())));
        QVERIFY(strip->lineCount() <= 3);
        int tabsBottom = 0;
        for (int i = 0; i < strip->count(); ++i) {
            const QRect r = strip->tabRect(i);
            const QString what =
                QStringLiteral("%1 at %2x%3").arg(strip->tabText(i)).arg(size.width()).arg(size.height());
            QVERIFY2(fm.horizontalAdvance(strip->tabText(i)) < r.width() && fm.height() < r.height(), qPrintable(what));
            QVERIFY2(dlg.rect().contains(QRect(strip->mapTo(&dlg, r.topLeft()), r.size())), qPrintable(what));
            for (int j = 0; j < i; ++j)
                QVERIFY2(!r.intersects(strip->tabRect(j)), qPrintable(what));
            tabsBottom = qMax(tabsBottom, r.bottom());
        }
        // The strip holds the list, below its tabs.
        QCOMPARE(dlg.DBGrid2->parentWidget(), strip);
        QVERIFY(dlg.DBGrid2->isVisible());
        QVERIFY(dlg.DBGrid2->geometry().top() > tabsBottom);
        QVERIFY(dlg.DBGrid2->height() > 3 * fm.height());
    }
    // The hint belongs to the tabs, not to the list they hold.
    const QPoint listCentre = dlg.DBGrid2->geometry().center();
    QHelpEvent overList(QEvent::ToolTip, listCentre, strip->mapToGlobal(listCentre));
    QCoreApplication::sendEvent(strip, &overList);
    QVERIFY(!QToolTip::isVisible());
    QHelpEvent overTab(QEvent::ToolTip, strip->tabRect(3).center(), strip->mapToGlobal(strip->tabRect(3).center()));
    QCoreApplication::sendEvent(strip, &overTab);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("Filter nach Anfangsbuchstabe"));
    QToolTip::hideText();
}

// A tab chosen by key or by mouse filters the list; the arrows move along a row by one tab and across the
// rows to the tab above or below.
void TstPickers::customerLetterTabsByKeyAndMouse()
{
    TFAdressliste dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    TabStrip *strip = dlg.control;
    strip->setFocus();
    QTest::keyClick(strip, Qt::Key_Right);
    QCOMPARE(strip->currentIndex(), 1);
    QCOMPARE(ints(column(dlg.QAdressen, QStringLiteral("KdNr"))), (QList<int>{1, 2, 7, 8, 18, 19}));
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(26).center());
    QCOMPARE(strip->currentIndex(), 26);
    QCOMPARE(ints(column(dlg.QAdressen, QStringLiteral("KdNr"))), (QList<int>{12, 13}));
    QTest::mouseClick(strip, Qt::RightButton, {}, strip->tabRect(3).center());
    QCOMPARE(strip->currentIndex(), 26);
    // Every tab, every arrow, against what is drawn where.
    const int n = strip->count();
    for (int from = 0; from < n; ++from) {
        const QRect r = strip->tabRect(from);
        const int above = strip->tabAt(r.center() - QPoint(0, r.height()));
        int below = strip->tabAt(r.center() + QPoint(0, r.height()));
        if (below < 0 && strip->tabRect(n - 1).top() > r.top())
            below = n - 1; // the last row is shorter
        const struct {
            Qt::Key key;
            int expected;
        } moves[] = {{Qt::Key_Left, qMax(0, from - 1)},
                     {Qt::Key_Right, qMin(n - 1, from + 1)},
                     {Qt::Key_Up, above < 0 ? from : above},
                     {Qt::Key_Down, below < 0 ? from : below}};
        for (const auto &m : moves) {
            strip->setCurrentIndex(from);
            QTest::keyClick(strip, m.key);
            QVERIFY2(strip->currentIndex() == m.expected, qPrintable(QStringLiteral("%1 key %2: %3")
                                                                         .arg(strip->tabText(from))
                                                                         .arg(m.key)
                                                                         .arg(strip->currentIndex())));
        }
    }
    QVariantMap params;
    QCOMPARE(dlg.filterText(), TFAdressliste::LetterCondition(dlg.QAdressen->connection(), strip->currentIndex(), &params));
    QVERIFY(prompts->shown.isEmpty());
}

// The strip with its tabs on the right, as the customer window's letters: columns top to bottom, as many as
// the height needs, the content to their left.
void TstPickers::letterStripOnTheRight()
{
    QWidget window;
    auto *strip = new TabStrip(&window);
    strip->setPosition(TabStrip::Right);
    QSignalSpy changed(strip, &TabStrip::currentChanged);
    strip->addTab(QStringLiteral("#"));
    for (char c = 'A'; c <= 'Z'; ++c)
        strip->addTab(QString(QLatin1Char(c)));
    QCOMPARE(changed.size(), 1); // the first tab became current
    auto *content = new QTextEdit;
    (new QVBoxLayout(strip))->addWidget(content);
    (new QVBoxLayout(&window))->addWidget(strip);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const int tabHeight = strip->tabRect(0).height();
    for (const int lines : {1, 2}) {
        window.resize(600, 27 * tabHeight / lines + 40);
        QCoreApplication::processEvents();
        QCOMPARE(strip->lineCount(), lines);
        for (int i = 0; i < strip->count(); ++i) {
            const QRect r = strip->tabRect(i);
            QVERIFY(strip->rect().contains(r));
            QVERIFY(r.left() > content->geometry().right());
            if (i > 0 && r.left() == strip->tabRect(i - 1).left())
                QVERIFY(r.top() > strip->tabRect(i - 1).top());
        }
    }
    strip->setFocus();
    strip->setCurrentIndex(5);
    QTest::keyClick(strip, Qt::Key_Down);
    QCOMPARE(strip->currentIndex(), 6);
    QTest::keyClick(strip, Qt::Key_Right);
    QCOMPARE(strip->tabAt(strip->tabRect(6).center() + QPoint(strip->tabRect(6).width(), 0)), strip->currentIndex());
    QTest::keyClick(strip, Qt::Key_Left);
    QCOMPARE(strip->currentIndex(), 6);
    strip->setCurrentIndex(27); // beyond the tabs: ignored
    QCOMPARE(strip->currentIndex(), 6);
    QCOMPARE(changed.size(), 5);
    QCOMPARE(changed.last().first().toInt(), 6);

    // A wider text added later, then a larger font: every tab takes the new width.
    const int narrow = strip->tabRect(0).width();
    strip->addTab(QStringLiteral("Sonstige"));
    QVERIFY(strip->tabRect(0).width() > narrow);
    const int wide = strip->tabRect(0).width();
    QFont big = strip->font();
    big.setPointSize(big.pointSize() * 2);
    strip->setFont(big);
    QVERIFY(strip->tabRect(0).width() > wide);
}

void TstPickers::customerSearch_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("kdnrs");
    QTest::newRow("prefix, any case") << "BA" << QList<int>{3};
    QTest::newRow("apostrophe") << "O'N" << QList<int>{9};
    QTest::newRow("typed % is a percent sign") << "50%" << QList<int>{14};
    QTest::newRow("% alone") << "%" << QList<int>{};
    QTest::newRow("typed * is a star") << "star*" << QList<int>{16};
    QTest::newRow("typed _ is an underscore") << "a_" << QList<int>{18};
    QTest::newRow("escape character itself") << "!" << QList<int>{};
    QTest::newRow("bracket") << "[k" << QList<int>{20};
    QTest::newRow("umlaut lower finds both") << "ärz" << QList<int>{7, 8};
    QTest::newRow("umlaut upper finds both") << "ÄRZ" << QList<int>{7, 8};
    QTest::newRow("prefix only, not inside") << "eck" << QList<int>{};
    QTest::newRow("deactivated not listed") << "Bauer D" << QList<int>{};
}

void TstPickers::customerSearch()
{
    QFETCH(QString, typed);
    QFETCH(QList<int>, kdnrs);
    TFAdressliste dlg;
    dlg.show();
    dlg.suche->setText(typed);
    QCOMPARE(ints(column(dlg.QAdressen, QStringLiteral("KdNr"))), kdnrs);
    QVERIFY(prompts->shown.isEmpty());
}

void TstPickers::customerFilterAndSortInterplay()
{
    TFAdressliste dlg;
    QCOMPARE(dlg.suche->text(), QStringLiteral("suche"));
    QCOMPARE(dlg.SelectedKdNr, -1);
    dlg.show();
    QCOMPARE(dlg.StatusPanel0->text(), QStringLiteral("Name1"));
    QCOMPARE(dlg.StatusPanel1->text(), QStringLiteral("Sortierung durch Klicken auf Spaltentitel ändern"));
    QCOMPARE(dlg.control->count(), 27);
    QCOMPARE(dlg.control->tabText(0), QStringLiteral("--"));
    QCOMPARE(dlg.control->tabText(26), QStringLiteral("Z"));
    QCOMPARE(dlg.QAdressen->RecordCount(), customers().size() - 1);
    const QStringList byName = texts(column(dlg.QAdressen, QStringLiteral("Name1")));
    // German order: punctuation before digits before letters.
    QCOMPARE(byName.mid(0, 4), (QStringList{"[Klammer]", "50 Jahre", "50% Rabatt", "A_B"}));

    // Entering the search field empties it without touching the list.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(dlg.suche, &focusIn);
    QCOMPARE(dlg.suche->text(), QString());
    QCOMPARE(dlg.QAdressen->RecordCount(), customers().size() - 1);

    // A search, then clearing the field: the search filter stays.
    dlg.suche->setText(QStringLiteral("c"));
    QCOMPARE(ints(column(dlg.QAdressen, QStringLiteral("KdNr"))), (QList<int>{5, 6}));
    dlg.suche->clear();
    QCOMPARE(ints(column(dlg.QAdressen, QStringLiteral("KdNr"))), (QList<int>{5, 6}));

    // A letter tab replaces the search; a search replaces the letter tab.
    dlg.control->setCurrentIndex(26);
    QCOMPARE(ints(column(dlg.QAdressen, QStringLiteral("KdNr"))), (QList<int>{12, 13}));
    dlg.suche->setText(QStringLiteral("be"));
    QCOMPARE(ints(column(dlg.QAdressen, QStringLiteral("KdNr"))), (QList<int>{4}));

    // Sorting keeps the filter: tab "B" by KdNr, then by Ort (descending numbers in the fixture).
    dlg.control->setCurrentIndex(2);
    emit dlg.DBGrid2->titleClicked(QStringLiteral("KdNr"));
    QCOMPARE(dlg.StatusPanel0->text(), QStringLiteral("KdNr"));
    QCOMPARE(column(dlg.QAdressen, QStringLiteral("KdNr")), (QVariantList{2, 3, 4, 5}));
    emit dlg.DBGrid2->titleClicked(QStringLiteral("Ort"));
    QCOMPARE(dlg.StatusPanel0->text(), QStringLiteral("Ort"));
    QCOMPARE(column(dlg.QAdressen, QStringLiteral("KdNr")), (QVariantList{5, 4, 3, 2}));
    // Only the grid's columns sort.
    dlg.SortBy(QStringLiteral("KdNr; drop table Adr"));
    QCOMPARE(dlg.sortField(), QStringLiteral("Ort"));

    // "--" removes the filter.
    dlg.control->setCurrentIndex(0);
    QCOMPARE(dlg.QAdressen->RecordCount(), customers().size() - 1);
    QVERIFY(prompts->shown.isEmpty());
}

void TstPickers::customerListInGermanOrder_data()
{
    QTest::addColumn<Dialect>("dialect");
    QTest::newRow("SQLite") << Dialect::SQLite;
    QTest::newRow("PostgreSQL") << Dialect::PostgreSQL;
}

// Names and places as a telephone book lists them, and a typed umlaut finds both letter cases, alike
// on both engines.
void TstPickers::customerListInGermanOrder()
{
    QFETCH(Dialect, dialect);
    LBTEST_NEED_SERVER(dialect);
    cleanup(); // a folder on the engine with these names only
    tf = new lbtest::TestFolder(true, dialect);
    QVERIFY2(tf->ok(), qPrintable(tf->error()));
    tf->openWork(QStringLiteral("LBconnection"));
    prompts = new ScriptedPrompter;
    const QStringList &names = lbtest::germanOrderedNames();
    for (int i : lbtest::germanNamesStoringOrder())
        exec(QStringLiteral("insert into Adr (KDNR, NAME1, ORT) values (?, ?, ?)"),
             {100 + i, names.at(i), names.at(names.size() - 1 - i)});

    TFAdressliste dlg;
    dlg.show();
    QCOMPARE(texts(column(dlg.QAdressen, QStringLiteral("Name1"))), names);
    emit dlg.DBGrid2->titleClicked(QStringLiteral("Ort"));
    QCOMPARE(texts(column(dlg.QAdressen, QStringLiteral("Ort"))), names);
    emit dlg.DBGrid2->titleClicked(QStringLiteral("Name1"));
    dlg.suche->setText(QStringLiteral("MÜLLER"));
    QCOMPARE(texts(column(dlg.QAdressen, QStringLiteral("Name1"))), (QStringList{"müller", "Müller"}));
    dlg.suche->setText(QStringLiteral("ölh"));
    QCOMPARE(texts(column(dlg.QAdressen, QStringLiteral("Name1"))), QStringList{"Ölhandel Lange"});
    QVERIFY(prompts->shown.isEmpty());
}

void TstPickers::customerSearchTextOnFocus_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("emptied");
    QTest::newRow("Tab from the list") << "tab" << true;
    QTest::newRow("Shift+Tab from OK") << "backtab" << true;
    QTest::newRow("click from the list") << "mouse" << true;
    QTest::newRow("window deactivated and re-activated") << "reactivate" << false;
    QTest::newRow("popup menu closed") << "popup" << false;
}

// Only a move into the search field from another control empties it; the window or a menu giving the
// focus back keeps what was typed.
void TstPickers::customerSearchTextOnFocus()
{
    QFETCH(QString, how);
    QFETCH(bool, emptied);
    TFAdressliste dlg;
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    QTest::mouseClick(dlg.suche, Qt::LeftButton);
    QCOMPARE(dlg.suche->text(), QString());
    QTest::keyClicks(dlg.suche, QStringLiteral("be"));
    QCOMPARE(ints(column(dlg.QAdressen, QStringLiteral("KdNr"))), QList<int>{4});

    int focusIns = 0;
    struct Counter : QObject {
        int *n;
        explicit Counter(int *count) : n(count) {}
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::FocusIn)
                ++*n;
            return false;
        }
    } counter(&focusIns);
    dlg.suche->installEventFilter(&counter);

    if (how == QLatin1String("tab")) {
        dlg.DBGrid2->setFocus();
        dlg.suche->setFocus(Qt::TabFocusReason);
    } else if (how == QLatin1String("backtab")) {
        dlg.Button1->setFocus();
        QTest::keyClick(dlg.Button1, Qt::Key_Backtab);
    } else if (how == QLatin1String("mouse")) {
        dlg.DBGrid2->setFocus();
        QTest::mouseClick(dlg.suche, Qt::LeftButton);
    } else if (how == QLatin1String("reactivate")) {
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QApplication::setActiveWindow(&dlg);
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
    } else {
        QMenu menu(dlg.suche);
        menu.addAction(QStringLiteral("Kopieren"));
        menu.popup(dlg.suche->mapToGlobal(QPoint(4, 4)));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        menu.close();
    }
    QCOMPARE(focusIns, 1);
    QVERIFY(dlg.suche->hasFocus());
    QCOMPARE(dlg.suche->text(), emptied ? QString() : QStringLiteral("be"));
    // An emptied field keeps the search in force.
    QCOMPARE(ints(column(dlg.QAdressen, QStringLiteral("KdNr"))), QList<int>{4});
    QVERIFY(prompts->shown.isEmpty());
}

void TstPickers::customerPick_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("locate");       // customer to move to; 0: none
    QTest::addColumn<QString>("action");   // "ok", "cancel", "dblclick"
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<int>("kdnr");
    QTest::addColumn<QString>("name");
    QTest::newRow("OK on a row") << -1 << "" << 6 << "ok" << true << 6 << "Cramer";
    QTest::newRow("double click") << -1 << "" << 9 << "dblclick" << true << 9 << "O'Neill";
    QTest::newRow("preset selects") << 11 << "" << 0 << "ok" << true << 11 << "Übel";
    QTest::newRow("first row without preset") << -1 << "" << 0 << "ok" << true << 20 << "[Klammer]";
    QTest::newRow("OK on empty list") << -1 << "xyz" << 0 << "ok" << true << 0 << "";
    QTest::newRow("Cancel") << -1 << "" << 6 << "cancel" << false << -1 << "";
}

void TstPickers::customerPick()
{
    QFETCH(int, preset);
    QFETCH(QString, typed);
    QFETCH(int, locate);
    QFETCH(QString, action);
    QFETCH(bool, confirmed);
    QFETCH(int, kdnr);
    QFETCH(QString, name);

    int fieldKdNr = 1234;
    QString fieldName = QStringLiteral("unchanged");
    lbtest::ModalScript runner([&](QDialog &d) {
        auto &dlg = dynamic_cast<TFAdressliste &>(d);
        if (!typed.isEmpty())
            dlg.suche->setText(typed);
        if (locate)
            QVERIFY(dlg.QAdressen->Locate(QStringLiteral("KdNr"), locate));
        if (action == QLatin1String("ok")) {
            click(d, "Button1");
        } else if (action == QLatin1String("dblclick")) {
            const QModelIndex idx = dlg.DBGrid2->model()->index(dlg.QAdressen->RecNo() - 1, 1);
            doubleClick(dlg.DBGrid2, idx);
        } else {
            click(d, "Button2");
        }
        fieldKdNr = dlg.SelectedKdNr;
        fieldName = dlg.SelectedName;
    });
    CustomerChoice out;
    out.name = QStringLiteral("before");
    QCOMPARE(PickCustomer(preset, &out, nullptr), confirmed);
    QCOMPARE(fieldKdNr, kdnr);
    QCOMPARE(fieldName, name);
    if (confirmed) {
        QCOMPARE(out.kdNr, kdnr);
        QCOMPARE(out.name, name);
    } else {
        QCOMPARE(out.name, QStringLiteral("before"));
    }
    QVERIFY(prompts->shown.isEmpty());
}

void TstPickers::customerMissingTemplate()
{
    QVERIFY(QFile::remove(tf->file(QStringLiteral("sql/lb-Adressliste.txt"))));
    lbtest::ModalScript runner([](QDialog &d) { click(d, "Button1"); });
    CustomerChoice out;
    QVERIFY(PickCustomer(-1, &out));
    QCOMPARE(prompts->shown.size(), 1);
    QVERIFY(prompts->last().contains(QStringLiteral("lb-Adressliste.txt")));
    QCOMPARE(out.kdNr, 0);
    QCOMPARE(out.name, QString());
}

// ---------------------------------------------------------------------------------------------
// Contact picker

void TstPickers::contactPick_data()
{
    QTest::addColumn<int>("kdnr");
    QTest::addColumn<QString>("chooseRow");   // row to put the list on; empty: stay on the first
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("partner");
    const QStringList list{QStringLiteral("Meier"), QStringLiteral("Anna Schulz"), QStringLiteral("Zoe Zeh")};
    QTest::newRow("first row") << 1 << "" << true << list << true << "Meier";
    QTest::newRow("another row") << 1 << "Anna Schulz" << true << list << true << "Anna Schulz";
    QTest::newRow("cancel") << 1 << "Anna Schulz" << false << list << false << "unchanged";
    QTest::newRow("no contacts, OK") << 2 << "" << true << QStringList{} << true << "";
}

void TstPickers::contactPick()
{
    QFETCH(int, kdnr);
    QFETCH(QString, chooseRow);
    QFETCH(bool, ok);
    QFETCH(QStringList, listed);
    QFETCH(bool, confirmed);
    QFETCH(QString, partner);
    // Ordered by name; a contact without a first name still shows its name.
    exec(QStringLiteral("insert into U_Adr_Personen (ADR_KDNr, NAME, VORNAME) values "
                        "(1, 'Zeh', 'Zoe'), (1, 'Schulz', 'Anna'), (1, 'Meier', NULL), (3, 'Fremd', 'Otto')"));
    QStringList shown;
    lbtest::ModalScript runner([&](QDialog &d) {
        auto &dlg = dynamic_cast<TFStdpartner &>(d);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Ansprechpartner wählen"));
        shown = texts(column(dlg.PartnerSQL, QStringLiteral("Partner")));
        if (!chooseRow.isEmpty())
            QVERIFY(dlg.PartnerSQL->Locate(QStringLiteral("Partner"), chooseRow));
        click(d, ok ? "Button1" : "Button2");
    });
    QString out = QStringLiteral("unchanged");
    QCOMPARE(PickContact(kdnr, &out), confirmed);
    QCOMPARE(shown, listed);
    QCOMPARE(out, partner);
}

// ---------------------------------------------------------------------------------------------
// To-do picker

void TstPickers::todoPick_data()
{
    QTest::addColumn<int>("kdnr");
    QTest::addColumn<int>("row");          // row to choose
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<int>("selectedId");   // dialog field after the run
    const QStringList open{QStringLiteral("Drucker"), QStringLiteral("Server")};
    QTest::newRow("OK on second") << 1 << 1 << true << open << true << 3;
    QTest::newRow("Cancel") << 1 << 1 << false << open << false << 0;
    QTest::newRow("no active items, OK") << 2 << 0 << true << QStringList{} << true << 0;
}

void TstPickers::todoPick()
{
    QFETCH(int, kdnr);
    QFETCH(int, row);
    QFETCH(bool, ok);
    QFETCH(QStringList, titles);
    QFETCH(bool, confirmed);
    QFETCH(int, selectedId);
    exec(QStringLiteral("insert into ToDo (ID, ID_Kunde, Titel, Aktiv) values "
                        "(1, 1, 'Drucker', 1), (2, 1, 'Erledigt', 0), (3, 1, 'Server', 1), (4, 2, 'Alt', 0), "
                        "(5, 3, 'Fremd', 1)"));
    QStringList shown;
    int field = -7;
    lbtest::ModalScript runner([&](QDialog &d) {
        auto &dlg = dynamic_cast<TftodoListe &>(d);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("ToDo Liste"));
        shown = texts(column(dlg.query, QStringLiteral("Titel")));
        dlg.query->setRecNo(row + 1);
        click(d, ok ? "Button1" : "Button2");
        field = dlg.SelectedId;
    });
    int out = -1;
    QCOMPARE(PickTodo(kdnr, &out), confirmed);
    QCOMPARE(shown, titles);
    QCOMPARE(field, selectedId);
    QCOMPARE(out, confirmed ? selectedId : -1);
}

// ---------------------------------------------------------------------------------------------
// Project picker

namespace {
void insertProjects()
{
    // Customer 1: two open, one closed; customer 2: one open.
    exec(QStringLiteral(
        "insert into Projekt (id, Nr, adrKdnr, Titel, Beginn, Ende, abgerechnet) values "
        "(10, 501, 1, 'Netzwerk', '2024-02-01 00:00:00', '2024-06-30 00:00:00', 0), "
        "(11, 502, 1, 'Backup', '2024-05-01 00:00:00', NULL, 0), "
        "(12, 503, 1, 'Altprojekt', '2023-01-01 00:00:00', '2023-03-31 00:00:00', 1), "
        "(20, 601, 2, 'Umzug', '2024-03-01 00:00:00', '2024-04-01 00:00:00', 0)"));
}
} // namespace

void TstPickers::projectTabs_data()
{
    QTest::addColumn<int>("customer");
    QTest::addColumn<int>("tab");
    QTest::addColumn<QVariantList>("nrs");   // in list order ("beginn desc")
    QTest::newRow("open only") << 1 << 0 << QVariantList{502, 501};
    QTest::newRow("all, closed included") << 1 << 1 << QVariantList{502, 501, 503};
    QTest::newRow("other customer") << 2 << 1 << QVariantList{601};
    QTest::newRow("customer 0") << 0 << 1 << QVariantList{};
    QTest::newRow("customer -1") << -1 << 0 << QVariantList{};
    QTest::newRow("customer without projects") << 5 << 0 << QVariantList{};
}

void TstPickers::projectTabs()
{
    QFETCH(int, customer);
    QFETCH(int, tab);
    QFETCH(QVariantList, nrs);
    insertProjects();
    TFProjektliste dlg;
    QCOMPARE(dlg.SelectedProjectId, 0);
    QCOMPARE(dlg.SelectedProjectNr, -1);
    QCOMPARE(dlg.control->tabText(0), QStringLiteral("Offene Projekte"));
    QCOMPARE(dlg.control->tabText(1), QStringLiteral("Abgerechnete Projekte"));
    QCOMPARE(dlg.control->currentIndex(), 0);
    dlg.CustomerKdNr = customer;
    dlg.show();
    dlg.control->setCurrentIndex(tab);
    QCOMPARE(column(dlg.QProjekte, QStringLiteral("Nr")), nrs);
    QCOMPARE(dlg.StatusPanel0->text(), QStringLiteral("beginn desc"));
    QCOMPARE(dlg.StatusPanel1->text(), QStringLiteral("Sortieren durch Klick auf Spaltentitel"));
    QVERIFY(prompts->shown.isEmpty());
}

void TstPickers::projectSortResetsOnTabAndCustomerChange()
{
    insertProjects();
    exec(QStringLiteral("insert into Projekt (id, Nr, adrKdnr, Titel, Beginn, abgerechnet) values "
                        "(21, 602, 2, 'Archiv', '2024-01-01 00:00:00', 0)"));
    // The "Kunde" button: the customer picker answers with customer 2.
    lbtest::ModalScript runner([](QDialog &d) {
        auto &dlg = dynamic_cast<TFAdressliste &>(d);
        QVERIFY(dlg.QAdressen->Locate(QStringLiteral("KdNr"), 2));
        click(d, "Button1");
    });
    TFProjektliste dlg;
    dlg.CustomerKdNr = 1;
    dlg.show();
    emit dlg.Liste->titleClicked(QStringLiteral("Titel"));
    QCOMPARE(dlg.StatusPanel0->text(), QStringLiteral("Titel"));
    QCOMPARE(column(dlg.QProjekte, QStringLiteral("Titel")),
             (QVariantList{QStringLiteral("Backup"), QStringLiteral("Netzwerk")}));
    emit dlg.Liste->titleClicked(QStringLiteral("Nr"));
    QCOMPARE(column(dlg.QProjekte, QStringLiteral("Nr")), (QVariantList{501, 502}));
    // A tab change goes back to "beginn desc".
    dlg.control->setCurrentIndex(1);
    QCOMPARE(dlg.StatusPanel0->text(), QStringLiteral("beginn desc"));
    QCOMPARE(column(dlg.QProjekte, QStringLiteral("Nr")), (QVariantList{502, 501, 503}));
    // So does a customer change.
    emit dlg.Liste->titleClicked(QStringLiteral("Titel"));
    dlg.btkunde->click();
    QCOMPARE(dlg.CustomerKdNr, 2);
    QCOMPARE(dlg.sortExpression(), QStringLiteral("beginn desc"));
    QCOMPARE(column(dlg.QProjekte, QStringLiteral("Nr")), (QVariantList{601, 602}));
    // No text beyond the fixed sorts reaches the statement.
    QVERIFY_THROWS_EXCEPTION(DbError, dlg.LoadProjectList(QStringLiteral("Nr; delete from Projekt")));
    QVERIFY(prompts->shown.isEmpty());
}

void TstPickers::projectPick_data()
{
    QTest::addColumn<int>("customer");
    QTest::addColumn<int>("chooseId");     // project to move to; 0: stay
    QTest::addColumn<bool>("noProject");   // tick "Kein Projekt"
    QTest::addColumn<QString>("action");   // "ok", "dblclick", "cancel", "kunde-cancel"
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("nr");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QDate>("begin");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<int>("customerAfter");
    QTest::newRow("OK on a row") << 1 << 10 << false << "ok" << true << 10 << 501 << "Netzwerk"
                                 << QDate(2024, 2, 1) << QDate(2024, 6, 30) << 1;
    QTest::newRow("double click, no end date") << 1 << 11 << false << "dblclick" << true << 11 << 502 << "Backup"
                                               << QDate(2024, 5, 1) << QDate() << 1;
    QTest::newRow("Kein Projekt wins over a row") << 1 << 10 << true << "ok" << true << 0 << -1 << ""
                                                  << QDate() << QDate() << 1;
    QTest::newRow("OK on empty list") << 5 << 0 << false << "ok" << true << 0 << 0 << "" << QDate() << QDate() << 5;
    QTest::newRow("Kein Projekt on empty list") << -1 << 0 << true << "ok" << true << 0 << -1 << "" << QDate()
                                                << QDate() << -1;
    QTest::newRow("Cancel") << 1 << 10 << false << "cancel" << false << 0 << -1 << "" << QDate() << QDate() << 1;
    QTest::newRow("Kunde, then Cancel: customer changed") << 1 << 0 << false << "kunde-cancel" << false << 0 << -1
                                                          << "" << QDate() << QDate() << 2;
}

void TstPickers::projectPick()
{
    QFETCH(int, customer);
    QFETCH(int, chooseId);
    QFETCH(bool, noProject);
    QFETCH(QString, action);
    QFETCH(bool, confirmed);
    QFETCH(int, id);
    QFETCH(int, nr);
    QFETCH(QString, title);
    QFETCH(QDate, begin);
    QFETCH(QDate, end);
    QFETCH(int, customerAfter);
    insertProjects();

    int fieldId = -9, fieldNr = -9, fieldCustomer = -9;
    QString fieldTitle = QStringLiteral("x");
    QDateTime fieldBegin, fieldEnd;
    lbtest::ModalScript runner([&](QDialog &d) {
        if (auto *picker = dynamic_cast<TFAdressliste *>(&d)) {
            QVERIFY(picker->QAdressen->Locate(QStringLiteral("KdNr"), 2));
            click(d, "Button1");
            return;
        }
        auto &dlg = dynamic_cast<TFProjektliste &>(d);
        QVERIFY(dlg.btkunde->isVisible());
        if (chooseId)
            QVERIFY(dlg.QProjekte->Locate(QStringLiteral("id"), chooseId));
        dlg.NP->setChecked(noProject);
        if (action == QLatin1String("ok")) {
            click(d, "Button1");
        } else if (action == QLatin1String("dblclick")) {
            const QModelIndex idx = dlg.Liste->model()->index(dlg.QProjekte->RecNo() - 1, 1);
            doubleClick(dlg.Liste, idx);
        } else {
            if (action == QLatin1String("kunde-cancel"))
                dlg.btkunde->click();
            click(d, "Button2");
        }
        fieldId = dlg.SelectedProjectId;
        fieldNr = dlg.SelectedProjectNr;
        fieldTitle = dlg.SelectedTitle;
        fieldBegin = dlg.SelectedBegin;
        fieldEnd = dlg.SelectedEnd;
        fieldCustomer = dlg.CustomerKdNr;
    });
    ProjectChoice out;
    out.title = QStringLiteral("before");
    QCOMPARE(PickProject({customer, true}, &out), confirmed);
    QCOMPARE(fieldId, id);
    QCOMPARE(fieldNr, nr);
    QCOMPARE(fieldTitle, title);
    QCOMPARE(fieldBegin.date(), begin);
    QCOMPARE(fieldEnd.date(), end);
    QCOMPARE(fieldBegin.isValid(), begin.isValid());
    QCOMPARE(fieldCustomer, customerAfter);
    if (confirmed) {
        QCOMPARE(out.projectId, id);
        QCOMPARE(out.projectNr, nr);
        QCOMPARE(out.title, title);
        QCOMPARE(out.begin, fieldBegin);
        QCOMPARE(out.end, fieldEnd);
        QCOMPARE(out.customerKdNr, customerAfter);
        QCOMPARE(out.noProject(), id == 0);
    } else {
        QCOMPARE(out.title, QStringLiteral("before"));
    }
    QVERIFY(prompts->shown.isEmpty());
}

void TstPickers::projectCustomerButtonHiddenOnRequest()
{
    bool visible = true;
    lbtest::ModalScript runner([&](QDialog &d) {
        visible = dynamic_cast<TFProjektliste &>(d).btkunde->isVisible();
        click(d, "Button2");
    });
    QVERIFY(!PickProject({1, false}, nullptr));
    QVERIFY(!visible);
}

// ---------------------------------------------------------------------------------------------
// Errors in handlers

void TstPickers::okWithIncompleteTemplate_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("missing");
    // The lists open (the sort column is in the table), but OK reads a column the template left out.
    QTest::newRow("customer picker without Name1") << "lb-Adressliste.txt" << "SELECT Adr.KdNr, Adr.Ort FROM Adr"
                                                   << "Name1";
    QTest::newRow("project picker without ende")
        << "lb-projektliste.txt" << "SELECT Projekt.id, Projekt.Nr, Projekt.Titel, Projekt.Beginn FROM Projekt"
        << "ende";
}

// OK on a row the picker cannot read shows the error and leaves the dialog open.
void TstPickers::okWithIncompleteTemplate()
{
    QFETCH(QString, file);
    QFETCH(QString, sql);
    QFETCH(QString, missing);
    insertProjects();
    QFile f(tf->file(QStringLiteral("sql/") + file));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(sql.toUtf8());
    f.close();

    bool stayedOpen = false;
    lbtest::ModalScript runner([&](QDialog &d) {
        QVERIFY(prompts->shown.isEmpty());
        click(d, "Button1");
        stayedOpen = d.isVisible() && d.result() != QDialog::Accepted;
        click(d, "Button2");
    });
    const bool picked = file == QLatin1String("lb-Adressliste.txt") ? PickCustomer(-1, nullptr)
                                                                    : PickProject({1, true}, nullptr);
    QVERIFY(!picked);
    QVERIFY(stayedOpen);
    QCOMPARE(prompts->shown.size(), 1);
    QVERIFY2(prompts->last().contains(missing), qPrintable(prompts->last()));
}

QTEST_MAIN(TstPickers)
#include "tst_pickers.moc"
