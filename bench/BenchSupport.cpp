/*
 * Gives the benchmarks their database, their timings and their output, so that the program's data
 * access can be set against bare calls into SQLite or libpq. Arguments resolves the database,
 * connectDataModule opens it for the program and then a BareConnection beside it, which finds the
 * engine's functions through the program's own Qt driver. StatementRecorder captures what the
 * program runs, and BareConnection replays that list while reading every value. Figures are
 * printed as medians with a ratio. Memory is measured in a child process, which reports back in
 * one line of text.
 */
#include "bench/BenchSupport.h"

#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/IniFile.h"
#include "core/data/Ptools.h"
#include "core/data/Session.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace lb::bench {

// Turns the command-line argument into a PostgreSQL path or an absolute file path. An empty result
// means failure, with the reason in *error, so callers test the result and not the error text.
QString databasePath(const QString &argument, QString *error)
{
    const QString arg = argument.trimmed();
    if (arg.isEmpty()) {
        *error = QStringLiteral("no database given (a ProgramIni file, postgresql://... or a SQLite file)");
        return {};
    }
    if (Db::isPostgresPath(arg))
        return arg;
    if (arg.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive)) {
        const IniFile ini(arg);
        if (!ini.error().isEmpty()) {
            *error = ini.error();
            return {};
        }
        // The default "*" stands for a missing key, which keeps a missing entry apart from one
        // that is there but empty.
        const QString path = ini.ReadString(QStringLiteral("db"), QStringLiteral("main"), QStringLiteral("*"));
        if (path == QLatin1String("*")) {
            *error = arg + QStringLiteral(": no [db] main");
            return {};
        }
        // A relative file counts from the ini's folder.
        return Db::isPostgresPath(path) || QFileInfo(path).isAbsolute()
                   ? path
                   : QFileInfo(arg).absoluteDir().absoluteFilePath(path);
    }
    if (!QFileInfo::exists(arg)) {
        *error = arg + QStringLiteral(": no such file");
        return {};
    }
    return QFileInfo(arg).absoluteFilePath();
}

// The application object has to exist before this is built, because the default of --program comes
// from builtProgramFolder, which asks for the application's directory.
Arguments::Arguments(int defaultRounds, const QList<QCommandLineOption> &extra, Folder folder)
    : m_rounds(QStringLiteral("rounds"), QStringLiteral("runs per figure (%1)").arg(defaultRounds), QStringLiteral("n"),
               QString::number(defaultRounds)),
      m_program(QStringLiteral("program"), QStringLiteral("program folder with sql/ and txt/"), QStringLiteral("dir"),
                builtProgramFolder()),
      m_withProgram(folder == WithProgramFolder)
{
    m_parser.addHelpOption();
    m_parser.addPositionalArgument(QStringLiteral("database"),
                                   QStringLiteral("ProgramIni file, postgresql://... or SQLite file"));
    m_parser.addOption(m_rounds);
    if (m_withProgram)
        m_parser.addOption(m_program);
    m_parser.addOptions(extra);
    m_parser.addOption(memoryOption());
}

bool Arguments::parse(const QCoreApplication &app, QTextStream &out)
{
    // process() ends the program itself on --help or an unknown option, so the lines below see
    // only a well-formed command line.
    m_parser.process(app);
    // Text that is no number converts to 0 and so gives one round, as does "--rounds -3"; the
    // loops of a benchmark run at least once.
    rounds = std::max(1, m_parser.value(m_rounds).toInt());
    memoryChild = m_parser.value(memoryOption());
    // The option is registered only for benchmarks that want the program folder, so its value may
    // be asked for only then.
    if (m_withProgram)
        SetProgramFolder(m_parser.value(m_program));
    QString err;
    database = databasePath(m_parser.positionalArguments().value(0), &err);
    if (database.isEmpty())
        out << err << '\n';
    return !database.isEmpty();
}

