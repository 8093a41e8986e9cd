// Names in German order and searched without letter case, the same on SQLite and PostgreSQL.
#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/Employees.h"
#include "support/EngineTest.h"
#include "support/GermanNames.h"

#include <QtTest>

using namespace lb;
using lbtest::germanOrderedNames;

namespace {
// KDNR is this number plus the position in germanOrderedNames(), so as second sort key it puts
// names that sort as equal into the expected order.
constexpr int kFirstKdnr = 101;

// Returns the first column of all rows as text. A failed statement gives a list with the error as
// its one entry, so the comparison in the test fails and shows the message, even where no rows are
// expected.
QStringList firstColumn(QSqlDatabase db, const QString &sql, const QVariantList &params = {})
{
    QSqlQuery q;
    QString err;
    if (!Db::exec(db, sql, params, &err, &q))
        return {QStringLiteral("FEHLER: ") + err};
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Reads one field from all rows in the dataset's own order, so the result shows how the dataset
// sorted them.
QStringList datasetColumn(Dataset &ds, const QString &field)
{
    QStringList out;
    const int f = ds.FieldIndex(field);
    for (int r = 0; r < ds.RecordCount(); ++r)
        out << ds.valueAt(r, f).toString();
    return out;
}
} // namespace

// Every case runs on SQLite and on PostgreSQL (see main).
class TstCollation : public lbtest::EngineTest {
    Q_OBJECT
    QSqlDatabase db;

public:
    using EngineTest::EngineTest;

private slots:
    void init();
    void cleanup();
    void namesInGermanOrder_data();
    void namesInGermanOrder();
    void beyondLatinLetters();
    void markedSortKeys_data();
    void markedSortKeys();
    void searchWithoutLetterCase_data();
    void searchWithoutLetterCase();
    void locateWithoutLetterCase();
    void prefixAsFiled_data();
    void prefixAsFiled();
    void indexesServeNameLists();
    void employeeList_data();
    void employeeList();
};

// Qt Test calls this before each data row and cleanup() after it, so the names are filled in anew
// for each row.
void TstCollation::init()
{
    LBTEST_ENGINE_FOLDER(tf, m_dialect);
    db = tf->openWork(QStringLiteral("coll"));
    // The same index picks number and name, so KDNR rises in German order whatever the order of
    // storing.
    for (int i : lbtest::germanNamesStoringOrder())
        QVERIFY(Db::exec(db, QStringLiteral("INSERT INTO Adr (KDNR, NAME1, VORNAME) VALUES (?, ?, ?)"),
                         {kFirstKdnr + i, germanOrderedNames().at(i), QString()}));
}

void TstCollation::cleanup()
{
    // The member is a handle to the connection and must be let go first; removeDatabase() would
    // otherwise find the connection still in use. The folder goes last, after the connection
    // opened through it.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("coll"));
    delete tf;
    // Keeps a second delete harmless if the pointer is not set again in between.
    tf = nullptr;
}

void TstCollation::namesInGermanOrder_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("statement") << "statement";
    QTest::newRow("dataset in table order") << "table";
    QTest::newRow("dataset statement with the mark") << "mark";
}

// The sort the program writes (Db::germanOrder), a table dataset's index and the marked form of
// templates all give telephone-book order; NAME1 itself compares without case (NOCASE, citext).
void TstCollation::namesInGermanOrder()
{
    QFETCH(QString, how);
    QStringList names;
    if (how == QLatin1String("statement")) {
        // The expression depends on the engine, so it is asked for with the connection and put
        // into the statement as text.
        names = firstColumn(db, QStringLiteral("SELECT NAME1 FROM Adr ORDER BY %1, KDNR").arg(Db::germanOrder(db, "NAME1")));
    } else {
        Dataset ds(db);
        if (how == QLatin1String("table")) {
            ds.setTableName(QStringLiteral("Adr"));
            // Only NAME1 is given as the order, yet the whole list has to match, including names
            // that differ only in case, such as müller before Müller.
            ds.setIndexFieldNames(QStringLiteral("NAME1"));
        } else {
            // Both engines get the same statement text here; nothing in it is chosen by the
            // connection.
            ds.setSql(QStringLiteral("SELECT NAME1 FROM Adr ORDER BY NAME1 COLLATE deutsch, KDNR"));
        }
        ds.Open();
        names = datasetColumn(ds, QStringLiteral("NAME1"));
    }
    QCOMPARE(names, germanOrderedNames());
}

