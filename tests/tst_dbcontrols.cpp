#include "core/controls/DbControls.h"
#include "core/controls/DbGrid.h"
#include "core/data/Db.h"
#include "core/data/DisplayFormat.h"
#include "core/data/Prompter.h"
#include "support/TestFolder.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QToolButton>
#include <QtTest>
#include <ctime>
#include <set>

using namespace lb;

namespace {

void exec(QSqlDatabase db, const QString &sql, const QVariantList &params = {})
{
    QString err;
    QVERIFY2(Db::exec(db, sql, params, &err), qPrintable(err));
}

// Counts the rows a view asks for, to prove it never walks the whole dataset.
class CountingModel : public DatasetModel {
public:
    using DatasetModel::DatasetModel;
    mutable std::set<int> rowsAsked;
    QVariant data(const QModelIndex &index, int role) const override
    {
        rowsAsked.insert(index.row());
        return DatasetModel::data(index, role);
    }
};

} // namespace

class TstDbControls : public QObject {
    Q_OBJECT
    lbtest::TestFolder *tf = nullptr;
    QSqlDatabase db;
    ScriptedPrompter *prompts = nullptr;

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formatValue_data();
    void formatValue();
    void parseGermanNumber_data();
    void parseGermanNumber();
    void parseGermanDate_data();
    void parseGermanDate();

    void editTypingEditsAndPosts();
    void editNumberFieldFormatsAndRefusesBadText();
    void editShowsDatasetErrorAndRedisplays();
    void controlsDisabledWhileClosedOrEmpty();
    void checkBoxWritesZeroOne();
    void dateAndTimeEdits();
    void memoAndComboWriteText();
    void lookupComboWritesKey();
    void navigatorButtonsFollowState();
    void navigatorPostRefusesPendingBadText();
    void gridShowsRowsAndFormats();
    void gridAndDatasetMoveTogether();
    void gridInsertRowAndEditing();
    void gridOnMillionRowsAsksOnlyVisibleRows();
};