// Reads the file in blocks of 4 MiB and drops them, so that the system's file cache holds it and
// the first side measured does not pay for the disk alone. A file that cannot be opened is passed
// over.
void readThroughDatabaseFile(const QString &database)
{
    if (Db::isPostgresPath(database))
        return;
    QFile file(database);
    if (file.open(QIODevice::ReadOnly))
        while (!file.read(4 << 20).isEmpty()) {
        }
}

// Connects the global Data first and the bare connection second, because the latter looks up its
// library functions through the driver of the former. Null means that one of them failed and the
// reason is in out. The caller owns only the bare connection; Data stays in the global.
std::unique_ptr<BareConnection> connectDataModule(const QString &database, QTextStream &out)
{
    Data = new TData;
    Data->DBPath = database;
    try {
        Data->Connect();
    } catch (const std::exception &e) {
        out << "connect: " << e.what() << '\n';
        return {};
    }
    session().Initials = QStringLiteral("BE");
    session().Admin = true; // every right, no user database needed
    readThroughDatabaseFile(Data->LBconnection().databaseName());
    auto bare = std::make_unique<BareConnection>(database, Data->LBconnection());
    if (!bare->ready(out))
        return {};
    return bare;
}

// Picks the value that occurs in the most rows of Std, leaving out 0: with 7, 7, 3, 0, 0, 0 it is
// 7. The column name becomes part of the SQL text, so it has to be a plain identifier. Which of
// two equally frequent values wins is left to the engine.
int busiestInStd(const QSqlDatabase &db, const QString &column)
{
    return Db::scalar(db, QStringLiteral("SELECT %1 FROM Std WHERE %1 <> 0 GROUP BY %1 ORDER BY COUNT(*) DESC LIMIT 1").arg(column))
        .toInt();
}

// Divides nanoseconds, so fractions survive: 1,500,000 ns gives 1.5 ms.
double elapsedMs(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

// Runs the event loop until a whole pass delivers none of the watched event types, so that layout,
// painting and timers set off by an action fall inside the time measured for it. User input is
// held back.
void settle()
{
    // Sits on the application object and so sees the events of the objects in its thread; it
    // counts and returns false, which lets each event go on to its receiver.
    struct Watch : QObject {
        int seen = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            switch (e->type()) {
            case QEvent::LayoutRequest:
            case QEvent::UpdateRequest:
            case QEvent::Paint:
            case QEvent::Timer:
            case QEvent::MetaCall:
            case QEvent::Resize:
            case QEvent::Move:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::PolishRequest:
                ++seen;
                break;
            default:
                break;
            }
            return false;
        }
    } watch;
    QCoreApplication::instance()->installEventFilter(&watch);
    // The limit of 100 passes ends the wait when something keeps producing events, such as a
    // repeating timer with a short interval.
    for (int pass = 0; pass < 100; ++pass) {
        watch.seen = 0;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        // Delivers the repaint requests still queued for any receiver, so the paint they cause is
        // counted in this pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        if (!watch.seen)
            break;
    }
    QCoreApplication::instance()->removeEventFilter(&watch);
}

