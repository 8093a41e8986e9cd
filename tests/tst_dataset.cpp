#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "support/EngineTest.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <optional>

using namespace lb;

namespace {
// The statements run through Db while it exists.
struct Statements {
    QStringList sql;
    Statements()
    {
        Db::setStatementObserver([this](const QString &s, const QVariantList &, qint64) { sql << s; });
    }
    ~Statements() { Db::setStatementObserver({}); }
    int reading(const QString &table) const
    {
        int n = 0;
        for (const QString &s : sql)
            n += s.contains(QLatin1String("FROM \"") + table, Qt::CaseInsensitive) ||
                 s.contains(QLatin1String("FROM ") + table, Qt::CaseInsensitive);
        return n;
    }
};

// What a caller does after a read failed.
enum { Alone, StatementInTransaction, CommitAtOnce };

void addCustomer(QSqlDatabase db, int kdnr, const QString &name, int deaktiviert = 0)
{
    QString err;
    QVERIFY2(Db::exec(db, "INSERT INTO Adr (KDNR, NAME1, deaktiviert, km, kmpreis, kmpauschale) VALUES (?, ?, ?, 12, 0.3, 5)",
                      {kdnr, name, deaktiviert}, &err),
             qPrintable(err));
}
} // namespace

// Every case runs on SQLite and on PostgreSQL (see main).
class TstDataset : public lbtest::EngineTest {
    Q_OBJECT
    QSqlDatabase db;

public:
    using EngineTest::EngineTest;

private slots:
    void init();
    void cleanup();
    void navigationAndOrder();
    void postEditInsertDelete();
    void cancelRestores();
    void insertPostAtOnceBackToEdit();
    void wrongTypeKeepsState_data();
    void wrongTypeKeepsState();
    void textBeyondWidthRefused();
    void filterSetButOff();
    void filterThatDoesNotParse();
    void masterDetail();
    void lookupAndCalcFields();
    void refreshRecordSeesOtherWriter();
    void locate();
    void statementWithParams();
    void namedValuesBesideFilterAndKeys();
    void keyFilterBound_data();
    void keyFilterBound();
    void statementFieldKinds_data();
    void statementFieldKinds();
    void statementColumnsSpelledAsWritten();
    void lookupsReadByKey();
    void lookupsFollowChangedTables();
    void lookupNeverOutlivesRollback();
    void readOnFirstUse();
    void catalogueReadOncePerConnection();
    void keyListBlocks();
    void longStatementReadWhole();
    void statementFailingPartWay_data();
    void statementFailingPartWay();
    void keyWindowsNavigate_data();
    void keyWindowsNavigate();
    void keyWindowsOpenOnOneRow();
    void keyWindowsSeeOtherWriters();
    void keyWindowsOwnInsertAndDelete();
};

void TstDataset::init()
{
    LBTEST_ENGINE_FOLDER(tf, m_dialect);
    db = tf->openWork("ds");
    for (int i = 0; i < 5; ++i)
        addCustomer(db, 10001 + i, QStringList{"Meier", "alpha", "Zander", "Bauer", "Otto"}[i], i == 4);
}

void TstDataset::cleanup()
{
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("ds");
    QSqlDatabase::removeDatabase("ds2");
    delete tf;
    tf = nullptr;
}

void TstDataset::navigationAndOrder()
{
    Dataset ds(db);
    ds.setTableName("Adr");
    ds.setIndexFieldNames("Name1");
    ds.setDisplay("name1", "Name", 30, "");
    ds.Open();
    QCOMPARE(ds.fieldDef(ds.FieldIndex("NAME1")).displayLabel, QString("Name")); // set before opening
    QCOMPARE(ds.RecordCount(), 5);
    QStringList names;
    for (ds.First(); !ds.Eof(); ds.Next())
        names << ds["name1"].AsString();
    QCOMPARE(names, QStringList({"alpha", "Bauer", "Meier", "Otto", "Zander"}));
    QCOMPARE(ds.RecNo(), 5);
    // A customer without a name comes first on both engines.
    QVERIFY(Db::exec(db, "INSERT INTO Adr (KDNR, NAME1) VALUES (10000, NULL)"));
    ds.Refresh();
    ds.First();
    QCOMPARE(ds["KDNR"].AsInteger(), 10000);
    ds.Last();
    ds.Prior();
    QCOMPARE(ds["NAME1"].AsString(), QString("Otto"));
    ds.First();
    ds.Prior();
    QVERIFY(ds.Bof());
    QCOMPARE(ds.RecNo(), 1);
    QVERIFY_THROWS_EXCEPTION(DbError, ds.FieldByName("gibtsnicht"));
}

void TstDataset::postEditInsertDelete()
{
    Dataset ds(db);
    ds.setTableName("Adr");
    ds.Open();
    QVERIFY(ds.Locate("KDNR", 10003));
    ds.Edit();
    ds["Ort"].SetAsString("Köln");
    ds.Post();
    QCOMPARE(Db::scalar(db, "SELECT ORT FROM Adr WHERE KDNR = 10003").toString(), QString("Köln"));
    QCOMPARE(ds.state(), Dataset::State::Browse);

    ds.Append();
    ds["KDNR"].SetAsInteger(20000);
    ds["NAME1"].SetAsString("Neu");
    ds.Post();
    QCOMPARE(ds.RecordCount(), 6);
    QCOMPARE(ds["KDNR"].AsInteger(), 20000);
    QCOMPARE(ds["kunde"].AsInteger(), 0); // default stored and re-read

    ds.Delete();
    QCOMPARE(ds.RecordCount(), 5);
    QVERIFY(!Db::scalar(db, "SELECT 1 FROM Adr WHERE KDNR = 20000").isValid());
}