void TstDbControls::initTestCase()
{
    // The users' zone: wall times must not move with summer time.
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void TstDbControls::init()
{
    tf = new lbtest::TestFolder;
    QVERIFY2(tf->ok(), qPrintable(tf->error()));
    db = tf->openWork("ctl");
    const QStringList names{"Meier", "Bauer", "Zander", "Otto", "Albers"};
    for (int i = 0; i < names.size(); ++i)
        exec(db, "INSERT INTO Adr (KDNR, NAME1, kmpreis, deaktiviert) VALUES (?, ?, ?, 0)",
             {10001 + i, names[i], 1234.5 * (i + 1)});
    exec(db, "INSERT INTO Feiertage (Tag, Beschreibung) VALUES ('2026-01-01 00:00:00', 'Neujahr'), "
             "('2026-04-03 00:00:00', 'Karfreitag'), ('2026-12-25 00:00:00', 'Weihnachten')");
    prompts = new ScriptedPrompter;
}

void TstDbControls::cleanup()
{
    delete prompts;
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("ctl");
    delete tf;
}

// --- formatting ------------------------------------------------------------------------------

void TstDbControls::formatValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("expected");

    const QDateTime thu(QDate(2026, 3, 5), QTime(7, 45));
    QTest::newRow("hours grouped") << QVariant(1234.5) << "#,##0.00 h" << "1.234,50 h";
    QTest::newRow("2.675 rounds up") << QVariant(2.675) << "0.00" << "2,68";
    QTest::newRow("1.005 rounds up") << QVariant(1.005) << "0.00" << "1,01";
    QTest::newRow("0.125 half away") << QVariant(0.125) << "0.00" << "0,13";
    QTest::newRow("-1.5 half away") << QVariant(-1.5) << "0" << "-2";
    QTest::newRow("minutes") << QVariant(45) << "#0 Min" << "45 Min";
    QTest::newRow("millions") << QVariant(1234567.891) << "#,##0.00" << "1.234.567,89";
    QTest::newRow("carry into group") << QVariant(999.995) << "#,##0.00 €" << "1.000,00 €";
    QTest::newRow("negative zero") << QVariant(-0.001) << "#,##0.00" << "0,00";
    QTest::newRow("forced zeros") << QVariant(7) << "000" << "007";
    QTest::newRow("optional decimals") << QVariant(2.5) << "0.##" << "2,5";
    QTest::newRow("optional decimals whole") << QVariant(2.0) << "0.##" << "2";
    QTest::newRow("optional digit of zero") << QVariant(0) << "Nr: #" << "Nr: ";
    QTest::newRow("prefix literal") << QVariant(17) << "Nr: #" << "Nr: 17";
    QTest::newRow("negative section") << QVariant(-1234) << "#,##0;(#,##0)" << "(1.234)";
    QTest::newRow("zero section") << QVariant(0.0) << "0.00;-0.00;'-'" << "-";
    QTest::newRow("big integer exact") << QVariant(qlonglong(9007199254740993LL)) << "#,##0" << "9.007.199.254.740.993";
    QTest::newRow("plain float") << QVariant(1234.5) << "" << "1234,5";
    QTest::newRow("plain sum") << QVariant(0.1 + 0.2) << "" << "0,3";
    QTest::newRow("plain huge") << QVariant(1e20) << "" << "1E20";
    QTest::newRow("plain integer") << QVariant(42) << "" << "42";
    QTest::newRow("stored number text") << QVariant("2.675") << "0.00" << "2,68";
    QTest::newRow("date slash") << QVariant(thu) << "dd/mm/yyyy" << "05.03.2026";
    QTest::newRow("date points") << QVariant(thu) << "dd.mm.yyyy" << "05.03.2026";
    QTest::newRow("time") << QVariant(thu) << "hh:mm" << "07:45";
    QTest::newRow("date time") << QVariant(thu) << "dd/mm/yyyy hh:mm" << "05.03.2026 07:45";
    QTest::newRow("three-letter year") << QVariant(thu) << "dd/mm/yyy hh:mm" << "05.03.2026 07:45";
    QTest::newRow("short forms") << QVariant(thu) << "d.m.yy" << "5.3.26";
    QTest::newRow("weekday short") << QVariant(QDateTime(QDate(2026, 3, 8), QTime(0, 0))) << "ddd" << "So";
    QTest::newRow("weekday long") << QVariant(QDateTime(QDate(2026, 3, 5), QTime(0, 0))) << "dddd" << "Donnerstag";
    QTest::newRow("month name") << QVariant(thu) << "d. mmmm yyyy" << "5. März 2026";
    QTest::newRow("quoted literal") << QVariant(thu) << "hh:mm 'Uhr'" << "07:45 Uhr";
    QTest::newRow("stored date text") << QVariant("2026-03-05 07:45:00") << "hh:mm" << "07:45";
    QTest::newRow("default date") << QVariant(QDateTime(QDate(2026, 3, 5), QTime(0, 0))) << "" << "05.03.2026";
    QTest::newRow("default date time") << QVariant(thu) << "" << "05.03.2026 07:45:00";
    QTest::newRow("default time of day") << QVariant(QDateTime(TimeBaseDate(), QTime(7, 45))) << "" << "07:45:00";
    QTest::newRow("summer day number") << QVariant(46204.75) << "dd/mm/yyyy hh:mm" << "01.07.2026 18:00";
    QTest::newRow("null") << QVariant() << "#,##0.00" << "";
    QTest::newRow("text") << QVariant("Müller") << "" << "Müller";
}

void TstDbControls::formatValue()
{
    QFETCH(QVariant, value);
    QFETCH(QString, mask);
    QFETCH(QString, expected);
    QCOMPARE(FormatValue(value, mask), expected);
}