// Sorts a copy, so ms keeps the order of the runs. With an even count it takes the upper of the
// two middle values: 1, 2, 3, 4 gives 3. Without runs it is 0.
double Figures::median() const
{
    if (ms.isEmpty())
        return 0;
    QVector<double> v = ms;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Figures::max() const
{
    return ms.isEmpty() ? 0 : *std::max_element(ms.begin(), ms.end());
}

void printFigure(QTextStream &out, const QString &what, const Figures &program, const Figures &bare)
{
    out << QStringLiteral("%1 program %2 ms (slowest %3)   bare %4 ms (slowest %5)   ratio %6\n")
               .arg(what, -46)
               .arg(program.median(), 8, 'f', 2)
               .arg(program.max(), 8, 'f', 2)
               .arg(bare.median(), 8, 'f', 3)
               .arg(bare.max(), 8, 'f', 3)
               .arg(bare.median() > 0 ? program.median() / bare.median() : 0.0, 5, 'f', 2);
    // A negative first means that no first run was measured, and the second line is then left out.
    if (program.first >= 0) {
        // Without a first run of its own the bare side is represented by its median.
        const double bareFirst = bare.first >= 0 ? bare.first : bare.median();
        out << QStringLiteral("%1 program %2 ms                   bare %3 ms                    ratio %4\n")
                   .arg(QStringLiteral("    first run in the process"), -46)
                   .arg(program.first, 8, 'f', 2)
                   .arg(bareFirst, 8, 'f', 3)
                   .arg(bareFirst > 0 ? program.first / bareFirst : 0.0, 5, 'f', 2);
    }
    out << Qt::flush;
}

void printFigure(QTextStream &out, const QString &what, const Figures &program)
{
    out << QStringLiteral("%1 program %2 ms (slowest %3)\n")
               .arg(what, -46)
               .arg(program.median(), 8, 'f', 2)
               .arg(program.max(), 8, 'f', 2);
    if (program.first >= 0)
        out << QStringLiteral("%1 program %2 ms\n").arg(QStringLiteral("    first run in the process"), -46).arg(program.first, 8, 'f', 2);
    out << Qt::flush;
}

// simplified() folds line breaks and runs of blanks in the SQL into single blanks, so each
// statement stays on one line with its values behind it.
void printStatements(QTextStream &out, const QList<Statement> &statements)
{
    for (const Statement &s : statements)
        out << "  " << QString(s.sql).simplified() << "  -- " << QVariant(s.values).toStringList().join(QLatin1String(", "))
            << '\n';
}

// ---------------------------------------------------------------------------------------------

namespace {
// Guards the list below, which the observer fills and the recorder creates, copies and deletes.
QMutex g_recorded;
// Null while no recorder exists. There is one list for the process, so only one StatementRecorder
// may live at a time.
QList<Statement> *g_statements = nullptr;
} // namespace

// The list is created before the observer is set, so the first statement reported already has a
// place to go.
StatementRecorder::StatementRecorder()
{
    QMutexLocker lock(&g_recorded);
    g_statements = new QList<Statement>;
    Db::setStatementObserver([](const QString &sql, const QVariantList &values, qint64) {
        QMutexLocker l(&g_recorded);
        if (g_statements)
            g_statements->append({sql, values});
    });
}

StatementRecorder::~StatementRecorder()
{
    // The observer goes before the list. A call already under way then either finishes its append
    // before the lock is taken here or finds a null list and does nothing.
    Db::setStatementObserver({});
    QMutexLocker lock(&g_recorded);
    delete g_statements;
    g_statements = nullptr;
}

// Returns a copy made under the lock, so the caller can go through it while further statements are
// being recorded.
QList<Statement> StatementRecorder::statements() const
{
    QMutexLocker lock(&g_recorded);
    return g_statements ? *g_statements : QList<Statement>();
}

// Times the same statements through Qt's SQL classes without the program's own layers: prepare,
// bind, execute and the reading of every value. A statement that fails yields no rows and is not
// reported.
double runThroughDriver(const QSqlDatabase &db, const QList<Statement> &statements)
{
    QElapsedTimer t;
    t.start();
    quint64 touched = 0;
    for (const Statement &s : statements) {
        QSqlQuery q(db);
        // Forward only spares the driver from keeping rows for moving back, which would add to the
        // time.
        q.setForwardOnly(true);
        q.prepare(s.sql);
        for (const QVariant &v : s.values)
            q.addBindValue(v);
        q.exec();
        // Asked once for each statement, since building a record for every row would be measured
        // too.
        const int columns = q.record().count();
        while (q.next())
            for (int c = 0; c < columns; ++c)
                touched += q.value(c).isNull() ? 0 : 1;
    }
    const double ms = elapsedMs(t);
    return touched == quint64(-1) ? ms + 1 : ms; // keeps the reads from being optimised away
}

// ---------------------------------------------------------------------------------------------

// The functions of both libraries, looked up through the driver that uses them.
struct BareConnection::Api {
    // sqlite3
    int (*open_v2)(const char *, void **, int, const char *) = nullptr;
    int (*close_v2)(void *) = nullptr;
    int (*prepare_v2)(void *, const char *, int, void **, const char **) = nullptr;
    int (*bind_int64)(void *, int, qint64) = nullptr;
    int (*bind_double)(void *, int, double) = nullptr;
    // The last argument tells SQLite what to do with the text's memory; runOne passes the value
    // that makes it take a copy.
    int (*bind_text)(void *, int, const char *, int, void (*)(void *)) = nullptr;
    int (*bind_null)(void *, int) = nullptr;
    int (*bind_parameter_count)(void *) = nullptr;
    int (*step)(void *) = nullptr;
    int (*column_count)(void *) = nullptr;
    int (*column_type)(void *, int) = nullptr;
    qint64 (*column_int64)(void *, int) = nullptr;
    double (*column_double)(void *, int) = nullptr;
    const unsigned char *(*column_text)(void *, int) = nullptr;
    int (*column_bytes)(void *, int) = nullptr;
    int (*finalize)(void *) = nullptr;
    const char *(*errmsg)(void *) = nullptr;
    // libpq
    void *(*connectdb)(const char *) = nullptr;
    int (*status)(const void *) = nullptr;
    char *(*errorMessage)(const void *) = nullptr;
    void (*finish)(void *) = nullptr;
    // In order: connection, SQL, number of values, their types, the values, their lengths, their
    // formats, and the format of the result.
    void *(*execParams)(void *, const char *, int, const unsigned int *, const char *const *, const int *,
                        const int *, int) = nullptr;
    void *(*exec)(void *, const char *) = nullptr;
    int (*resultStatus)(const void *) = nullptr;
    char *(*resultErrorMessage)(const void *) = nullptr;
    int (*ntuples)(const void *) = nullptr;
    int (*nfields)(const void *) = nullptr;
    char *(*getvalue)(const void *, int, int) = nullptr;
    int (*getlength)(const void *, int, int) = nullptr;
    int (*getisnull)(const void *, int, int) = nullptr;
    // Gives the type number of a result column, by which runOne tells numbers from text.
    unsigned int (*ftype)(const void *, int) = nullptr;
    void (*clear)(void *) = nullptr;
};

namespace {

// Stores the function found under this name and returns false when there is none, so a chain of
// calls joined by && stops at the first missing function.
template <class F> bool look(const QSqlDatabase &db, F &f, const char *name)
{
    f = reinterpret_cast<F>(Db::libraryFunction(db, name));
    return f != nullptr;
}

// The program's placeholders (? and :name) as $1, $2, ... for libpq; -1 when the count does not match.
int numbered(const QString &sql, QString *out)
{
    // For example "a = ? AND b = :name" becomes "a = $1 AND b = $2" and gives 2. A name used twice
    // gets two numbers, so its value has to be in the list twice.
    out->clear();
    int n = 0;
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql.at(i);
        // Inside quotes everything is copied as it stands, so a ? in a string literal is no
        // placeholder. A doubled quote closes and reopens the literal at once, which comes to the
        // same text.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            *out += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            *out += c;
        } else if (c == QLatin1Char('?')) {
            *out += QLatin1Char('$') + QString::number(++n);
        } else if (c == QLatin1Char(':') && i + 1 < sql.size() && sql.at(i + 1) == QLatin1Char(':')) {
            *out += QLatin1String("::");
            // Steps over the second colon of a cast; otherwise "::text" would be read as a
            // placeholder called text.
            ++i;
        } else if (c == QLatin1Char(':') && i + 1 < sql.size() && (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_'))) {
            qsizetype j = i + 1;
            while (j < sql.size() && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_')))
                ++j;
            *out += QLatin1Char('$') + QString::number(++n);
            // The loop's own ++i then lands on the first character after the name.
            i = j - 1;
        } else {
            *out += c;
        }
    }
    return n;
}

// 17 significant digits bring a double back unchanged. A bool becomes 1 or 0 because QVariant's
// own "true" would not be accepted for an integer column.
QByteArray textOf(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float: return QByteArray::number(v.toDouble(), 'g', 17);
    case QMetaType::Bool: return v.toBool() ? "1" : "0";
    default: return v.toString().toUtf8();
    }
}

} // namespace