void TstDataset::cancelRestores()
{
    Dataset ds(db);
    ds.setTableName("Adr");
    ds.Open();
    ds.Locate("KDNR", 10002);
    ds.Edit();
    ds["NAME1"].SetAsString("geändert");
    QCOMPARE(ds["NAME1"].AsString(), QString("geändert"));
    ds.Cancel();
    QCOMPARE(ds["NAME1"].AsString(), QString("alpha"));
    ds.Insert();
    ds.Cancel();
    QCOMPARE(ds["KDNR"].AsInteger(), 10002);
    QCOMPARE(ds.RecordCount(), 5);
    // Moving away from a new row nobody filled drops it.
    ds.Insert();
    ds.Next();
    QCOMPARE(ds.state(), Dataset::State::Browse);
    QCOMPARE(ds.RecordCount(), 5);
    QCOMPARE(Db::scalar(db, "SELECT count(*) FROM Adr").toInt(), 5);
}

void TstDataset::insertPostAtOnceBackToEdit()
{
    // The pattern of numbered records: the number is taken by posting at once, then editing goes on.
    Dataset ds(db);
    ds.setTableName("Feiertage");
    ds.Open();
    ds.AfterInsert = [](Dataset &d) {
        d["Tag"].SetAsDateTime(QDateTime(QDate(2026, 5, 1), QTime(0, 0)));
        d.Post();
        d.Edit();
    };
    ds.Append();
    QCOMPARE(ds.state(), Dataset::State::Edit);
    const int id = ds["ID"].AsInteger();
    QVERIFY(id > 0);
    ds["Beschreibung"].SetAsString("Tag der Arbeit");
    ds.Post();
    QCOMPARE(Db::scalar(db, "SELECT Beschreibung FROM Feiertage WHERE ID = ?", {id}).toString(), QString("Tag der Arbeit"));
    QCOMPARE(Db::scalar(db, "SELECT Tag FROM Feiertage WHERE ID = ?", {id}).toString(), QString("2026-05-01 00:00:00"));
}

void TstDataset::wrongTypeKeepsState_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("integer") << "km" << "zwölf";
    QTest::newRow("float") << "kmpreis" << "0,3x";
    QTest::newRow("date") << "ANGELEGT" << "31.02.2026";
}

void TstDataset::wrongTypeKeepsState()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    Dataset ds(db);
    ds.setTableName("Adr");
    ds.Open();
    ds.Locate("KDNR", 10001);
    ds.Edit();
    const QVariant before = ds.value(field);
    QVERIFY_THROWS_EXCEPTION(DbError, ds[field].SetAsString(value));
    QCOMPARE(ds.state(), Dataset::State::Edit);
    QCOMPARE(ds.value(field), before);
    ds.Post();
    QCOMPARE(Db::scalar(db, QString("SELECT %1 FROM Adr WHERE KDNR = 10001").arg(field)), before);
}

// A text longer than its column is refused, never cut, and the field keeps its value.
void TstDataset::textBeyondWidthRefused()
{
    Dataset ds(db);
    ds.setTableName("Adr");
    ds.Open();
    QCOMPARE(ds.fieldWidth("PLZ"), 8);
    ds.Edit();
    ds["PLZ"].SetAsString("12345678");
    try {
        ds["PLZ"].SetAsString("123456789");
        QFAIL("not refused");
    } catch (const DbError &e) {
        QCOMPARE(e.message(), QString("Das Feld „PLZ“ ist zu lang: höchstens 8 Zeichen, der Text hat 9."));
    }
    ds["kmpreis"].SetAsString("0,45");
    ds.Post();
    QCOMPARE(ds["PLZ"].AsString(), QString("12345678"));
    QCOMPARE(ds["kmpreis"].AsFloat(), 0.45);
}

void TstDataset::filterSetButOff()
{
    Dataset ds(db);
    ds.setTableName("Adr");
    ds.setIndexFieldNames("KDNR");
    ds.setFilter("deaktiviert=false");
    ds.setFiltered(true);
    ds.Open();
    QCOMPARE(ds.RecordCount(), 4);
    // Set but not switched on: every row stays, FindFirst moves to the first match.
    ds.setFiltered(false);
    ds.setFilter("KDNR = 10004");
    QCOMPARE(ds.RecordCount(), 5);
    QVERIFY(ds.FindFirst());
    QCOMPARE(ds.RecNo(), 4);
    QCOMPARE(ds.RecordCount(), 5);
    ds.setFilter("KDNR = 99999");
    QVERIFY(!ds.FindFirst());
    ds.setFilter("NAME1 = 'Bauer'");
    ds.setFiltered(true);
    QCOMPARE(ds.RecordCount(), 1);
    QCOMPARE(ds["KDNR"].AsInteger(), 10004);
}

void TstDataset::filterThatDoesNotParse()
{
    Dataset ds(db);
    ds.setTableName("Adr");
    ds.Open();
    ds.Locate("KDNR", 10003);
    QVERIFY_THROWS_EXCEPTION(DbError, {
        ds.setFilter("KDNR ==== (");
        ds.setFiltered(true);
    });
    ds.setFiltered(false);
    ds.setFilter(QString());
    QVERIFY(ds.Active());
}

void TstDataset::masterDetail()
{
    Dataset adr(db), pers(db);
    adr.setTableName("Adr");
    adr.setIndexFieldNames("KDNR");
    pers.setTableName("U_Adr_Personen");
    pers.setMaster(&adr, "KDNR", "ADR_KDNr");
    QVERIFY(Db::exec(db, "INSERT INTO U_Adr_Personen (ADR_KDNr, NAME) VALUES (10001, 'Eins'), (10001, 'Zwei'), (10002, 'Drei')"));
    adr.Open();
    pers.Open();
    QCOMPARE(pers.RecordCount(), 2);
    adr.Next();
    QCOMPARE(pers.RecordCount(), 1);
    QCOMPARE(pers["NAME"].AsString(), QString("Drei"));
    adr.Next();
    QCOMPARE(pers.RecordCount(), 0);
    pers.Append();
    QCOMPARE(pers["ADR_KDNr"].AsInteger(), 10003); // the detail carries its master's key
    pers["NAME"].SetAsString("Vier");
    pers.Post();
    QCOMPARE(Db::scalar(db, "SELECT ADR_KDNr FROM U_Adr_Personen WHERE NAME = 'Vier'").toInt(), 10003);

    // A master without rows: the detail is empty and refuses new rows.
    adr.setFilter("KDNR = 1");
    adr.setFiltered(true);
    QCOMPARE(adr.RecordCount(), 0);
    QCOMPARE(pers.RecordCount(), 0);
    QVERIFY_THROWS_EXCEPTION(DbError, pers.Append());
    QCOMPARE(pers.state(), Dataset::State::Browse);
}