void TstDbControls::parseGermanNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");
    QTest::newRow("grouped") << "1.234,5" << true << 1234.5;
    QTest::newRow("comma") << "12,5" << true << 12.5;
    QTest::newRow("point without comma") << "12.5" << true << 12.5;
    QTest::newRow("sign and blanks") << " -3,25 " << true << -3.25;
    QTest::newRow("bad grouping") << "1.23,4" << false << 0.0;
    QTest::newRow("two commas") << "1,2,3" << false << 0.0;
    QTest::newRow("comma only") << "," << false << 0.0;
    QTest::newRow("exponent") << "1e5" << false << 0.0;
    QTest::newRow("empty") << "" << false << 0.0;
}

void TstDbControls::parseGermanNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    double v = 0;
    QCOMPARE(ParseGermanNumber(text, &v), ok);
    if (ok)
        QCOMPARE(v, value);
}

void TstDbControls::parseGermanDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    const QDateTime d(QDate(2026, 3, 5), QTime(0, 0));
    QTest::newRow("short") << "5.3.2026" << d;
    QTest::newRow("padded") << "05.03.2026" << d;
    QTest::newRow("two-digit year 20xx") << "05.03.26" << d;
    QTest::newRow("two-digit year 19xx") << "05.03.75" << QDateTime(QDate(1975, 3, 5), QTime(0, 0));
    QTest::newRow("no year") << "5.3." << QDateTime(QDate(QDate::currentDate().year(), 3, 5), QTime(0, 0));
    QTest::newRow("with time") << "05.03.2026 07:45" << QDateTime(QDate(2026, 3, 5), QTime(7, 45));
    QTest::newRow("no such day") << "31.02.2026" << QDateTime();
    QTest::newRow("bad time") << "05.03.2026 25:00" << QDateTime();
    QTest::newRow("year glued to month") << "5.32026" << QDateTime();
    QTest::newRow("text") << "morgen" << QDateTime();
}

void TstDbControls::parseGermanDate()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    QCOMPARE(ParseGermanDate(text), expected);
}

// --- controls --------------------------------------------------------------------------------

void TstDbControls::editTypingEditsAndPosts()
{
    Dataset ds(db);
    ds.setTableName("Adr");
    ds.Open();
    DBEdit edit;
    edit.setDataSource(&ds, "NAME1");
    QCOMPARE(edit.maxLength(), 60); // VARCHAR(60)
    QCOMPARE(edit.text(), QString("Meier"));

    edit.setFocus();
    edit.selectAll();
    QTest::keyClicks(&edit, "Krueger");
    QCOMPARE(ds.state(), Dataset::State::Edit);
    QCOMPARE(ds.value("NAME1").toString(), QString("Krueger"));
    ds.Post(); // a post from elsewhere sees what was typed
    QCOMPARE(Db::scalar(db, "SELECT NAME1 FROM Adr WHERE KDNR = 10001").toString(), QString("Krueger"));

    ds.Next();
    QCOMPARE(edit.text(), QString("Bauer"));

    DBEdit plz;
    plz.setDataSource(&ds, "PLZ");
    QCOMPARE(plz.maxLength(), 8);
    QTest::keyClicks(&plz, "123456789");
    QCOMPARE(ds.value("PLZ").toString(), QString("12345678"));
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Delete);
    QVERIFY(ds.value("NAME1").isNull()); // empty text stores null
    ds.Cancel();
    QCOMPARE(edit.text(), QString("Bauer"));
    QCOMPARE(plz.text(), QString());
}

