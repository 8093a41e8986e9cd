#pragma once
// Database connection and dialect: the one place that knows which engine is underneath.
#include "core/data/DbError.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSqlError>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace lb {

class RowStore;

enum class Dialect { SQLite, PostgreSQL };

// Date-times are wall-clock values without a zone, as stored and as the office counts them. They live in
// UTC QDateTimes (no zone rules apply to them), so minute arithmetic never meets a summer-time gap or fold.
// Build them with WallClock(), read stored ones with DbDate::fromDb(), take "now" with NowWallClock().
QDateTime WallClock(const QDate &d, const QTime &t = QTime(0, 0));
QDateTime WallClock(const QDateTime &dt); // the same date and time fields, zone dropped
QDateTime NowWallClock();                 // the local wall clock now, to the second

// Stored date-time form: text "YYYY-MM-DD HH:MM:SS"; dates at midnight, times of day on 1899-12-30.
namespace DbDate {
QString toDb(const QDateTime &dt);
QString toDb(const QDate &d);
QString timeToDb(const QTime &t);
// Reads a stored value (text in the stored form, or a QDateTime from a driver) as a wall-clock value;
// invalid when null/unparsable.
QDateTime fromDb(const QVariant &v);
// SQL literal of a date in the stored form, quoted: '2026-03-05 00:00:00'.
QString sqlLiteral(const QDate &d);
QString sqlLiteral(const QDateTime &dt);
} // namespace DbDate