void TstDataset::lookupAndCalcFields()
{
    Dataset tage(db), auf(db), adr(db);
    tage.setTableName("Tage");
    auf.setTableName("U_Adr_stdaufschlag");
    auf.addLookupField("Tagname", "Tag", &tage, "Tagnr", "Tag");
    QVERIFY(Db::exec(db, "INSERT INTO U_Adr_stdaufschlag (adrkdnr, Tag, Faktor) VALUES (10001, 7, 1.25), (10001, 9, 2)"));
    tage.Open();
    auf.Open();
    QCOMPARE(auf["Tagname"].AsString(), QString("Samstag"));
    auf.Next();
    QVERIFY(auf["Tagname"].IsNull()); // nothing found: empty, no error
    auf.Edit();
    auf["Tag"].SetAsInteger(1);
    QCOMPARE(auf["Tagname"].AsString(), QString("Sonntag")); // follows the edit
    QVERIFY_THROWS_EXCEPTION(DbError, auf["Tagname"].SetAsString("x"));
    auf.Cancel();

    adr.setTableName("Adr");
    adr.addCalcField("kmgesamtpreis", FieldKind::Float);
    adr.OnCalcFields = [](Dataset &d) {
        d["kmgesamtpreis"].SetAsFloat(d["km"].AsInteger() * d["kmpreis"].AsFloat() + d["kmpauschale"].AsFloat());
    };
    adr.Open();
    QCOMPARE(adr["kmgesamtpreis"].AsFloat(), 8.6);
    adr.Edit();
    adr["km"].SetAsInteger(10);
    QCOMPARE(adr["kmgesamtpreis"].AsFloat(), 8.0);
    adr.Cancel();
}

void TstDataset::refreshRecordSeesOtherWriter()
{
    QSqlDatabase other = tf->openWork("ds2");
    Dataset ds(db);
    ds.setTableName("Adr");
    ds.Open();
    ds.Locate("KDNR", 10001);
    QCOMPARE(ds["ORT"].AsString(), QString());
    QVERIFY(Db::exec(other, "UPDATE Adr SET ORT = 'Bonn' WHERE KDNR = 10001"));
    ds.RefreshRecord();
    QCOMPARE(ds["ORT"].AsString(), QString("Bonn"));
    QVERIFY(Db::exec(other, "DELETE FROM Adr WHERE KDNR = 10001"));
    ds.Edit();
    ds["ORT"].SetAsString("Essen");
    QVERIFY_THROWS_EXCEPTION(DbError, ds.Post());
    QCOMPARE(ds.state(), Dataset::State::Edit);
    ds.Cancel();
}

void TstDataset::locate()
{
    Dataset ds(db);
    ds.setTableName("Adr");
    ds.setIndexFieldNames("NAME1");
    ds.Open();
    QVERIFY(ds.Locate("NAME1", "ALPHA", Dataset::LoCaseInsensitive));
    QCOMPARE(ds["KDNR"].AsInteger(), 10002);
    QVERIFY(!ds.Locate("NAME1", "ALPHA"));
    QVERIFY(ds.Locate("NAME1", "za", Dataset::LoCaseInsensitive | Dataset::LoPartialKey));
    QCOMPARE(ds["KDNR"].AsInteger(), 10003);
    QVERIFY(!ds.Locate("NAME1", "%", Dataset::LoCaseInsensitive | Dataset::LoPartialKey));
    QVERIFY(ds.Locate("NAME1;deaktiviert", {"otto", 1}, Dataset::LoCaseInsensitive));
}

void TstDataset::statementWithParams()
{
    Dataset q(db);
    q.SQL() << "SELECT KDNR, NAME1 FROM Adr" << "WHERE deaktiviert = false AND NAME1 <> :name" << "ORDER BY KDNR desc";
    q.setParam("name", "Meier");
    q.Open();
    QCOMPARE(q.RecordCount(), 3);
    QCOMPARE(q["kdnr"].AsInteger(), 10004);
    QVERIFY(q.Locate("name1", "ZANDER", Dataset::LoCaseInsensitive));
    QVERIFY_THROWS_EXCEPTION(DbError, q.Edit());
    q.Close();
    q.SQL().clear();
    q.SQL() << "SELECT x FROM gibtsnicht";
    QVERIFY_THROWS_EXCEPTION(DbError, q.Open());
    QVERIFY(!q.Active());
}

// The statement's named values sit beside the filter's and the look-up's own: each in its place, a
// name used twice bound twice, a text that looks like a name left alone.
void TstDataset::namedValuesBesideFilterAndKeys()
{
    Dataset q(db);
    q.SQL() << "SELECT KDNR, NAME1, ':name' AS lit FROM Adr" << "WHERE NAME1 <> :name AND (KDNR >= :von OR NAME1 = :name)";
    q.setParam("name", "Meier");
    q.setParam("von", 10003);
    q.setFilter("KDNR = 10004");
    q.setFiltered(true);
    q.Open();
    QCOMPARE(q.RecordCount(), 1);
    QCOMPARE(q["lit"].AsString(), QString(":name"));
    q.setFiltered(false);
    QCOMPARE(q.RecordCount(), 3);
    Dataset customers(db);
    customers.setTableName("Adr");
    customers.setIndexFieldNames("KDNR");
    customers.addLookupField("Spaeter", "KDNR", &q, "KDNR", "NAME1");
    customers.Open();
    QStringList names;
    for (customers.First(); !customers.Eof(); customers.Next())
        names << customers["Spaeter"].AsString();
    QCOMPARE(names, QStringList({"", "", "Zander", "Bauer", "Otto"}));
}