void TstDbControls::editNumberFieldFormatsAndRefusesBadText()
{
    Dataset ds(db);
    ds.setTableName("Adr");
    ds.Open();
    ds.setDisplay("kmpreis", "Preis", 0, "#,##0.00");
    QWidget window;
    DBEdit other(&window), price(&window); // the first one takes the focus
    price.setDataSource(&ds, "kmpreis");
    other.setDataSource(&ds, "ORT");
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(price.text(), QString("1.234,50")); // display mask while not edited

    price.setFocus();
    QCOMPARE(price.text(), QString("1234,5")); // plain form to edit
    price.selectAll();
    QTest::keyClicks(&price, "2,75");
    QCOMPARE(ds.value("kmpreis").toDouble(), 2.75);

    price.selectAll();
    QTest::keyClicks(&price, "zwei");
    QVERIFY(prompts->shown.isEmpty()); // nothing said while typing
    QVERIFY(!price.commit());
    QCOMPARE(prompts->shown.size(), 1);
    QCOMPARE(prompts->shown[0].kind, MsgKind::Error);
    QVERIFY(prompts->last().contains("zwei"));
    QCOMPARE(ds.value("kmpreis").toDouble(), 2.75);
    QCOMPARE(price.text(), QString("2,75")); // the field's value again

    other.setFocus();
    QCOMPARE(price.text(), QString("2,75"));
    ds.Post();
    QCOMPARE(price.text(), QString("2,75"));
    ds.setDisplay("kmpreis", "Preis", 0, "#,##0.000");
    ds.Refresh();
    QCOMPARE(price.text(), QString("2,750"));
}

void TstDbControls::editShowsDatasetErrorAndRedisplays()
{
    Dataset ds(db);
    ds.setTableName("Adr");
    ds.BeforeEdit = [](Dataset &) { throw DbError("Der Datensatz ist gesperrt."); };
    ds.Open();
    DBEdit edit;
    edit.setDataSource(&ds, "NAME1");
    QTest::keyClicks(&edit, "x");
    QCOMPARE(prompts->messages(), QStringList{"Der Datensatz ist gesperrt."});
    QCOMPARE(ds.state(), Dataset::State::Browse);
    QCOMPARE(edit.text(), QString("Meier"));
}

void TstDbControls::controlsDisabledWhileClosedOrEmpty()
{
    Dataset ds(db);
    ds.setTableName("Feiertage");
    ds.setFilter("1 = 0");
    ds.setFiltered(true);
    DBEdit edit;
    DBCheckBox check;
    edit.setDataSource(&ds, "Beschreibung");
    check.setDataSource(&ds, "ID");
    QVERIFY(!edit.isEnabled());
    ds.Open();
    QVERIFY(!edit.isEnabled()); // open, but no row
    QVERIFY(!check.isEnabled());
    ds.Insert();
    QVERIFY(edit.isEnabled());
    QTest::keyClicks(&edit, "Tag der Einheit");
    ds.Post();
    ds.Close();
    QVERIFY(!edit.isEnabled());
    QCOMPARE(edit.text(), QString());

    // A control the window disabled stays disabled when rows come again.
    ds.setFiltered(false);
    ds.Open();
    QVERIFY(edit.isEnabled());
    edit.setEnabled(false);
    ds.Close();
    ds.Open();
    QVERIFY(!edit.isEnabled());
    QCOMPARE(edit.text(), QString("Neujahr"));
}

void TstDbControls::checkBoxWritesZeroOne()
{
    Dataset ds(db);
    ds.setTableName("Adr");
    ds.Open();
    DBCheckBox box;
    box.setDataSource(&ds, "deaktiviert");
    QVERIFY(!box.isChecked());
    box.click();
    QVERIFY(box.isChecked());
    QCOMPARE(ds.state(), Dataset::State::Edit);
    ds.Post();
    QCOMPARE(Db::scalar(db, "SELECT deaktiviert FROM Adr WHERE KDNR = 10001").toInt(), 1);
    box.click();
    ds.Post();
    QCOMPARE(Db::scalar(db, "SELECT deaktiviert FROM Adr WHERE KDNR = 10001").toInt(), 0);

    box.setReadOnly(true);
    box.click();
    QVERIFY(!box.isChecked());
    QCOMPARE(ds.state(), Dataset::State::Browse);
}