BareConnection::BareConnection(const QString &dbPath, const QSqlDatabase &program) : m_path(dbPath), m_program(program)
{
    // One table of functions for each engine, shared by all connections. Being static, it outlives
    // every connection whose m_api points to it.
    static Api sqlite, pq;
    m_pg = Db::dialect(program) == Dialect::PostgreSQL;
    Api &a = m_pg ? pq : sqlite;
    bool found = true;
    if (m_pg) {
        found = look(program, a.connectdb, "PQconnectdb") && look(program, a.status, "PQstatus") &&
                look(program, a.errorMessage, "PQerrorMessage") && look(program, a.finish, "PQfinish") &&
                look(program, a.execParams, "PQexecParams") && look(program, a.exec, "PQexec") &&
                look(program, a.resultStatus, "PQresultStatus") &&
                look(program, a.resultErrorMessage, "PQresultErrorMessage") && look(program, a.ntuples, "PQntuples") &&
                look(program, a.nfields, "PQnfields") && look(program, a.getvalue, "PQgetvalue") &&
                look(program, a.getlength, "PQgetlength") && look(program, a.getisnull, "PQgetisnull") &&
                look(program, a.ftype, "PQftype") && look(program, a.clear, "PQclear");
        QList<QPair<QString, QString>> keywords;
        if (!Db::postgresKeywords(dbPath, &keywords, &m_error))
            return;
        // Builds key='value' pairs for libpq. Backslashes are doubled before quotes are escaped;
        // the other way round, the backslash added for a quote would be doubled too. A value a'b\c
        // becomes 'a\'b\\c'.
        for (const auto &[key, value] : std::as_const(keywords))
            m_conninfo += key.toUtf8() + "='" + QString(value).replace(QLatin1Char('\\'), QLatin1String("\\\\"))
                                                    .replace(QLatin1Char('\''), QLatin1String("\\'"))
                                                    .toUtf8() +
                          "' ";
    } else {
        found = look(program, a.open_v2, "sqlite3_open_v2") && look(program, a.close_v2, "sqlite3_close_v2") &&
                look(program, a.prepare_v2, "sqlite3_prepare_v2") && look(program, a.bind_int64, "sqlite3_bind_int64") &&
                look(program, a.bind_double, "sqlite3_bind_double") && look(program, a.bind_text, "sqlite3_bind_text") &&
                look(program, a.bind_null, "sqlite3_bind_null") &&
                look(program, a.bind_parameter_count, "sqlite3_bind_parameter_count") &&
                look(program, a.step, "sqlite3_step") && look(program, a.column_count, "sqlite3_column_count") &&
                look(program, a.column_type, "sqlite3_column_type") &&
                look(program, a.column_int64, "sqlite3_column_int64") &&
                look(program, a.column_double, "sqlite3_column_double") &&
                look(program, a.column_text, "sqlite3_column_text") &&
                look(program, a.column_bytes, "sqlite3_column_bytes") && look(program, a.finalize, "sqlite3_finalize") &&
                look(program, a.errmsg, "sqlite3_errmsg");
    }
    if (!found) {
        m_error = QStringLiteral("the engine's library functions were not found through the Qt driver");
        return;
    }
    // Set only once every function was found, since open and runOne call through it without
    // testing for null.
    m_api = &a;
    open();
}