// Names with characters of three and four bytes in UTF-8 (the euro sign, a letter outside the basic plane)
// sort by what follows them, as every other name: stored in reverse, they come back in order.
void TstCollation::beyondLatinLetters()
{
    // The names of a pair are the same up to and including the special character, so only the last
    // word can order them: Ahorn before Birke, Eiche before Zeder.
    const QStringList names{QStringLiteral("Zoo € Ahorn"), QStringLiteral("Zoo € Birke"),
                            QStringLiteral("Zoo \U0001D504 Eiche"), QStringLiteral("Zoo \U0001D504 Zeder")};
    QVERIFY(Db::exec(db, QStringLiteral("DELETE FROM Adr")));
    // The numbers fall from 100 to 97. If the comparison stopped at the special character, the
    // names of a pair would be equal and KDNR would put Birke (99) before Ahorn (100), which fails
    // the test.
    for (int i = 0; i < names.size(); ++i)
        QVERIFY(Db::exec(db, QStringLiteral("INSERT INTO Adr (KDNR, NAME1) VALUES (?, ?)"), {100 - i, names[i]}));
    // The pairs are queried apart, so nothing is said about how the euro sign sorts against the
    // other character.
    QCOMPARE(firstColumn(db, QStringLiteral("SELECT NAME1 FROM Adr WHERE NAME1 LIKE 'Zoo € %' ORDER BY %1, KDNR")
                                 .arg(Db::germanOrder(db, "NAME1"))),
             names.mid(0, 2));
    QCOMPARE(firstColumn(db, QStringLiteral("SELECT NAME1 FROM Adr WHERE NAME1 NOT LIKE 'Zoo € %' ORDER BY %1, KDNR")
                                 .arg(Db::germanOrder(db, "NAME1"))),
             names.mid(2));
}

void TstCollation::markedSortKeys_data()
{
    QTest::addColumn<QString>("orderBy");
    QTest::newRow("qualified column") << "t.NAME1 COLLATE deutsch";
    // The parentheses put the mark on the whole joined text. COALESCE is there because joining
    // with NULL gives NULL, which would leave a row without a sort key.
    QTest::newRow("parenthesised expression") << "(COALESCE(VORNAME, '') || NAME1) COLLATE deutsch";
    // Written with a capital D: the mark is recognised in either case.
    QTest::newRow("function call") << "TRIM(NAME1) COLLATE Deutsch";
    QTest::newRow("column of a derived table") << "n COLLATE deutsch";
}

// The mark works for each operand it allows; text in quotes is left as it is.
void TstCollation::markedSortKeys()
{
    QFETCH(QString, orderBy);
    Dataset ds(db);
    // The derived table offers the name both as n and as NAME1, so each sort key of the table
    // above finds its column. The literal contains the words of the mark to show that they survive
    // inside quotes.
    ds.setSql(QStringLiteral("SELECT n, 'x COLLATE deutsch' AS lit FROM (SELECT NAME1 AS n, NAME1, VORNAME, KDNR FROM Adr) t "
                             "ORDER BY %1, KDNR")
                  .arg(orderBy));
    ds.Open();
    QCOMPARE(datasetColumn(ds, QStringLiteral("n")), germanOrderedNames());
    QCOMPARE(ds.value(QStringLiteral("lit")).toString(), QStringLiteral("x COLLATE deutsch"));
}