void TstDbControls::dateAndTimeEdits()
{
    exec(db, "INSERT INTO Urlaub (MAid, von, bis) VALUES (1, '2026-07-01 08:30:00', '2026-07-10 00:00:00')");
    Dataset ds(db);
    ds.setTableName("Urlaub");
    ds.Open();
    DBDateEdit from, to;
    DBTimeEdit fromTime, edited;
    from.setDataSource(&ds, "von");
    from.setKeepTime(true);
    to.setDataSource(&ds, "bis");
    fromTime.setDataSource(&ds, "von");
    fromTime.setKeepDate(true);
    edited.setDataSource(&ds, "bearbeitet");
    QCOMPARE(from.text(), QString("01.07.2026 08:30"));
    QCOMPARE(to.text(), QString("10.07.2026"));
    QCOMPARE(fromTime.text(), QString("08:30"));

    from.selectAll();
    QTest::keyClicks(&from, "2.7.26");
    QCOMPARE(ds.value("von").toString(), QString("2026-07-02 08:30:00")); // time kept
    fromTime.selectAll();
    QTest::keyClicks(&fromTime, "9:15");
    QCOMPARE(ds.value("von").toString(), QString("2026-07-02 09:15:00")); // date kept
    QTest::keyClicks(&edited, "7:45");
    QCOMPARE(ds.value("bearbeitet").toString(), QString("1899-12-30 07:45:00")); // time of day
    to.selectAll();
    QTest::keyClick(&to, Qt::Key_Backspace);
    QVERIFY(ds.value("bis").isNull());
    QTest::keyClicks(&to, "31.2.2026");
    QVERIFY(!to.commit());
    QVERIFY(prompts->last().contains("kein gültiges Datum"));
    ds.Post();
    QCOMPARE(Db::scalar(db, "SELECT von FROM Urlaub").toString(), QString("2026-07-02 09:15:00"));
    QVERIFY(Db::scalar(db, "SELECT bis FROM Urlaub").isNull());
}

void TstDbControls::memoAndComboWriteText()
{
    Dataset ds(db);
    ds.setTableName("Urlaub");
    ds.Open();
    ds.Insert();
    DBMemo memo;
    memo.setDataSource(&ds, "bemerkung");
    memo.setFocus();
    QTest::keyClicks(&memo, QString(205, 'a'));
    QCOMPARE(memo.toPlainText().size(), 200); // VARCHAR(200)
    QCOMPARE(ds.value("bemerkung").toString().size(), 200);

    DBComboBox fixed, free;
    fixed.setItems({"Urlaub", "Krankheit", "Schule"});
    fixed.setDataSource(&ds, "grund");
    QCOMPARE(fixed.currentIndex(), -1);
    fixed.setCurrentIndex(1);
    emit fixed.activated(1);
    QCOMPARE(ds.value("grund").toString(), QString("Krankheit"));

    free.setEditable(true);
    free.setDataSource(&ds, "bearbeitetvon");
    QTest::keyClicks(free.lineEdit(), "ABCDEFG");
    QCOMPARE(ds.value("bearbeitetvon").toString(), QString("ABCDE")); // the dataset cuts to the width
    ds.Post();
    QCOMPARE(Db::scalar(db, "SELECT grund FROM Urlaub").toString(), QString("Krankheit"));
    QCOMPARE(fixed.currentText(), QString("Krankheit"));
}

void TstDbControls::lookupComboWritesKey()
{
    exec(db, "INSERT INTO Urlaub (MAid, idStatus) VALUES (1, 2)");
    Dataset states(db), ds(db);
    states.setTableName("Urlaubstatus");
    states.Open();
    ds.setTableName("Urlaub");
    ds.addLookupField("StatusText", "idStatus", &states, "id", "status", 20);
    ds.Open();

    DBLookupComboBox byList, byField;
    byList.setListSource(&states, "id", "status");
    byList.setDataSource(&ds, "idStatus");
    byField.setDataSource(&ds, "StatusText");
    QCOMPARE(byList.count(), 3);
    QCOMPARE(byList.currentText(), QString("Genehmigt"));
    QCOMPARE(byField.currentText(), QString("Genehmigt"));

    byList.setCurrentIndex(2);
    emit byList.activated(2);
    QCOMPARE(ds.value("idStatus").toInt(), 3);
    QCOMPARE(byField.currentText(), QString("Abgelehnt")); // follows through the look-up field

    byField.setCurrentIndex(0);
    emit byField.activated(0);
    QCOMPARE(ds.value("idStatus").toInt(), 1); // a look-up field writes its key field
    QCOMPARE(byList.currentText(), QString("Beantragt"));
    ds.Post();
    QCOMPARE(Db::scalar(db, "SELECT idStatus FROM Urlaub").toInt(), 1);
}