namespace Db {
// Busy timeout: how long a writer waits for another writer's lock before giving up.
constexpr int BusyTimeoutMs = 10000;

// Opens a SQLite file as connection `name` with WAL and a busy timeout. Refuses a file on a
// network file system (SQLite's locking is unsafe there). With create=false a missing file is an error.
// Waiting writers poll often with short random pauses, so none of several starves behind the others.
bool openSqlite(const QString &name, const QString &file, QString *error, bool create = false,
                int busyTimeoutMs = BusyTimeoutMs);

// Opens the work-record or user database named by a configured path: a SQLite file, or a
// PostgreSQL database given as a connection URI ("postgresql://host/dbname") or "service=name".
// A PostgreSQL path never carries a password: libpq takes it from ~/.pgpass or the service file,
// or the server trusts the system account; a path with a password is refused.
bool openDatabase(const QString &name, const QString &dbPath, QString *error);
// Closes and removes the named connection, if there is one.
void dropConnection(const QString &name);
bool isPostgresPath(const QString &dbPath);
// The libpq keywords a PostgreSQL path stands for (host, port, dbname, user, service, sslmode, ...);
// false with a message for a malformed path or one that carries a password.
bool postgresKeywords(const QString &dbPath, QList<QPair<QString, QString>> *keywords, QString *error);

// True when `path` (a file or folder) lies on NFS, SMB/CIFS or a similar network file system;
// `fsName` receives a readable name of it.
bool isOnNetworkFileSystem(const QString &path, QString *fsName = nullptr);

Dialect dialect(const QSqlDatabase &db);

// --- dialect pieces: everything program SQL must write differently per engine -----------------

// A condition "expr equals the next parameter" that respects letter case, although text columns
// compare without case on both engines.
QString exactEquals(const QSqlDatabase &db, const QString &expr);
// A condition "expr equals the next parameter" without regard to letter case, also for computed
// text (a concatenation or function result compares with case on both engines).
QString sameText(const QSqlDatabase &db, const QString &expr);
// A date-time column as text in the stored form "YYYY-MM-DD HH:MM:SS", for prefix tricks such as
// substr(<this>, 1, 7) = '2026-03' (PostgreSQL keeps TIMESTAMP values, SQLite keeps that text).
QString dateText(const QSqlDatabase &db, const QString &expr);

// Rewrites program-made SQL text: Jet date literals (#mm/dd/yyyy#) become the stored form, the Jet
// words true/false become 1/0. Text inside quotes is left alone. Both engines read the result alike
// (yes/no columns hold 0/1, date-time literals are untyped), so the text is the same for both.
QString translate(const QString &sql);

// A table or column name as program code spells it, quoted for the engine. PostgreSQL folds the
// unquoted names of the schema to lower case, so there the quoted form is lower case too.
QString identifier(const QSqlDatabase &db, const QString &name);

// A sort key in ascending order with empty (NULL) values first, as SQLite sorts them; PostgreSQL
// would put them last.
QString ascending(const QSqlDatabase &db, const QString &expr);

// --- names: German order and search without letter case -------------------------------------------

// A sort key that orders names as a German telephone book does (DIN 5007: Ä with A, Ö with O, Ü with U,
// ß as ss, letter case only between otherwise equal names), alike on both engines: SQLite compares
// with a collation openSqlite registers on each connection, PostgreSQL with ICU's "de-x-icu". A server
// without ICU sorts `expr` in its own order. `expr` must be a column (or expression) of the FROM list:
// PostgreSQL does not read a result column's alias inside an expression.
QString germanOrder(const QSqlDatabase &db, const QString &expr);
// SQL written before its connection is known (query templates, datasets set up before the connection
// opens) marks a German sort key the way SQLite spells it: "<operand> COLLATE deutsch", the operand a
// column name, qualified or not, or a parenthesised expression. This replaces each mark by
// germanOrder(db, operand); Dataset runs every statement through it.
QString resolveGermanOrder(const QSqlDatabase &db, const QString &sql);
// `expr` in lower case, umlauts and other letters included, alike on both engines (SQLite's lower()
// and NOCASE fold ASCII letters only). A search without letter case compares both sides folded:
// caseFolded(db, "Name1") + " LIKE " + caseFolded(db, "?").
QString caseFolded(const QSqlDatabase &db, const QString &expr);
// A name as a German telephone book files it at first sight: lower case, accents dropped (Ä as A, é as
// e), ß as ss. Letter tabs and quick searches match names with it, so they find what the German order
// lists under the typed letters.
QString germanFolded(const QString &text);
// A condition: `expr` begins with `typed`, both compared as germanFolded does, alike on both engines.
// `bind` takes a value and returns its placeholder. On PostgreSQL it also tests lower(expr) against
// the few plain prefixes the folded text can come from, so an index on lower(expr) serves it.
QString germanPrefix(const QSqlDatabase &db, const QString &expr, const QString &typed,
                     const std::function<QString(const QVariant &)> &bind);

// --- catalogue: what a table holds, in the program's terms ------------------------------------------

struct Column {
    // Yes/no columns are BOOLEAN on SQLite and SMALLINT on PostgreSQL; date-times DATETIME and TIMESTAMP.
    enum class Type { Text, Integer, Float, YesNo, DateTime, Other };
    QString name; // as the catalogue spells it
    Type type = Type::Other;
    int width = 0; // text: at most this many characters; 0 = no limit
    // Integers: the values the column can hold (SQLite keeps every integer in 64 bits).
    qint64 minimum = std::numeric_limits<qint64>::min();
    qint64 maximum = std::numeric_limits<qint64>::max();
};

struct TableInfo {
    QList<Column> columns; // in the table's order
    QString key;           // the primary key, else a column with a unique index of its own; empty when none
    const Column *column(const QString &name) const; // by name without regard to case; null when unknown
};

// The columns and key of `table` (a session's temporary table of that name wins, as in statements).
// Read once per connection and table (one catalogue query); a connection opened anew reads again.
// Throws DbError when the table does not exist or the catalogue cannot be read.
TableInfo tableInfo(QSqlDatabase db, const QString &table);

// The types of a result's columns, alike on both engines: a column read straight from a table has its
// column's type (SQLite knows the declaration; on PostgreSQL SMALLINT is the yes/no type), a computed
// one the type of its values. Widths are not known here (0). Call after exec(), before reading rows.
QList<Column> resultColumns(const QSqlQuery &q);

// Inserts a row into `table` (`values` for `columns`; none: a row of defaults) and gives back the value
// the engine put into `counter`, the table's counter column (SQLite: its INTEGER PRIMARY KEY).
// False with a message for the user when the insert failed.
bool insertRow(QSqlDatabase db, const QString &table, const QStringList &columns, const QVariantList &values,
               const QString &counter, QVariant *counterValue, QString *error);

// --- statements ---------------------------------------------------------------------------------

// Runs a statement with bound values; on failure fills `error` with a message for the user.
// Yes/no values are bound as 0/1 and date-times in the stored form, on both engines.
bool exec(QSqlDatabase db, const QString &sql, const QVariantList &params = {}, QString *error = nullptr,
          QSqlQuery *out = nullptr);
// First column of the first row, or an invalid QVariant when there is no row or the statement failed.
// Date-times come as text in the stored form on both engines (RowValues); a query from exec() is read
// the same way through RowValues.
QVariant scalar(QSqlDatabase db, const QString &sql, const QVariantList &params = {}, QString *error = nullptr);
// Prepares and runs `sql` on `q` (made on `db`); `bind` binds the values. Statements without values
// run unprepared. On PostgreSQL a connection the server dropped is reopened once: a statement that
// did not reach the server, or a read outside a transaction, then runs again; anything else fails
// with a clear message (the open transaction is lost and was rolled back by the server).
// On PostgreSQL the whole result is read at once, so another statement may run while it is walked.
bool run(QSqlDatabase db, QSqlQuery &q, const QString &sql, const std::function<void(QSqlQuery &)> &bind,
         QString *error);
bool run(QSqlDatabase db, QSqlQuery &q, const QString &sql, const QVariantList &params, QString *error);
// As run(), for a read whose rows are then taken through a RowReader only (and handed back through
// recycle()): on SQLite, a read with values runs straight on the library's statement. `q` then answers
// none of QSqlQuery's own questions about the result (next(), value(), record()).
bool runRows(QSqlDatabase db, QSqlQuery &q, const QString &sql, const QVariantList &params, QString *error);
// Hands a query that run() executed with bound values back once its rows are read, so the next run of
// the same text on the connection binds and executes it without preparing it again. `q` is left empty
// (moved from): only destroy it or assign to it. Queries not handed back are simply dropped.
void recycle(QSqlDatabase db, QSqlQuery &&q);
// A value as it is bound: yes/no as 0/1, date-times in the stored form.
QVariant bindable(const QVariant &v);

// Runs every statement of a script (statements end with ';' at the end of a line; "--" comments).
// Runs inside one transaction: all or nothing.
bool runScript(QSqlDatabase db, const QString &script, QString *error);

// Runs a select of one integer column (a key set of millions of rows) and hands each row's value to
// `take`, in order, without making a QVariant of each. PostgreSQL sends the keys as one text, so the
// driver never holds a row for each. Null counts as 0.
bool selectIntegers(QSqlDatabase db, const QString &sql, const QVariantList &params,
                    const std::function<void(qint64)> &take, QString *error);

// --- changes made through this program ------------------------------------------------------------

// A count of the writes this process made to `tables` of the database `db` is connected to, over every
// connection to that database. A statement run here that writes a table moves that table's count; a
// rollback, a reopened session and a write whose table is not known move every table's. No tables: a
// count of every write. Caches of table contents keep the count they were filled at and drop their
// values once it moved.
quint64 changeCount(const QSqlDatabase &db, const QStringList &tables);
// Moves with every write counted above, of any database: while it stands still, no count moved.
quint64 changeEpoch();
// Told after a write was counted: the connection and the table written (empty: every table).
// One listener for the process; set it before statements run on other threads.
void setChangeListener(std::function<void(const QSqlDatabase &db, const QString &table)> listener);

// Benchmarks: told after every statement that ran here, with its text, the values bound to it and the
// nanoseconds it took. None by default.
void setStatementObserver(std::function<void(const QString &sql, const QVariantList &values, qint64 nsecs)> observer);
// Benchmarks: a function of the database library the connection's driver uses (sqlite3_*, PQ*);
// null when it cannot be found.
void *libraryFunction(const QSqlDatabase &db, const char *name);
// Benchmarks: gives a sqlite3 connection opened through that library (`program` a SQLite connection of
// the program) the German collation and case folding every program connection has.
bool registerSqliteFunctions(void *sqliteHandle, const QSqlDatabase &program);

// --- connection health (PostgreSQL) ---------------------------------------------------------------

// Whether a failed statement found the connection broken (server gone or restarted, session ended).
bool isConnectionLost(QSqlDatabase db, const QSqlError &error);
// Reopens the connection under its name with its settings; false while the server is away.
bool reconnect(QSqlDatabase db, QString *error = nullptr);
// For a connection found broken earlier and not yet reopened: tries once more. True when open.
bool ensureOpen(QSqlDatabase db);

// --- per-connection scratch ------------------------------------------------------------------------

// Gives the connection its own tmp_stunden (the surcharge pieces) as a temporary table with the
// columns of the shared one; unqualified references on this connection then reach it, so two
// programs computing at once keep their pieces apart. Cheap: call before every use (a reopened
// PostgreSQL connection starts without it).
bool ensureSessionScratch(QSqlDatabase db, QString *error);
// ensureSessionScratch(), then the table emptied for new pieces; inside the caller's transaction.
bool emptySessionScratch(QSqlDatabase db, QString *error);

// --- numbers and write transactions -------------------------------------------------------------

// The next number for `column` of `table` in the range from..to: the highest stored in the range plus
// one (none stored counts as 0, so the first is 1), raised to `from` when lower. Must run inside a
// WriteTransaction on `db` (on PostgreSQL one that locks `table`), and the caller stores the number in
// that same transaction. Throws DbError when the range is inverted or used up, when the number would
// not fit the column, or when no write transaction is open.
qint64 drawNumber(QSqlDatabase db, const QString &table, const QString &column, qint64 from, qint64 to);
// Runs `body` in a WriteTransaction on `lockTable` and commits. A conflict the engine resolves by
// aborting one party (deadlock, serialization failure, a lock still held at the timeout) or a
// connection lost before the commit makes it run again on a fresh transaction, a few times; other
// failures throw DbError. `body` throws DbError to give up; it must only write through `db`.
void inWriteTransaction(QSqlDatabase db, const QString &lockTable, const std::function<void()> &body);
// Whether a WriteTransaction (or a script) is open on the connection.
bool inTransaction(const QSqlDatabase &db);

// Figures of this process since it started: waits for another writer's lock, their total and
// longest time, transactions run again, connections reopened.
struct Stats {
    qint64 lockWaits = 0, lockWaitMs = 0, maxLockWaitMs = 0, retries = 0, reconnects = 0;
};
Stats stats();
} // namespace Db

