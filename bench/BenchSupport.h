#pragma once
// What the benchmarks share: the database named as the program names it, figures of repeated runs, the
// statements the program issues, and the same statements run bare through the engine's own library
// (sqlite3 or libpq, the one the Qt driver uses), reading every value of every row, for comparison.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QTextStream>
#include <QVariantList>
#include <QVector>

#include <memory>

namespace lb::bench {

// The database a benchmark's argument names, as the program takes it: a ProgramIni file (its [db] main),
// a PostgreSQL path (postgresql://... or service=...) or a SQLite file. Empty with a message when none.
QString databasePath(const QString &argument, QString *error);

// The command line every benchmark has: the database and --rounds N, besides `extra` options. With
// WithProgramFolder also "--program DIR", the program folder whose sql/ and txt/ the program reads
// (default: the one the build made), set as the program's folder by parse().
QCommandLineOption memoryOption();

class Arguments {
public:
    enum Folder { WithoutProgramFolder, WithProgramFolder };
    explicit Arguments(int defaultRounds, const QList<QCommandLineOption> &extra = {}, Folder folder = WithoutProgramFolder);
    // False with the reason written to `out` when the database is not usable.
    bool parse(const QCoreApplication &app, QTextStream &out);
    QString value(const QCommandLineOption &option) const { return m_parser.value(option); }
    bool isSet(const QCommandLineOption &option) const { return m_parser.isSet(option); }
    QString database;
    int rounds = 1;
    QString memoryChild; // set in a child started by memoryInChild(): the measurement to make

private:
    QCommandLineParser m_parser;
    QCommandLineOption m_rounds, m_program;
    bool m_withProgram;
};

// The program folder the build made beside the benchmarks (its sql/ and txt/).
QString builtProgramFolder();

// The value of `column` in Std (none, 0, left out) with the most work records: the busiest project,
// customer or employee.
int busiestInStd(const QSqlDatabase &db, const QString &column);

// The system may have let a SQLite file's pages go since the last run: whoever read first (the program's first
// round) paid the disk for both sides. Read through once, the first rounds compare the work alone.
void readThroughDatabaseFile(const QString &database);

class BareConnection;

// Which of a start's statements, in the order the program ran them, went to the user database: the user
// tables, and the first run of each connection statement (PRAGMA, the schema check), which the user
// database's connection ran first; on PostgreSQL every SQLite statement.
class StartStatementRouter {
public:
    explicit StartStatementRouter(bool postgres) : m_postgres(postgres) {}
    bool toUserDatabase(const QString &sql);

private:
    bool m_postgres;
    QList<QString> m_seen;
};
// Connects the program's main data module (lb::Data, made here) to `database`, as a benchmark user with
// every right, and opens a bare connection beside it; null with the reason written to `out`.
std::unique_ptr<BareConnection> connectDataModule(const QString &database, QTextStream &out);

double elapsedMs(const QElapsedTimer &t);

// Runs the event loop until it has nothing left of what came before: posted events, the layout passes a
// changed size hint starts (each pass posts the next one), zero timers, and the paint of every region they
// marked. Ends a measured user action where the user sees its result painted.
void settle();

// Milliseconds of repeated runs of one operation. Taken through addRound(), round 0 (the first run of the
// action in the process: compiling, caches, the driver warming up) is kept apart as `first`, for the user
// pays it too; the bare side pays full price every round, so first runs compare with first runs.
struct Figures {
    QVector<double> ms;
    double first = -1;
    void add(double v) { ms << v; }
    void addRound(int round, double v)
    {
        if (round == 0)
            first = v;
        else
            ms << v;
    }
    double median() const;
    double max() const;
};

// "what: program median / slowest, bare median / slowest, ratio of the medians", and a line for the first
// runs when the program's was kept apart.
void printFigure(QTextStream &out, const QString &what, const Figures &program, const Figures &bare);
void printFigure(QTextStream &out, const QString &what, const Figures &program);

struct Statement {
    QString sql;
    QVariantList values;
};

// The statements one a line, their values after them (for --statements).
void printStatements(QTextStream &out, const QList<Statement> &statements);

// Collects the statements that run through Db while it exists.
class StatementRecorder {
public:
    StatementRecorder();
    ~StatementRecorder();
    StatementRecorder(const StatementRecorder &) = delete;
    StatementRecorder &operator=(const StatementRecorder &) = delete;
    QList<Statement> statements() const;
};

// Milliseconds of `op`, the statements it ran through Db written to `statements` (the recorder is set up
// before the clock starts and read after it stops).
// The statements among `statements` whose text contains `part` (a list's own statement among a refresh's).
QList<Statement> statementsWith(const QList<Statement> &statements, QLatin1String part);

template <class Op> double recordedMs(QList<Statement> &statements, Op &&op)
{
    StatementRecorder recorder;
    QElapsedTimer t;
    t.start();
    op();
    const double ms = elapsedMs(t);
    statements = recorder.statements();
    return ms;
}

// The statements run through the program's Qt connection with a plain QSqlQuery, every value of every row
// read; milliseconds.
double runThroughDriver(const QSqlDatabase &db, const QList<Statement> &statements);

// A connection of the engine's own library to the database `dbPath` names. `program` is any open Qt
// connection on the same engine: its driver leads to the library.
class BareConnection {
public:
    BareConnection(const QString &dbPath, const QSqlDatabase &program);
    ~BareConnection();
    BareConnection(const BareConnection &) = delete;
    BareConnection &operator=(const BareConnection &) = delete;
    bool ok() const { return m_handle != nullptr; }
    QString error() const { return m_error; }
    // ok(), else false with the reason written to `out`.
    bool ready(QTextStream &out) const;
    // Opening and closing a connection, as a program start does; milliseconds.
    double reconnect();
    // Runs the statements (values bound, every value of every row read); milliseconds. A statement that
    // fails is counted in failures().
    double run(const QList<Statement> &statements);
    double run(const QString &sql, const QVariantList &values = {});
    // The raw size of the values the statements return: a number 8 bytes, a text or blob its bytes, NULL
    // nothing; a date-time as its stored text on both engines. -1 when one fails.
    qint64 rawBytes(const QList<Statement> &statements);
    int failures() const { return m_failures; }
    QString lastFailure() const { return m_lastFailure; }

private:
    bool open();
    void close();
    bool runOne(const Statement &s, qint64 *raw = nullptr);
    struct Api;
    const Api *m_api = nullptr;
    bool m_pg = false;
    QString m_path;
    QSqlDatabase m_program;
    QByteArray m_conninfo;
    void *m_handle = nullptr;
    QString m_error, m_lastFailure;
    int m_failures = 0;
    quint64 m_touched = 0; // keeps the reads from being optimised away
};

// Resident and peak resident memory of this process in KiB; resetPeak() starts a new peak.
long rssKb();
long peakRssKb();
void resetPeak();

// Memory from the moment it is made: resident memory grown since, and the peak above it (the peak is reset).
class MemoryMark {
public:
    MemoryMark() : m_base(rssKb())
    {
        resetPeak();
        m_peakBase = peakRssKb();
    }
    long grownKb() const { return rssKb() - m_base; }
    long peakKb() const { return peakRssKb() - m_peakBase; }

private:
    long m_base, m_peakBase = 0;
};

// Memory as the process's peak in a process of its own, so no measurement reuses what an earlier one
// freed. The parent runs this benchmark again with its own arguments and "--memory WHAT"; the child does
// its setup, takes a mark, runs WHAT once and prints the line reportMemory() writes.
struct ChildMemory {
    long peakKb = -1;   // peak resident memory above the mark
    qint64 rawBytes = -1; // raw size of the values listed, when the child gave it
};
// The child's answer for WHAT; peakKb -1 when it failed (its output then goes to `out`).
ChildMemory memoryInChild(const QString &what, QTextStream &out);
// The option the child is started with; its value names the measurement.
QCommandLineOption memoryOption();
// The child's report: its peak above the mark it took and the raw size of the values.
void reportMemory(QTextStream &out, long peakKb, qint64 rawBytes);
// "what: peak N MiB, raw M MiB, ratio" of a child's answer.
void printMemory(QTextStream &out, const QString &what, const ChildMemory &m);

// Leaves out the offscreen platform's notes about what it cannot do (raise, size hints).
void quietOffscreen();

} // namespace lb::bench