void TstDataset::keyFilterBound_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<int>>("kdnrs");
    QTest::addColumn<bool>("bound");
    QTest::newRow("one key") << "KDNR = 10003" << QList<int>{10003} << true;
    QTest::newRow("two columns") << "kdnr=10005 and deaktiviert = 1" << QList<int>{10005} << true;
    QTest::newRow("negative") << "KDNR = -5" << QList<int>{} << true;
    QTest::newRow("or") << "KDNR = 10003 OR KDNR = 10004" << QList<int>{10003, 10004} << false;
    QTest::newRow("text") << "NAME1 = 'a and KDNR = 1'" << QList<int>{} << false;
    QTest::newRow("too long") << "KDNR = 1234567890123456789" << QList<int>{} << false;
}

// A filter of whole-number comparisons runs with its numbers bound, so it is compiled once; it selects
// exactly what the written filter selects.
void TstDataset::keyFilterBound()
{
    QFETCH(QString, filter);
    QFETCH(QList<int>, kdnrs);
    QFETCH(bool, bound);
    Dataset ds(db);
    ds.setTableName("Adr");
    ds.setIndexFieldNames("KDNR");
    ds.setFilter(filter);
    ds.setFiltered(true);
    Statements seen;
    ds.Open();
    QList<int> got;
    for (ds.First(); !ds.Eof(); ds.Next())
        got << ds["KDNR"].AsInteger();
    QCOMPARE(got, kdnrs);
    const QStringList reads = seen.sql.filter(QRegularExpression("FROM \"?Adr\"? WHERE", QRegularExpression::CaseInsensitiveOption));
    QVERIFY(!reads.isEmpty());
    for (const QString &sql : reads)
        QCOMPARE(!sql.contains(filter), bound);
}

// A statement's columns have the kinds of the table's columns on both engines, with rows or without.
void TstDataset::statementFieldKinds_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("rows") << "";
    QTest::newRow("no row") << "WHERE 1 = 0";
}

void TstDataset::statementFieldKinds()
{
    QFETCH(QString, where);
    QVERIFY(Db::exec(db, "UPDATE Adr SET ANGELEGT = '2026-03-05 00:00:00'"));
    Dataset q(db);
    q.setSql("SELECT KDNR, NAME1, ANGELEGT, deaktiviert, kmpreis, KDNR + 1 AS naechste FROM Adr " + where);
    q.Open();
    const QList<QPair<QString, FieldKind>> kinds{{"KDNR", FieldKind::Integer},    {"NAME1", FieldKind::String},
                                                 {"ANGELEGT", FieldKind::DateTime}, {"deaktiviert", FieldKind::Bool},
                                                 {"kmpreis", FieldKind::Float}};
    for (const auto &[name, kind] : kinds)
        QVERIFY2(q.fieldDef(q.FieldIndex(name)).kind == kind, qPrintable(name));
    if (where.isEmpty()) {
        QCOMPARE(q.fieldDef(q.FieldIndex("naechste")).kind, FieldKind::Integer);
        QCOMPARE(q["ANGELEGT"].AsString(), QString("05.03.2026"));
    }
}

// A statement's columns are named as the statement spells them, a table's as the schema does, on both
// engines (PostgreSQL folds them to lower case): lists show these names as their column titles.
void TstDataset::statementColumnsSpelledAsWritten()
{
    Dataset q(db);
    q.setSql("-- Kunden: a.kdnr und a.name1\nSELECT a.KDNR, a.NAME1 AS Kunde, a.kmpreis AS KmPreis, a.KDNR + 1 AS \"naechsteNr\", ort, "
             "a.ANGELEGT AS angelegt FROM Adr a");
    q.setFilter("KDNR > 0");
    q.setFiltered(true);
    q.Open();
    QStringList names;
    for (int i = 0; i < q.FieldCount(); ++i)
        names << q.fieldDef(i).name;
    QCOMPARE(names, QStringList({"KDNR", "Kunde", "KmPreis", "naechsteNr", "ort", "angelegt"}));
    QVERIFY(q.RecordCount() > 0);
    QCOMPARE(q["kunde"].AsString(), q["Kunde"].AsString());

    // A table's columns as the schema spells them.
    Dataset todo(db);
    todo.setTableName("todo");
    todo.Open();
    QCOMPARE(todo.fieldDef(0).name, QString("ID"));
    QCOMPARE(todo.fieldDef(1).name, QString("Nr"));
    QCOMPARE(todo.fieldDef(todo.FieldIndex("id_kunde")).name, QString("ID_Kunde"));
    QCOMPARE(todo.fieldDef(todo.FieldIndex("erledigt")).name, QString("Erledigt"));
}