bool StartStatementRouter::toUserDatabase(const QString &sql)
{
    const bool connection = sql.startsWith(QLatin1String("PRAGMA")) || sql.contains(QLatin1String("sqlite_master"));
    const bool toUser = sql.contains(QLatin1String("benutzer"), Qt::CaseInsensitive) ||
                        (connection && (m_postgres || !m_seen.contains(sql)));
    // Noted after the test above, or even the first occurrence would count as seen.
    if (connection)
        m_seen << sql;
    return toUser;
}

BareConnection::~BareConnection()
{
    close();
}

bool BareConnection::ready(QTextStream &out) const
{
    if (!ok())
        out << "bare connection: " << m_error << '\n';
    return ok();
}

bool BareConnection::open()
{
    if (m_pg) {
        void *conn = m_api->connectdb(m_conninfo.constData());
        // libpq hands out a connection object for a failed attempt too; it holds the message and
        // has to be freed after that is read.
        if (m_api->status(conn) != 0) { // CONNECTION_OK
            m_error = QString::fromUtf8(m_api->errorMessage(conn));
            m_api->finish(conn);
            return false;
        }
        m_handle = conn;
        return true;
    }
    void *db = nullptr;
    // Without the create flag a wrong path is an error and not a new empty database. SQLite mostly
    // returns a handle even on failure, which has to be closed.
    if (m_api->open_v2(QFile::encodeName(m_path).constData(), &db, 0x2 /* READWRITE */, nullptr) != 0) {
        m_error = db ? QString::fromUtf8(m_api->errmsg(db)) : QStringLiteral("cannot open");
        if (db)
            m_api->close_v2(db);
        return false;
    }
    // The program's statements sort names with its German collation.
    if (!Db::registerSqliteFunctions(db, m_program)) {
        m_error = QStringLiteral("the German collation could not be registered");
        m_api->close_v2(db);
        return false;
    }
    m_handle = db;
    return true;
}