// The texts each column of a read has handed out, so a value repeated down a column (a type's name, a
// customer) is one shared string rather than a new one in every row. A short read does not look (the
// look-ups cost more than they save there), nor does a column whose values mostly differ.
class SharedTexts {
public:
    // The UTF-8 text of `size` bytes at `data`, found in column `column` of `columns`.
    QVariant text(int column, int columns, const char *data, int size);
    // Column `column` of `columns` hands out its texts without looking them up.
    void unshared(int column, int columns);
    bool isUnshared(int column) const; // told so by unshared(), or found not worth it

private:
    struct Column {
        QHash<QByteArray, QVariant> seen;
        int unshared = 0; // texts handed out before looking up began
        int lookups = 0;
        int hits = 0;
        bool off = false;
    };
    std::vector<Column> m_columns;
    Column &at(int column, int columns); // sized on first use
};

// The values of a query's current row as the program reads them. Date-times come as text in the
// stored form on both engines: the PostgreSQL driver would hand out local-time QDateTime values,
// which lose a time inside the hour skipped when summer time begins. Make it after exec(); it reads
// the rows of that run only (run the query again, make a new one).
class RowValues {
public:
    explicit RowValues(const QSqlQuery &q);
    QVariant value(int column) const;
    // value(column) put into cell (row, column) of `store`, numbers and texts without a QVariant.
    void storeValue(int column, RowStore &store, int row) const;
    int count() const { return int(m_read.size()); }

private:
    const QSqlQuery *m_q;
    // PostgreSQL: the columns read from the server's text here rather than through the driver.
    enum class Read : quint8 { Driver, Text, Int, Double, DateTimeText };
    QList<Read> m_read;
    QList<QMetaType> m_types;
    mutable int m_at = QSql::BeforeFirstRow - 1; // the row m_result/m_row were taken for
    mutable const void *m_result = nullptr;
    mutable int m_row = 0;
    mutable SharedTexts m_texts;
    bool readsText(int column) const; // the server's text of the column is there for the current row
};