// Look-up values come by key from sources that are never read whole; a page of a list asks once.
void TstDataset::lookupsReadByKey()
{
    for (int i = 0; i < 40; ++i)
        QVERIFY(Db::exec(db, "INSERT INTO U_Adr_Personen (ADR_KDNr, NAME) VALUES (?, ?)", {10001 + i % 5, QString("P%1").arg(i)}));
    Dataset customers(db), contacts(db);
    customers.setSql("SELECT kdnr, NAME1 AS Name FROM Adr ORDER BY NAME1");
    contacts.setTableName("U_Adr_Personen");
    contacts.setIndexFieldNames("id");
    contacts.addLookupField("Kunde", "ADR_KDNr", &customers, "kdnr", "Name");
    QVERIFY(customers.readOnFirstUse()); // a look-up source
    customers.Open();
    contacts.Open();
    Statements seen;
    QCOMPARE(contacts["Kunde"].AsString(), QString("Meier"));
    const int field = contacts.FieldIndex("Kunde");
    QStringList names;
    for (int r = 0; r < 30; ++r)
        names << contacts.valueAt(r, field).toString();
    QCOMPARE(names.mid(0, 6), QStringList({"Meier", "alpha", "Zander", "Bauer", "Otto", "Meier"}));
    QVERIFY(!seen.sql.contains("SELECT kdnr, NAME1 AS Name FROM Adr ORDER BY NAME1")); // never read whole
    QCOMPARE(seen.sql.filter("ds_sub").size(), 1); // the page's customers in one statement
    QVERIFY(!customers.rowsRead());
    contacts.Edit();
    contacts["ADR_KDNr"].SetAsInteger(10003);
    QCOMPARE(contacts["Kunde"].AsString(), QString("Zander")); // follows the edit
    contacts["ADR_KDNr"].SetAsInteger(99999);
    QVERIFY(contacts["Kunde"].IsNull()); // no such customer: empty
    contacts.Cancel();
    customers.Close();
    QVERIFY(contacts["Kunde"].IsNull()); // a closed source gives nothing
}

// A customer renamed and a project deleted through other datasets show at once; the bound controls are told.
void TstDataset::lookupsFollowChangedTables()
{
    QVERIFY(Db::exec(db, "INSERT INTO Projekt (id, Nr, adrKdnr, Titel) VALUES (30, 701, 10001, 'Netzwerk')"));
    QVERIFY(Db::exec(db, "INSERT INTO Std (id, Nr, adrkdnr, ProjektID) VALUES (1, 2001, 10001, 30)"));
    Dataset customers(db), projects(db), records(db);
    customers.setSql("SELECT kdnr, trim(COALESCE(Vorname, '') || ' ' || COALESCE(Name1, '')) AS Name FROM adr");
    projects.setSql("SELECT id, titel FROM Projekt");
    records.setTableName("Std");
    records.addLookupField("KundeName", "adrkdnr", &customers, "kdnr", "Name");
    records.addLookupField("Projekttitel", "ProjektID", &projects, "id", "titel");
    customers.Open();
    projects.Open();
    records.Open();
    QCOMPARE(records["KundeName"].AsString(), QString("Meier"));
    QCOMPARE(records["Projekttitel"].AsString(), QString("Netzwerk"));
    QSignalSpy told(&records, &Dataset::valueChanged);

    Dataset customerWindow(db), projectWindow(db);
    customerWindow.setTableName("Adr");
    customerWindow.Open();
    QVERIFY(customerWindow.Locate("KDNR", 10001));
    customerWindow.Edit();
    customerWindow["NAME1"].SetAsString("Meier-Schulz");
    customerWindow.Post();
    QCOMPARE(records["KundeName"].AsString(), QString("Meier-Schulz"));
    QVERIFY(told.isEmpty()); // told when the event loop turns
    QTRY_VERIFY(!told.isEmpty());
    QVERIFY(told.contains(QVariantList{records.FieldIndex("KundeName")}));

    projectWindow.setTableName("Projekt");
    projectWindow.Open();
    QVERIFY(projectWindow.Locate("id", 30));
    projectWindow.Delete();
    QVERIFY(records["Projekttitel"].IsNull());
    // A write through plain SQL counts too.
    QVERIFY(Db::exec(db, "UPDATE Adr SET NAME1 = 'Meier' WHERE KDNR = 10001"));
    QCOMPARE(records["KundeName"].AsString(), QString("Meier"));
}

void TstDataset::lookupNeverOutlivesRollback()
{
    QVERIFY(Db::exec(db, "INSERT INTO Std (id, Nr, adrkdnr) VALUES (1, 2001, 10002)"));
    Dataset customers(db), records(db), other(db);
    customers.setTableName("Adr");
    records.setTableName("Std");
    records.addLookupField("Kunde", "adrkdnr", &customers, "KDNR", "NAME1");
    customers.Open();
    records.Open();
    QCOMPARE(records["Kunde"].AsString(), QString("alpha"));
    {
        WriteTransaction tx(db, "Adr");
        QVERIFY(tx.ok());
        QVERIFY(Db::exec(db, "UPDATE Adr SET NAME1 = 'beta' WHERE KDNR = 10002"));
        QCOMPARE(records["Kunde"].AsString(), QString("beta")); // read and kept inside the transaction
        tx.rollback();
    }
    QCOMPARE(records["Kunde"].AsString(), QString("alpha"));
    // A transaction given up without a rollback statement of its own (the guard ends it) alike.
    {
        WriteTransaction tx(db, "Adr");
        QVERIFY(Db::exec(db, "UPDATE Adr SET NAME1 = 'gamma' WHERE KDNR = 10002"));
        QCOMPARE(records["Kunde"].AsString(), QString("gamma"));
    }
    QCOMPARE(records["Kunde"].AsString(), QString("alpha"));
}

// A dataset read on first use runs no statement when it opens and reads as soon as anything needs its rows.
void TstDataset::readOnFirstUse()
{
    QVERIFY(Db::exec(db, "INSERT INTO U_Adr_Personen (ADR_KDNr, NAME) VALUES (10001, 'Eins'), (10002, 'Zwei')"));
    Dataset adr(db), pers(db), broken(db);
    adr.setTableName("Adr");
    adr.setIndexFieldNames("KDNR");
    pers.setTableName("U_Adr_Personen");
    pers.setMaster(&adr, "KDNR", "ADR_KDNr");
    for (Dataset *ds : {&adr, &pers})
        ds->setReadOnFirstUse(true);
    QSignalSpy opened(&pers, &Dataset::opened);
    {
        Statements seen;
        adr.Open();
        pers.Open();
        QVERIFY(adr.Active() && pers.Active());
        QCOMPARE(opened.size(), 1);
        adr.Next(); // the master reads; the detail nobody looks at does not
        adr.Next();
        QCOMPARE(seen.reading("U_Adr_Personen"), 0);
        QCOMPARE(seen.reading("Adr"), 1);
        QVERIFY(!pers.rowsRead());
    }
    QCOMPARE(pers.RecordCount(), 0); // 10003 has none
    adr.First();
    QCOMPARE(pers["NAME"].AsString(), QString("Eins"));

    // A read that fails where nothing can be thrown leaves it empty; the next action says why.
    broken.setSql("SELECT x FROM gibtsnicht");
    broken.setReadOnFirstUse(true);
    broken.Open();
    QCOMPARE(broken.RecordCount(), 0);
    QVERIFY(broken.Eof());
    QVERIFY_THROWS_EXCEPTION(DbError, broken.First());
}

