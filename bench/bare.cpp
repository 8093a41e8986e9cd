// The bare side of the start benchmark as a process of its own: the statements a program start ran
// (the lines "statement {json}" it wrote with LB_START_REPORT), each run through the engine's own library
// and every value of every row read; then the moment it was done (steady clock, ns).
//   lbbare WORK_DATABASE USER_DATABASE STATEMENTS_FILE
// The user database opens first, as in the program: the statements of the user tables, and the first run
// of each connection statement (PRAGMA, the schema check), go there; on PostgreSQL every SQLite statement.
#include "bench/BenchSupport.h"

#include "core/data/Db.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <cstdio>

using namespace lb;
using namespace lb::bench;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: lbbare WORK_DATABASE USER_DATABASE STATEMENTS_FILE\n");
        return 2;
    }
    QFile file(args[3]);
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    QList<Statement> statements;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("statement ")) {
            const QJsonObject o = QJsonDocument::fromJson(line.mid(10)).object();
            statements << Statement{o.value(QStringLiteral("sql")).toString(), o.value(QStringLiteral("values")).toArray().toVariantList()};
        }
    const bool pg = Db::isPostgresPath(args[1]);
    // Drivers only lead to the libraries; they connect to nothing.
    const QSqlDatabase sqliteDriver = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare-sqlite"));
    const QSqlDatabase workDriver =
        pg ? QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("bare-pg")) : sqliteDriver;
    QTextStream err(stderr);
    BareConnection user(args[2], sqliteDriver);
    BareConnection work(args[1], workDriver);
    if (!user.ready(err) || !work.ready(err))
        return 1;
    StartStatementRouter router(pg);
    for (const Statement &s : std::as_const(statements))
        (router.toUserDatabase(s.sql) ? user : work).run(QList<Statement>{s});
    const long long done =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    std::printf("done-ns %lld\nfailures %d\n", done, user.failures() + work.failures());
    if (user.failures() + work.failures())
        std::printf("last-failure %s\n", qPrintable((work.failures() ? work : user).lastFailure().simplified()));
    return 0;
}