void TstDbControls::navigatorButtonsFollowState()
{
    Dataset ds(db);
    ds.setTableName("Adr");
    DBNavigator nav;
    nav.setDataSource(&ds);
    const QList<DBNavigator::Button> all{DBNavigator::First, DBNavigator::Prior, DBNavigator::Next,
                                         DBNavigator::Last,  DBNavigator::Insert, DBNavigator::Delete,
                                         DBNavigator::Edit,  DBNavigator::Post,   DBNavigator::Cancel,
                                         DBNavigator::Refresh};
    auto enabled = [&] {
        QString s;
        for (auto b : all)
            s += nav.button(b)->isEnabled() ? '1' : '0';
        return s;
    };
    QCOMPARE(nav.button(DBNavigator::Next)->toolTip(), QString("Nächster Datensatz"));
    QCOMPARE(nav.button(DBNavigator::Cancel)->toolTip(), QString("Änderungen verwerfen"));
    //                      FPNLIDEPCR
    QCOMPARE(enabled(), QString("0000000000"));
    ds.Open();
    QCOMPARE(enabled(), QString("0011111001"));
    nav.trigger(DBNavigator::Next);
    QCOMPARE(enabled(), QString("1111111001"));
    nav.trigger(DBNavigator::Edit);
    QCOMPARE(ds.state(), Dataset::State::Edit);
    QCOMPARE(enabled(), QString("1111110111"));
    nav.trigger(DBNavigator::Cancel);
    nav.trigger(DBNavigator::Last);
    QCOMPARE(enabled(), QString("1100111001"));
    nav.setReadOnly(true);
    QCOMPARE(enabled(), QString("1100000001"));
    nav.setReadOnly(false);

    // Delete asks first.
    prompts->answers << Answer::No;
    nav.trigger(DBNavigator::Delete);
    QCOMPARE(ds.RecordCount(), 5);
    QCOMPARE(prompts->last(), QString("Datensatz löschen?"));
    prompts->answers << Answer::Yes;
    nav.trigger(DBNavigator::Delete);
    QCOMPARE(ds.RecordCount(), 4);

    nav.setVisibleButtons(DBNavigator::First | DBNavigator::Prior | DBNavigator::Next | DBNavigator::Last);
    QVERIFY(nav.button(DBNavigator::Post)->isHidden());
    QVERIFY(!nav.button(DBNavigator::Next)->isHidden());
}

void TstDbControls::navigatorPostRefusesPendingBadText()
{
    Dataset ds(db);
    ds.setTableName("Adr");
    ds.Open();
    DBEdit km, name;
    km.setDataSource(&ds, "km");
    name.setDataSource(&ds, "NAME1");
    DBNavigator nav;
    nav.setDataSource(&ds);
    QTest::keyClicks(&name, "x");
    QTest::keyClicks(&km, "1,5"); // not a whole number
    nav.trigger(DBNavigator::Post);
    QCOMPARE(ds.state(), Dataset::State::Edit); // not posted
    QVERIFY(prompts->last().contains("1,5"));
    nav.trigger(DBNavigator::Post);
    QCOMPARE(ds.state(), Dataset::State::Browse);
    QCOMPARE(Db::scalar(db, "SELECT NAME1 FROM Adr WHERE KDNR = 10001").toString(), QString("Meierx"));
}