void TstDataset::catalogueReadOncePerConnection()
{
    Statements seen;
    for (int i = 0; i < 3; ++i) {
        Dataset ds(db);
        ds.setTableName("Projekt");
        ds.Open();
    }
    QStringList catalogue = seen.sql.filter(m_dialect == Dialect::PostgreSQL ? "pg_attribute" : "pragma_");
    QCOMPARE(catalogue.size(), 1);
    // Another connection reads for itself.
    QSqlDatabase second = tf->openWork("ds2");
    Dataset ds(second);
    ds.setTableName("Projekt");
    ds.Open();
    QCOMPARE(seen.sql.filter(m_dialect == Dialect::PostgreSQL ? "pg_attribute" : "pragma_").size(), 2);
}

void TstDataset::keyListBlocks()
{
    KeyList keys;
    constexpr int n = 20000; // beyond two blocks
    for (int i = 0; i < n; ++i)
        keys.push_back(i * 2);
    QVERIFY(keys.bytes() <= size_t(n) * 4 + 8192 * 4);
    keys.insert(1, -1);       // shifts across every block
    keys.erase(8192);         // and back at a block's edge
    QCOMPARE(keys.size(), qsizetype(n));
    QCOMPARE(keys[0], 0);
    QCOMPARE(keys[1], -1);
    QCOMPARE(keys[8191], 2 * 8190);
    QCOMPARE(keys[8192], 2 * 8192);
    QCOMPARE(keys.indexOf(2 * 8192), qsizetype(8192));
    QCOMPARE(keys.indexOf(3), qsizetype(-1));
    keys.set(5, qint64(1) << 40); // a key beyond 32 bits: 8 bytes a key from here
    QCOMPARE(keys[5], qint64(1) << 40);
    QCOMPARE(keys[n - 1], 2 * (n - 1));
    QCOMPARE(keys.indexOf(qint64(1) << 40), qsizetype(5));
    QVERIFY(keys.bytes() <= size_t(n) * 8 + 8192 * 8);
}

namespace {
// The customers' numbers in the dataset's order, walked from the first row on or from the last back.
QList<int> walked(Dataset &ds, bool backwards)
{
    QList<int> seen;
    if (backwards) {
        for (ds.Last(); !ds.Bof(); ds.Prior())
            seen.prepend(ds["KDNR"].AsInteger());
    } else {
        for (ds.First(); !ds.Eof(); ds.Next())
            seen << ds["KDNR"].AsInteger();
    }
    return seen;
}

// Adr with customers 10001 to 10009 (the fixture's five and four more), read two or three keys at a time.
void nineCustomers(QSqlDatabase db)
{
    for (int k = 10006; k <= 10009; ++k)
        addCustomer(db, k, QStringLiteral("Kunde %1").arg(k));
}
} // namespace

void TstDataset::keyWindowsNavigate_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<bool>("filtered"); // a filter that keeps more rows than one read takes
    QTest::newRow("two keys") << 2 << false;
    QTest::newRow("three keys") << 3 << false;
    QTest::newRow("two keys, filtered") << 2 << true;
}

void TstDataset::keyWindowsNavigate()
{
    QFETCH(int, window);
    QFETCH(bool, filtered);
    nineCustomers(db);
    Dataset ds(db);
    ds.setTableName("Adr");
    ds.setKeyWindow(window);
    QString where;
    if (filtered) {
        for (int k = 10010; k < 10200; ++k) // more rows than a filtered table reads whole
            addCustomer(db, k, k % 3 ? QStringLiteral("Kunde") : QStringLiteral("weg"));
        where = "NAME1 IS NULL OR NAME1 <> 'weg'";
        ds.setFilter(where);
        ds.setFiltered(true);
    }
    QList<int> all;
    QString err;
    QVERIFY2(Db::selectIntegers(db, "SELECT KDNR FROM Adr" + (filtered ? " WHERE " + where : QString()) + " ORDER BY KDNR", {},
                                [&all](qint64 k) { all << int(k); }, &err),
             qPrintable(err));
    const int n = int(all.size());
    QVERIFY(n > (filtered ? 64 : 8));
    ds.Open();
    QCOMPARE(walked(ds, false), all);
    QVERIFY(ds.Eof());
    QCOMPARE(walked(ds, true), all);
    QVERIFY(ds.Bof());

    // Far away and back, across several windows.
    QVERIFY(ds.Locate("KDNR", all[n - 2]));
    ds.MoveBy(-(n - 3));
    QCOMPARE(ds["KDNR"].AsInteger(), all[1]);
    ds.MoveBy(n - 4);
    QCOMPARE(ds["KDNR"].AsInteger(), all[n - 3]);
    ds.MoveBy(-2 * n);
    QVERIFY(ds.Bof());
    QCOMPARE(ds["KDNR"].AsInteger(), all[0]);
    ds.MoveBy(2 * n);
    QVERIFY(ds.Eof());
    QCOMPARE(ds["KDNR"].AsInteger(), all[n - 1]);
    ds.Last();
    ds.Prior();
    QCOMPARE(ds["KDNR"].AsInteger(), all[n - 2]);

    // Row numbers count from the first row wherever the window stands.
    QVERIFY(ds.Locate("KDNR", all[5]));
    QCOMPARE(ds.RecNo(), 6);
    QCOMPARE(ds.RecordCount(), n);
    QCOMPARE(ds["KDNR"].AsInteger(), all[5]);
    ds.setRecNo(3);
    QCOMPARE(ds["KDNR"].AsInteger(), all[2]);
    QCOMPARE(ds.valueAt(7, ds.FieldIndex("KDNR")).toInt(), all[7]);
    QVERIFY(!ds.Locate("KDNR", 99999));
    QCOMPARE(ds["KDNR"].AsInteger(), all[2]);
}