void BareConnection::close()
{
    if (!m_handle)
        return;
    m_pg ? m_api->finish(m_handle) : void(m_api->close_v2(m_handle));
    // Makes a second close harmless, as when the destructor follows a failed reconnect.
    m_handle = nullptr;
}

// The time covers closing and opening together. It needs the function table, so the constructor
// must have succeeded. If opening fails, the handle stays null and each later statement counts as
// a failure.
double BareConnection::reconnect()
{
    QElapsedTimer t;
    t.start();
    close();
    open();
    return elapsedMs(t);
}

// Goes on after a failed statement and only counts it, so a caller has to look at the failures
// before trusting the time.
double BareConnection::run(const QList<Statement> &statements)
{
    QElapsedTimer t;
    t.start();
    for (const Statement &s : statements)
        if (!runOne(s)) {
            ++m_failures;
        }
    return elapsedMs(t);
}

QList<Statement> statementsWith(const QList<Statement> &statements, QLatin1String part)
{
    QList<Statement> found;
    for (const Statement &s : statements)
        if (s.sql.contains(part, Qt::CaseInsensitive))
            found << s;
    return found;
}

double BareConnection::run(const QString &sql, const QVariantList &values)
{
    return run(QList<Statement>{{sql, values}});
}

// Adds up the size of the values themselves, as the yardstick for the program's memory use. Unlike
// run it stops at the first failure and returns -1, because a partial sum would mislead.
qint64 BareConnection::rawBytes(const QList<Statement> &statements)
{
    qint64 raw = 0;
    for (const Statement &s : statements)
        if (!runOne(s, &raw)) {
            ++m_failures;
            return -1;
        }
    return raw;
}