void TstCollation::searchWithoutLetterCase_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("capital umlaut finds both cases") << "MÜLLER" << QStringList{"müller", "Müller"};
    QTest::newRow("small umlaut finds capital") << "ölh" << QStringList{"Ölhandel Lange"};
    QTest::newRow("capital umlaut finds capital") << "ÄRZ" << QStringList{"Ärztliche Praxis"};
    // The pattern still starts at the beginning of the name; what lies inside is the Ü after the
    // space.
    QTest::newRow("inside a name") << "APOTHEKE Ü" << QStringList{"Apotheke Übelacker"};
    QTest::newRow("ring") << "åNG" << QStringList{"Ångström"};
    QTest::newRow("ß is not ss when searching") << "STRAß" << QStringList{"Straße"};
    // müller and Müller are not found, unlike in prefixAsFiled(), where the same letters find all
    // three names.
    QTest::newRow("umlaut is not its base letter when searching") << "mu" << QStringList{"Mueller"};
}

// The same rows on both engines: SQLite's own lower() and LIKE fold ASCII letters only.
void TstCollation::searchWithoutLetterCase()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    // Column and typed text are both folded; with only one side folded, MÜLLER would not meet
    // müller.
    const QString sql = QStringLiteral("SELECT NAME1 FROM Adr WHERE %1 LIKE %2 ORDER BY %3, KDNR")
                            .arg(Db::caseFolded(db, "NAME1"), Db::caseFolded(db, "?"), Db::germanOrder(db, "NAME1"));
    // The wildcard is part of the bound value, so it passes through the folding together with the
    // typed letters.
    QCOMPARE(firstColumn(db, sql, {typed + QLatin1Char('%')}), found);
}

void TstCollation::locateWithoutLetterCase()
{
    Dataset ds(db);
    ds.setTableName(QStringLiteral("Adr"));
    ds.setIndexFieldNames(QStringLiteral("NAME1"));
    ds.Open();
    QVERIFY(ds.Locate(QStringLiteral("NAME1"), QStringLiteral("ÖLHANDEL LANGE"), Dataset::LoCaseInsensitive));
    QCOMPARE(ds.value(QStringLiteral("NAME1")).toString(), QStringLiteral("Ölhandel Lange"));
    // The typed text is only the start of the name, so this needs the partial flag; the search
    // above had to match the whole name.
    QVERIFY(ds.Locate(QStringLiteral("NAME1"), QStringLiteral("APOTHEKE ü"), Dataset::LoCaseInsensitive | Dataset::LoPartialKey));
    QCOMPARE(ds.value(QStringLiteral("NAME1")).toString(), QStringLiteral("Apotheke Übelacker"));
    // The first of the matches in list order.
    QVERIFY(ds.Locate(QStringLiteral("NAME1"), QStringLiteral("MÜLLER"), Dataset::LoCaseInsensitive));
    QCOMPARE(ds.value(QStringLiteral("NAME1")).toString(), QStringLiteral("müller"));
    // Ignoring case does not drop the dots: U and Ü stay different letters for this option.
    QVERIFY(!ds.Locate(QStringLiteral("NAME1"), QStringLiteral("MULLER"), Dataset::LoCaseInsensitive));
}