void TstDataset::keyWindowsOpenOnOneRow()
{
    // A dataset opened on one record of a large table reads keys around it, never the whole key set;
    // only a count or a row's number reads every key.
    nineCustomers(db);
    Dataset ds(db);
    ds.setTableName("Adr");
    ds.setKeyWindow(4);
    ds.setReadOnFirstUse(true);
    ds.Open();
    Statements seen;
    // Reads of every key: unbounded, or in ranges far larger than a window (PostgreSQL).
    const auto wholeReads = [&seen] {
        static const QRegularExpression limit("LIMIT (\\d+)");
        int n = 0;
        for (const QString &s : std::as_const(seen.sql)) {
            const QRegularExpressionMatch m = limit.match(s);
            n += (s.contains("FROM \"Adr\"", Qt::CaseInsensitive) || s.contains("FROM Adr", Qt::CaseInsensitive)) &&
                 (m.hasMatch() ? m.captured(1).toInt() > 1000 : !s.contains("WHERE"));
        }
        return n;
    };
    QVERIFY(ds.Locate("KDNR", 10007));
    QCOMPARE(ds["NAME1"].AsString(), QString("Kunde 10007"));
    QVERIFY(!ds.IsEmpty());
    QVERIFY(ds.Locate("KDNR", 10002)); // beyond the window
    ds.Next();
    QCOMPARE(ds["KDNR"].AsInteger(), 10003);
    ds.Last();
    QCOMPARE(ds["KDNR"].AsInteger(), 10009);
    QVERIFY(seen.reading("Adr") > 0);
    QCOMPARE(wholeReads(), 0);
    QCOMPARE(ds.RecNo(), 9);
    QCOMPARE(ds.RecordCount(), 9);
    QCOMPARE(wholeReads(), 1);
}

void TstDataset::keyWindowsSeeOtherWriters()
{
    // Rows another user adds or removes are seen as the next window is read; the row being shown
    // gone, the one that followed it takes its place.
    nineCustomers(db);
    QSqlDatabase other = tf->openWork("ds2");
    Dataset ds(db);
    ds.setTableName("Adr");
    ds.setKeyWindow(2);
    ds.Open();
    ds.First();
    QCOMPARE(ds["KDNR"].AsInteger(), 10001);
    QVERIFY(Db::exec(other, "DELETE FROM Adr WHERE KDNR IN (10004, 10008)"));
    addCustomer(other, 10012, "neu hinten");
    QList<int> seen;
    for (; !ds.Eof(); ds.Next())
        seen << ds["KDNR"].AsInteger();
    QCOMPARE(seen, QList<int>({10001, 10002, 10003, 10005, 10006, 10007, 10009, 10012}));
    addCustomer(other, 10000, "neu vorn");
    ds.Refresh(); // a window read anew around the row shown reaches the new first row
    QCOMPARE(ds["KDNR"].AsInteger(), 10012);
    ds.First();
    QCOMPARE(ds["KDNR"].AsInteger(), 10000);

    QVERIFY(ds.Locate("KDNR", 10006));
    QVERIFY(Db::exec(other, "DELETE FROM Adr WHERE KDNR = 10006"));
    ds.Refresh();
    QCOMPARE(ds["KDNR"].AsInteger(), 10007);
    QVERIFY(Db::exec(other, "DELETE FROM Adr WHERE KDNR = 10007"));
    QVERIFY_THROWS_EXCEPTION(DbError, ds.RefreshRecord());
    QCOMPARE(ds["KDNR"].AsInteger(), 10009);
    ds.Prior();
    QCOMPARE(ds["KDNR"].AsInteger(), 10005);
    QCOMPARE(ds.RecordCount(), 7);
}

void TstDataset::keyWindowsOwnInsertAndDelete()
{
    nineCustomers(db);
    Dataset ds(db);
    ds.setTableName("Adr");
    ds.setKeyWindow(2);
    ds.Open();
    QVERIFY(ds.Locate("KDNR", 10004));
    // A new row goes where it was made and is listed once, though its key lies in a window read later.
    ds.Insert();
    ds["KDNR"].SetAsInteger(10020);
    ds["NAME1"].SetAsString("eingefügt");
    ds.Post();
    QCOMPARE(ds["KDNR"].AsInteger(), 10020);
    ds.Prior();
    QCOMPARE(ds["KDNR"].AsInteger(), 10003);
    ds.Next();
    ds.Next();
    QCOMPARE(ds["KDNR"].AsInteger(), 10004);
    QList<int> rest;
    for (; !ds.Eof(); ds.Next())
        rest << ds["KDNR"].AsInteger();
    QCOMPARE(rest, QList<int>({10004, 10005, 10006, 10007, 10008, 10009}));

    // Appending goes to the end; a cancel returns to the row it left.
    QVERIFY(ds.Locate("KDNR", 10002));
    ds.Append();
    QCOMPARE(ds.RecNo(), 11);
    ds.Cancel();
    QCOMPARE(ds["KDNR"].AsInteger(), 10002);

    // Deleting the last row of a window moves to the row after it.
    ds.Close();
    ds.Open();
    ds.Next();
    QCOMPARE(ds["KDNR"].AsInteger(), 10002);
    ds.Delete();
    QCOMPARE(ds["KDNR"].AsInteger(), 10003);
    ds.Last();
    ds.Delete();
    QCOMPARE(ds["KDNR"].AsInteger(), 10009);
    QCOMPARE(walked(ds, false), QList<int>({10001, 10003, 10004, 10005, 10006, 10007, 10008, 10009}));
    QCOMPARE(Db::scalar(db, "SELECT count(*) FROM Adr").toInt(), 8);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return lbtest::runOnBothEngines<TstDataset>(argc, argv);
}