void TstDbControls::gridShowsRowsAndFormats()
{
    Dataset ds(db);
    ds.setTableName("Adr");
    ds.setIndexFieldNames("NAME1");
    ds.Open();
    ds.setDisplay("kmpreis", "Preis", 0, "#,##0.00");
    DBGrid grid;
    grid.setDataSource(&ds);
    auto *m = grid.datasetModel();
    QCOMPARE(m->rowCount(), ds.RecordCount());
    QCOMPARE(m->columnCount(), ds.FieldCount());
    const int price = ds.FieldIndex("kmpreis");
    QCOMPARE(m->headerData(price, Qt::Horizontal).toString(), QString("Preis"));
    QCOMPARE(m->index(0, price).data().toString(), QString("6.172,50")); // Albers, fifth inserted
    QCOMPARE(m->index(0, price).data(Qt::EditRole).toString(), QString("6172,5"));

    grid.setColumns({{"NAME1", "Name", 20, {}, 0}, {"kmpreis", {}, 0, "0", 0}, {"gibtsnicht", "?", 0, {}, 0}});
    QCOMPARE(m->columnCount(), 3);
    QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QString("Name"));
    QCOMPARE(m->index(1, 0).data().toString(), QString("Bauer"));
    QCOMPARE(m->index(1, 1).data().toString(), QString("2469")); // the column's mask wins
    QCOMPARE(m->index(1, 2).data().toString(), QString());
    QVERIFY(grid.columnWidth(0) > grid.columnWidth(2));

    Dataset days(db);
    days.setTableName("Feiertage");
    days.Open();
    days.setDisplay("Tag", "Tag", 0, "ddd dd/mm/yyyy");
    grid.setDataSource(&days);
    grid.setColumns({});
    QCOMPARE(m->rowCount(), 3);
    QCOMPARE(m->index(1, days.FieldIndex("Tag")).data().toString(), QString("Fr 03.04.2026"));
    ds.Close();
    days.Close();
    QCOMPARE(m->rowCount(), 0);
}

void TstDbControls::gridAndDatasetMoveTogether()
{
    Dataset ds(db);
    ds.setTableName("Adr");
    ds.Open();
    DBGrid grid;
    grid.setDataSource(&ds);
    QSignalSpy activated(&grid, &DBGrid::rowActivated);
    QSignalSpy titles(&grid, &DBGrid::titleClicked);
    grid.resize(700, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(grid.currentIndex().row(), 0);

    const QModelIndex third = grid.model()->index(2, 1);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(third).center());
    QCOMPARE(ds.RecNo(), 3);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(third).center());
    QCOMPARE(activated.size(), 1);
    QCOMPARE(ds.state(), Dataset::State::Browse); // read-only: no editor, no edit

    ds.setRecNo(5);
    QCOMPARE(grid.currentIndex().row(), 4);
    QVERIFY(grid.selectionModel()->isRowSelected(4, {}));
    QCOMPARE(grid.model()->headerData(4, Qt::Vertical).toString(), QString("▶"));

    const int nameCol = ds.FieldIndex("NAME1");
    QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(grid.horizontalHeader()->sectionViewportPosition(nameCol) + 5, 5));
    QCOMPARE(titles.size(), 1);
    QCOMPARE(titles[0][0].toString(), QString("NAME1"));
}