// Walks the rows of a query that Db::run executed and reads them as RowValues would, with the same
// values of the same types as the driver hands out. SQLite's rows after the first (which the driver read
// when it ran the statement) are read straight from the statement: the driver would convert every text to
// UTF-16 inside SQLite and copy every row into a cache of its own, which costs as much as the statement.
// Make it after run(); while it is used, the query is moved only through it. Other engines read through
// the query.
class RowReader {
public:
    explicit RowReader(QSqlQuery &q);
    bool next(); // false after the last row or when a row could not be read (error())
    QVariant value(int column) const;
    // value(column) put into cell (row, column) of `store`, numbers and texts without a QVariant.
    void storeValue(int column, RowStore &store, int row) const;
    QString name(int column) const; // as the driver names the column
    int count() const { return m_count; }
    QString error() const { return m_error; }

private:
    QSqlQuery *m_q;
    std::optional<RowValues> m_values; // when the query reads the rows
    void *m_stmt = nullptr;            // SQLite: the statement, when its rows are read here
    // FirstRow: as the driver read it; DirectFirstRow: stepped to by Db::runRows, not handed out yet
    enum { Unread, FirstRow, DirectFirstRow, OnRow, Ended } m_state = Unread;
    int m_count = 0;
    int m_precision = 0; // the query's QSql::NumericalPrecisionPolicy
    QString m_error;
    mutable SharedTexts m_texts; // SQLite
    mutable bool m_textsReady = false;
    mutable bool m_storeReady = false;
    QVariant text(int column) const;
    void findDateColumns() const; // the columns whose texts m_texts does not share
};

// A write transaction that holds the write lock from its first statement on, so a
// "read highest, store highest + 1" sequence cannot interleave with another writer.
// SQLite: BEGIN IMMEDIATE (the whole file). PostgreSQL: LOCK TABLE lockTable IN SHARE ROW EXCLUSIVE
// MODE (number draws on that table take turns; readers are not blocked).
// Rolls back unless commit() succeeded. One at a time per connection.
class WriteTransaction {
public:
    explicit WriteTransaction(QSqlDatabase db, QString lockTable = {});
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;
    bool ok() const { return m_active; }
    QString error() const { return m_error; }
    bool commit();
    void rollback();

private:
    bool begin(const QString &lockTable);
    void release();
    QSqlDatabase m_db;
    bool m_active = false;
    quint64 m_epoch = 0;
    QString m_error;
};

} // namespace lb