void TstCollation::prefixAsFiled_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("a: ring and umlaut with it") << "a" << QStringList{"Ångström", "Apotheke Übelacker", "Apotheke Wolf", "Ärztliche Praxis"};
    // Under this order ü counts as u, so müller is filed as muller and starts with mu.
    QTest::newRow("mu: ü files as u") << "mu" << QStringList{"Mueller", "müller", "Müller"};
    QTest::newRow("MÜL") << "MÜL" << QStringList{"müller", "Müller"};
    // The opposite case: ü is not spelled out as ue, so only the name really written with ue
    // matches.
    QTest::newRow("MUEL is not ü") << "MUEL" << QStringList{"Mueller"};
    QTest::newRow("strass: ß as ss") << "strass" << QStringList{"Strasse", "Straße"};
    QTest::newRow("straß") << "straß" << QStringList{"Strasse", "Straße"};
    // The typed text ends in the middle of an ß. Straße is filed as strasse and must be found,
    // although its own spelling has no s after the a.
    QTest::newRow("stras") << "stras" << QStringList{"Strasse", "Straße"};
    QTest::newRow("O") << "O" << QStringList{"Ölhandel Lange", "Oz"};
    QTest::newRow("D: lower-case name") << "D" << QStringList{"dental-labor Hoffmann"};
    QTest::newRow("inside: apotheke u") << "apotheke u" << QStringList{"Apotheke Übelacker"};
    // Taken as a wildcard, this would find every name; as a letter it finds none, because no name
    // starts with it.
    QTest::newRow("wildcards are letters") << "%" << QStringList{};
    // As a wildcard the underscore would stand for the second letter and find Mueller, müller and
    // Müller.
    QTest::newRow("underscore") << "m_" << QStringList{};
}

// What a letter tab or quick search finds: names the German order files under the typed letters.
void TstCollation::prefixAsFiled()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, found);
    QVariantList params;
    // The callback is handed each value that the condition needs and returns the text to put in
    // its place. Here it collects the value and returns a placeholder, so params is filled in the
    // order of the calls and is complete before the query runs.
    const QString cond = Db::germanPrefix(db, "NAME1", typed, [&params](const QVariant &v) {
        params << v;
        return QStringLiteral("?");
    });
    QCOMPARE(firstColumn(db, QStringLiteral("SELECT NAME1 FROM Adr WHERE %1 ORDER BY %2, KDNR").arg(cond, Db::germanOrder(db, "NAME1")),
                         params),
             found);
    // A table dataset's Locate finds the first of them in its order.
    Dataset ds(db);
    ds.setTableName(QStringLiteral("Adr"));
    ds.setIndexFieldNames(QStringLiteral("NAME1"));
    ds.Open();
    // Starting from the last row shows two things: a hit must be found although it lies before the
    // current row, and a miss must leave the current row where it was.
    ds.Last();
    QCOMPARE(ds.Locate(QStringLiteral("NAME1"), typed, Dataset::LoGermanPrefix), !found.isEmpty());
    // For "%" nothing is found, so the dataset still stands on the last name of the German order.
    QCOMPARE(ds.value(QStringLiteral("NAME1")).toString(), found.isEmpty() ? germanOrderedNames().last() : found.first());
}