// Prepares, runs and reads one statement to its last row. Each value goes into m_touched, so the
// reading is real work on both engines; raw, when given, gains the size of the values that are not
// null.
bool BareConnection::runOne(const Statement &s, qint64 *raw)
{
    if (!m_handle)
        return false;
    if (m_pg) {
        QString text;
        if (numbered(s.sql, &text) != s.values.size()) {
            m_lastFailure = QStringLiteral("placeholders: ") + s.sql;
            return false;
        }
        // Owns the bytes that the pointers in values refer to, so it has to live until the
        // statement has run.
        QList<QByteArray> texts;
        std::vector<const char *> values;
        for (const QVariant &v : s.values)
            texts << textOf(v);
        // A null pointer is libpq's SQL NULL. The empty text that textOf makes of a null value
        // would arrive as an empty string.
        for (qsizetype i = 0; i < s.values.size(); ++i)
            values.push_back(s.values[i].isNull() ? nullptr : texts[i].constData());
        // A statement without values goes as one simple query, as the driver sends it: the extended
        // protocol plans it on its bind, where a long INSERT ... VALUES took twice its simple query.
        const QByteArray utf8 = text.toUtf8();
        // Null types leave it to the server to infer them, and the final 0 asks for results as
        // text.
        void *r = values.empty() ? m_api->exec(m_handle, utf8.constData())
                                 : m_api->execParams(m_handle, utf8.constData(), int(values.size()), nullptr, values.data(),
                                                     nullptr, nullptr, 0);
        const int st = m_api->resultStatus(r);
        const bool ok = st == 1 || st == 2; // PGRES_COMMAND_OK, PGRES_TUPLES_OK
        if (!ok)
            m_lastFailure = QString::fromUtf8(m_api->resultErrorMessage(r)) + s.sql;
        const int rows = m_api->ntuples(r), cols = m_api->nfields(r);
        for (int row = 0; row < rows; ++row)
            for (int c = 0; c < cols; ++c)
                m_touched += quint64(m_api->getlength(r, row, c)) + quint8(*m_api->getvalue(r, row, c));
        if (raw) {
            // A number counts 8 bytes whatever its text length, as in the SQLite branch: an
            // integer column with three rows, one of them null, adds 16.
            for (int c = 0; c < cols; ++c) {
                // bool, int8, int2, int4, oid, float4, float8, numeric; dates count as their stored text, as on SQLite
                static const QSet<unsigned int> numbers{16, 20, 21, 23, 26, 700, 701, 1700};
                const bool number = numbers.contains(m_api->ftype(r, c));
                for (int row = 0; row < rows; ++row)
                    if (!m_api->getisnull(r, row, c))
                        *raw += number ? 8 : m_api->getlength(r, row, c);
            }
        }
        // Only now, as the values and the error message belong to the result.
        m_api->clear(r);
        return ok;
    }
    void *stmt = nullptr;
    const QByteArray sql = s.sql.toUtf8();
    // SQLite reports success but gives no statement for text that is empty or only a comment; that
    // counts as a failure here.
    if (m_api->prepare_v2(m_handle, sql.constData(), int(sql.size()), &stmt, nullptr) != 0 || !stmt) {
        m_lastFailure = QString::fromUtf8(m_api->errmsg(m_handle)) + QLatin1Char(' ') + s.sql;
        return false;
    }
    if (m_api->bind_parameter_count(stmt) != s.values.size()) {
        m_api->finalize(stmt);
        m_lastFailure = QStringLiteral("placeholders: ") + s.sql;
        return false;
    }
    for (qsizetype i = 0; i < s.values.size(); ++i) {
        const QVariant &v = s.values[i];
        // SQLite numbers its parameters from 1.
        const int at = int(i) + 1;
        // A null of any type is bound as NULL, so its type is looked at only when there is a
        // value.
        switch (v.isNull() ? QMetaType::UnknownType : v.metaType().id()) {
        case QMetaType::UnknownType: m_api->bind_null(stmt, at); break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Bool: m_api->bind_int64(stmt, at, v.toLongLong()); break;
        case QMetaType::Double:
        case QMetaType::Float: m_api->bind_double(stmt, at, v.toDouble()); break;
        default: {
            const QByteArray t = v.toString().toUtf8();
            // The destructor value -1 is SQLITE_TRANSIENT: SQLite copies the text at once, which
            // it must, because t is gone at the end of this case.
            m_api->bind_text(stmt, at, t.constData(), int(t.size()), reinterpret_cast<void (*)(void *)>(-1));
        }
        }
    }
    int rc;
    const int cols = m_api->column_count(stmt);
    while ((rc = m_api->step(stmt)) == 100) { // SQLITE_ROW
        for (int c = 0; c < cols; ++c) {
            // The codes are SQLite's: 1 integer, 2 float, 3 text, 4 blob. NULL is 5 and falls to
            // the default, adding nothing.
            switch (m_api->column_type(stmt, c)) {
            case 1:
                m_touched += quint64(m_api->column_int64(stmt, c));
                if (raw)
                    *raw += 8;
                break;
            case 2:
                m_touched += quint64(m_api->column_double(stmt, c));
                if (raw)
                    *raw += 8;
                break;
            case 3:
            case 4: {
                m_touched += quint8(*m_api->column_text(stmt, c));
                // Asked after column_text, so that it gives the length of the UTF-8 form just
                // fetched.
                const int bytes = m_api->column_bytes(stmt, c);
                m_touched += quint64(bytes);
                if (raw)
                    *raw += bytes;
                break;
            }
            default: break;
            }
        }
    }
    m_api->finalize(stmt);
    // The message is kept by the connection and not by the statement, so it can still be read
    // after finalize.
    if (rc != 101) // SQLITE_DONE
        m_lastFailure = QString::fromUtf8(m_api->errmsg(m_handle)) + QLatin1Char(' ') + s.sql;
    return rc == 101;
}