// A statement of many rows is read whole, a calculated field that reads the database while the rows are
// computed included; a failure part way through the rows fails the read and keeps the rows read before.
void TstDataset::longStatementReadWhole()
{
    QString err;
    QVERIFY2(Db::exec(db, "CREATE TABLE viele (id INTEGER PRIMARY KEY, d INTEGER, t VARCHAR(20))", {}, &err),
             qPrintable(err));
    constexpr int Rows = 1500;
    {
        WriteTransaction tx(db);
        for (int i = 1; i <= Rows; ++i)
            QVERIFY2(Db::exec(db, "INSERT INTO viele (id, d, t) VALUES (?, ?, ?)", {i, i - 1000, QString("Zeile %1").arg(i % 7)},
                              &err),
                     qPrintable(err));
        QVERIFY(tx.commit());
    }
    Dataset q(db);
    // PostgreSQL fails on the division by zero when it reaches that row; SQLite gives NULL there.
    q.SQL() << "SELECT id, 100000 / d AS q, t FROM viele WHERE d <> 0 OR id > :bis ORDER BY id";
    q.setParam("bis", Rows);
    q.addCalcField("mitKunden", FieldKind::Integer);
    q.OnCalcFields = [this](Dataset &ds) {
        ds["mitKunden"].SetAsInteger(Db::scalar(db, "SELECT COUNT(*) FROM Adr").toInt() * 10000 + ds["id"].AsInteger());
    };
    q.Open();
    QCOMPARE(q.RecordCount(), Rows - 1);
    q.Last();
    QCOMPARE(q["id"].AsInteger(), Rows);
    QCOMPARE(q["mitKunden"].AsInteger(), 5 * 10000 + Rows);
    QCOMPARE(q["t"].AsString(), QString("Zeile %1").arg(Rows % 7));
    QCOMPARE(q.valueAt(998, 1).toInt(), 100000 / -1);
    q.setParam("bis", 0);
    if (m_dialect == Dialect::PostgreSQL) {
        QVERIFY_THROWS_EXCEPTION(DbError, q.Refresh());
        QCOMPARE(q.RecordCount(), Rows - 1);
        QCOMPARE(q.valueAt(Rows - 2, 0).toInt(), Rows);
    } else {
        q.Refresh();
        QCOMPARE(q.RecordCount(), Rows);
        QVERIFY(q.valueAt(999, 1).isNull());
    }
}

// A statement that fails after the server has sent thousands of rows fails as a whole, and counts as a failed
// statement just as one that fails at once: a transaction it ran in stores nothing on PostgreSQL, and a
// connection it lost is reopened for the next statement.
void TstDataset::statementFailingPartWay_data()
{
    QTest::addColumn<QString>("value"); // fails at row 50,000
    QTest::addColumn<int>("after");     // what the caller does next
    QTest::addColumn<bool>("connectionEnds");
    const bool pg = m_dialect == Dialect::PostgreSQL;
    // SQLite divides by zero into NULL; the absolute value of its smallest integer fails.
    const QString wrongValue =
        pg ? "1 / (50000 - n)" : "CASE WHEN n < 50000 THEN n ELSE abs(49999 - n - 9223372036854775807) END";
    const QString ended = "CASE WHEN n = 50000 AND pg_terminate_backend(pg_backend_pid()) THEN 0 ELSE n END";
    const char *afters[] = {"alone", "in a transaction, then a statement", "in a transaction, then its commit"};
    for (int after : {Alone, StatementInTransaction, CommitAtOnce}) {
        QTest::addRow("value cannot be computed, %s", afters[after]) << wrongValue << after << false;
        if (pg)
            QTest::addRow("connection ended, %s", afters[after]) << ended << after << true;
    }
}

void TstDataset::statementFailingPartWay()
{
    QFETCH(QString, value);
    QFETCH(int, after);
    QFETCH(bool, connectionEnds);
    const bool pg = m_dialect == Dialect::PostgreSQL;
    const qint64 reconnects = Db::stats().reconnects;
    std::optional<WriteTransaction> tx;
    if (after != Alone) {
        tx.emplace(db);
        QVERIFY2(tx->ok(), qPrintable(tx->error()));
        addCustomer(db, 20001, "Neu");
    }
    Dataset list(db);
    list.SQL() << "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 100000)"
               << "SELECT n, " + value + " AS v FROM s";
    QVERIFY_THROWS_EXCEPTION(DbError, list.Open());
    QVERIFY(!list.Active());
    QCOMPARE(list.RecordCount(), 0);

    const QString count = "SELECT COUNT(*) FROM Adr";
    QString err;
    if (after == StatementInTransaction) {
        // PostgreSQL has aborted the transaction, or lost it with the connection.
        QCOMPARE(Db::exec(db, count, {}, &err), !pg);
        QCOMPARE(err.isEmpty(), !pg);
    }
    if (tx) {
        QCOMPARE(tx->commit(), !pg); // not a COMMIT that PostgreSQL silently turns into a rollback
        QCOMPARE(tx->error().isEmpty(), !pg);
        tx.reset();
    }
    err.clear();
    const QVariant customers = Db::scalar(db, count, {}, &err);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    QCOMPARE(customers.toInt(), after != Alone && !pg ? 6 : 5);
    QCOMPARE(Db::stats().reconnects, reconnects + (connectionEnds ? 1 : 0));
    // The same statement, its failure left out, reads every row.
    list.SQL().clear();
    list.SQL() << "WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 100000)"
               << "SELECT n, n AS v FROM s";
    list.Open();
    QCOMPARE(list.RecordCount(), 100000);
}

#include "tst_dataset.moc"