void TstDbControls::gridInsertRowAndEditing()
{
    Dataset ds(db);
    ds.setTableName("Feiertage");
    ds.setIndexFieldNames("Tag");
    ds.Open();
    DBGrid grid;
    grid.setDataSource(&ds);
    grid.setColumns({{"Tag", {}, 0, "dd/mm/yyyy", 0}, {"Beschreibung", {}, 0, {}, 150}});
    QCOMPARE(grid.columnWidth(1), 150);
    auto *m = grid.datasetModel();
    QVERIFY(!(m->flags(m->index(0, 1)) & Qt::ItemIsEditable));
    grid.setReadOnly(false);
    QVERIFY(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);

    // In-place editing of another row moves there and edits it.
    QVERIFY(m->setData(m->index(1, 1), "Karfreitag (bundesweit)"));
    QCOMPARE(ds.RecNo(), 2);
    QCOMPARE(ds.state(), Dataset::State::Edit);
    QCOMPARE(m->index(1, 1).data().toString(), QString("Karfreitag (bundesweit)"));
    QVERIFY(!m->setData(m->index(1, 0), "kein Datum"));
    QCOMPARE(prompts->shown.size(), 1);
    ds.Post();

    // A new row shows at its place until posted; leaving it unfilled drops it.
    ds.setRecNo(2);
    ds.Insert();
    QCOMPARE(m->rowCount(), 4);
    QCOMPARE(m->currentRow(), 1);
    QCOMPARE(m->headerData(1, Qt::Vertical).toString(), QString("*"));
    QCOMPARE(m->index(1, 1).data().toString(), QString());
    QCOMPARE(m->index(2, 1).data().toString(), QString("Karfreitag (bundesweit)"));
    QVERIFY(m->moveToRow(3));
    QCOMPARE(ds.state(), Dataset::State::Browse);
    QCOMPARE(m->rowCount(), 3);
    QCOMPARE(ds.RecNo(), 3); // the row that was shown fourth
    QCOMPARE(ds.value("Beschreibung").toString(), QString("Weihnachten"));

    ds.Append();
    QCOMPARE(m->rowCount(), 4);
    QVERIFY(m->setData(m->index(3, 0), "31.12.26"));
    QVERIFY(m->setData(m->index(3, 1), "Silvester"));
    QVERIFY(CommitControls(&ds));
    ds.Post();
    QCOMPARE(m->rowCount(), 4);
    QCOMPARE(Db::scalar(db, "SELECT Tag FROM Feiertage WHERE Beschreibung = 'Silvester'").toString(),
             QString("2026-12-31 00:00:00"));
    QCOMPARE(m->index(3, 0).data().toString(), QString("31.12.2026"));

    // Keys of an editable grid: Down on the last row appends once, Esc drops it, Ctrl+Del asks.
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(ds.state(), Dataset::State::Insert);
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(m->rowCount(), 5);
    QTest::keyClick(&grid, Qt::Key_Escape);
    QCOMPARE(ds.state(), Dataset::State::Browse);
    QCOMPARE(m->rowCount(), 4);
    prompts->answers << Answer::No;
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(prompts->last(), QString("Datensatz löschen?"));
    QCOMPARE(ds.RecordCount(), 4);
    grid.setReadOnly(true);
    QTest::keyClick(&grid, Qt::Key_Insert);
    QCOMPARE(ds.state(), Dataset::State::Browse);
}

void TstDbControls::gridOnMillionRowsAsksOnlyVisibleRows()
{
    exec(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
             "INSERT INTO Feiertage (Tag, Beschreibung) SELECT '2026-01-01 00:00:00', 'Tag ' || i FROM n");
    Dataset ds(db);
    ds.setTableName("Feiertage");
    ds.Open();
    QCOMPARE(ds.RecordCount(), 1000003);

    QElapsedTimer timer;
    timer.start();
    QTableView view;
    CountingModel model;
    model.setDataset(&ds);
    view.setModel(&model);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.resize(500, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.scrollToBottom();
    QCoreApplication::processEvents();
    QVERIFY(!model.rowsAsked.empty());
    QVERIFY2(model.rowsAsked.size() < 200, qPrintable(QString::number(model.rowsAsked.size())));
    QVERIFY(*model.rowsAsked.rbegin() >= 1000000);

    DBGrid grid;
    grid.setDataSource(&ds);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    ds.Last();
    QCOMPARE(grid.currentIndex().row(), 1000002);
    QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
}

QTEST_MAIN(TstDbControls)
#include "tst_dbcontrols.moc"