// PostgreSQL reads the customer list along an index of the German order and finds a typed prefix
// through an index of the folded names, so the statements must spell the indexed expressions.
void TstCollation::indexesServeNameLists()
{
    if (m_dialect != Dialect::PostgreSQL)
        QSKIP("SQLite has no index with the program's own collation (other tools could not open the file).");
    // On a table this small the planner would rather read all rows and sort them. With both ways
    // discouraged it takes an index wherever one fits, so the plan shows whether the expressions
    // match.
    QVERIFY(Db::exec(db, QStringLiteral("SET enable_seqscan = off")));
    QVERIFY(Db::exec(db, QStringLiteral("SET enable_sort = off")));
    // EXPLAIN returns one row per plan line, joined here for searching. No parameters are passed,
    // so the statements below carry their values as literals.
    const auto plan = [this](const QString &sql) { return firstColumn(db, QStringLiteral("EXPLAIN ") + sql).join('\n'); };
    const QString list = plan(QStringLiteral("SELECT KDNR, NAME1 FROM Adr WHERE deaktiviert = 0 ORDER BY %1")
                                  .arg(Db::ascending(db, Db::germanOrder(db, "NAME1"))));
    QVERIFY2(list.contains(QLatin1String("ix_adr_name1_de")), qPrintable(list));
    // The exclamation mark makes the underscore an ordinary letter, so the pattern means names
    // starting with "m_ü". The quoted literal is folded just as a placeholder would be.
    const QString search = plan(QStringLiteral("SELECT KDNR FROM Adr WHERE %1 LIKE %2 ESCAPE '!'")
                                    .arg(Db::caseFolded(db, "NAME1"), Db::caseFolded(db, "'m!_ü%'")));
    QVERIFY2(search.contains(QLatin1String("ix_adr_name1_folded")), qPrintable(search));
    // A second kind of callback for germanPrefix(): it returns the value itself as a quoted SQL
    // literal, with quotes inside it doubled.
    const auto literal = [](const QVariant &v) { return QLatin1Char('\'') + v.toString().replace('\'', "''") + QLatin1Char('\''); };
    // An umlaut, a single plain letter and an ß, each of which has to be served by the same index.
    for (const QString typed : {QStringLiteral("mül"), QStringLiteral("U"), QStringLiteral("straß")}) {
        const QString prefix = plan(QStringLiteral("SELECT KDNR FROM Adr WHERE %1").arg(Db::germanPrefix(db, "NAME1", typed, literal)));
        QVERIFY2(prefix.contains(QLatin1String("ix_adr_name1_folded")), qPrintable(prefix));
    }
    // The planner settings belong to the session, so they are set back for whatever uses this
    // connection next.
    QVERIFY(Db::exec(db, QStringLiteral("RESET ALL")));
}


// Scope and form travel as int, which a test column can hold without further declaration, and are
// cast back in the test.
void TstCollation::employeeList_data()
{
    QTest::addColumn<int>("scope");
    QTest::addColumn<int>("form");
    QTest::addColumn<QStringList>("names");
    // Anna Oberle is missing because her Aktiv is 0. The list is sorted by last name although the
    // first name is shown first, so Bert Abel comes before Ali Öztürk.
    QTest::newRow("active, first name first") << int(EmployeeScope::Active) << int(EmployeeNameForm::FirstLast)
                                              << QStringList{"Bert Abel", "Ülla Oberle", "Zoe Oberle", "Ali Öztürk"};
    // Ülla stands between Anna and Zoe because Ü is filed as u; by character code she would come
    // after Zoe.
    QTest::newRow("all, name first") << int(EmployeeScope::All) << int(EmployeeNameForm::LastFirst)
                                     << QStringList{"Abel, Bert", "Oberle, Anna", "Oberle, Ülla", "Oberle, Zoe", "Öztürk, Ali"};
}

// The employee list that windows and reports choose from: by name, then first name, both in German order.
void TstCollation::employeeList()
{
    QFETCH(int, scope);
    QFETCH(int, form);
    QFETCH(QStringList, names);
    // Stored out of order, so neither the ids nor a plain sort give the list.
    const QList<QVariantList> rows{{"Öztürk", "Ali", 1}, {"Oberle", "Zoe", 1}, {"Oberle", "Anna", 0},
                                   {"Oberle", "Ülla", 1}, {"Abel", "Bert", 1}};
    for (const QVariantList &r : rows)
        QVERIFY(Db::exec(db, QStringLiteral("INSERT INTO System_MA (Name, Vorname, Aktiv) VALUES (?, ?, ?)"), r));
    Dataset ds(db);
    ds.setSql(EmployeeNamesSql(EmployeeScope(scope), EmployeeNameForm(form)));
    ds.Open();
    // MName is the finished display text from the statement, so this one comparison covers the
    // choice of rows, the form of the name and the order.
    QCOMPARE(datasetColumn(ds, QStringLiteral("MName")), names);
}

// Qt loads its database drivers as plugins and needs the application object for that, so it is
// created before the tests run.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return lbtest::runOnBothEngines<TstCollation>(argc, argv);
}

#include "tst_collation.moc"