// ---------------------------------------------------------------------------------------------

namespace {
// Finds the line that starts with key and takes its first word: "VmRSS:   51200 kB" gives 51200.
// Where /proc or the line does not exist the result is -1.
long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLong();
    return -1;
}
} // namespace

long rssKb()
{
    return statusKb("VmRSS:");
}

// The highest resident size since the process started or since the last resetPeak.
long peakRssKb()
{
    return statusKb("VmHWM:");
}

// On Linux, writing 5 to clear_refs sets the peak back to the present resident size. Elsewhere the
// file does not open and nothing happens.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// Built afresh on each call; the parser finds an option by its name, so the one registered and the
// one asked for need not be the same object.
QCommandLineOption memoryOption()
{
    return QCommandLineOption(QStringLiteral("memory"), QStringLiteral("(internal) one memory measurement in this process"),
                              QStringLiteral("what"));
}

// Starts this benchmark again with the same arguments plus --memory, so that the peak is not
// raised by what the parent has already done. It waits without a time limit. On failure the
// child's output is printed and the result comes back unfilled.
ChildMemory memoryInChild(const QString &what, QTextStream &out)
{
    QStringList args = QCoreApplication::arguments().mid(1);
    args << QStringLiteral("--memory") << what;
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), args);
    ChildMemory m;
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        out << "memory child for " << what << " failed:\n" << QString::fromLocal8Bit(child.readAll());
        return m;
    }
    const QString text = QString::fromLocal8Bit(child.readAll());
    // Matches the line reportMemory writes, wherever it stands in the merged output; the two have
    // to change together. The minus sign lets through the -1 of a failed rawBytes.
    static const QRegularExpression line(QStringLiteral("^memory-peak-kb (\\d+) raw-bytes (-?\\d+)$"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(text);
    if (!match.hasMatch()) {
        out << "memory child for " << what << " gave no figure:\n" << text;
        return m;
    }
    m.peakKb = match.captured(1).toLong();
    m.rawBytes = match.captured(2).toLongLong();
    return m;
}

void reportMemory(QTextStream &out, long peakKb, qint64 rawBytes)
{
    out << "memory-peak-kb " << peakKb << " raw-bytes " << rawBytes << '\n' << Qt::flush;
}

void printMemory(QTextStream &out, const QString &what, const ChildMemory &m)
{
    if (m.peakKb < 0)
        return;
    out << QStringLiteral("%1 peak %2 MiB (a process of its own)").arg(what, -46).arg(m.peakKb / 1024.0, 0, 'f', 1);
    // With a peak of 51200 KiB and 20971520 raw bytes the line shows 50.0 MiB, 20.0 MiB and a
    // ratio of 2.50. A raw size of 0 or -1 leaves the ratio out.
    if (m.rawBytes > 0)
        out << QStringLiteral("   raw values %1 MiB   ratio %2")
                   .arg(m.rawBytes / 1048576.0, 0, 'f', 1)
                   .arg(m.peakKb * 1024.0 / double(m.rawBytes), 0, 'f', 2);
    out << '\n' << Qt::flush;
}

void quietOffscreen()
{
    // Being static, this installs the filter on the first call only. A second installation would
    // return the filter itself as the previous handler, and it would then call itself without end.
    static const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &message) {
            if (!message.startsWith(QLatin1String("This plugin does not support")))
                previous(type, context, message);
        });
}

// The folder beside the one that holds the executable. It is the default of --program and is not
// checked for existence here.
QString builtProgramFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../programm");
}

} // namespace lb::bench
