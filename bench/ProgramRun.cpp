/*
 * Installs a copy of a built program in a temporary folder, bound to a given database, and runs it
 * as a child process whose standard output is read back as timings and SQL statements. The
 * constructor does the whole preparation and sets m_ok only near its end, so ok() has to be asked
 * before start(). start() puts the environment together and leaves the run to runProcess(), which
 * blocks until the child ends and fills a ProcessRun. msTo() then subtracts the start moment that
 * runProcess() stored beside the child's own values.
 */
#include "bench/ProgramRun.h"

#include "core/data/Db.h"
#include "core/data/IniFile.h"
#include "core/data/Ptools.h"
#include "core/data/Registry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <chrono>

namespace lb::bench {

namespace {

// Only differences of this clock mean anything, so a moment the child reports has to come from the
// same clock.
qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// `to` must end in a slash, as the relative path is simply appended: "/t/" and "sql/a.sql" give
// "/t/sql/a.sql". Empty folders are not carried over. The first file that fails, an existing
// target included, ends the copy and leaves the earlier files in place.
bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (!QFile::copy(file, target))
            return false;
    }
    return true;
}

} // namespace

// Started at 5000000000 and reported at 5250000000 gives 5250 - 5000 = 250 ms.
double ProcessRun::msTo(const QString &key) const
{
    const auto it = values.constFind(key);
    return it == values.constEnd() ? -1 : it->toLongLong() / 1e6 - values.value(QStringLiteral("started-ns")).toLongLong() / 1e6;
}

double ProcessRun::ms(const QString &key) const
{
    const auto it = values.constFind(key);
    return it == values.constEnd() ? -1 : it->toLongLong() / 1e6;
}

ProcessRun runProcess(const QString &program, const QStringList &arguments, const QStringList &environment)
{
    ProcessRun run;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the first "=" separates, so "A=b=c" sets A to "b=c"; a name the system environment
    // already has is replaced.
    for (const QString &e : environment)
        env.insert(e.section(QLatin1Char('='), 0, 0), e.section(QLatin1Char('='), 1));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    run.values.insert(QStringLiteral("started-ns"), QString::number(nowNs()));
    p.start(program, arguments);
    // The limit is five minutes. After the kill a second wait lets the process end before the
    // QProcess is destroyed.
    if (!p.waitForFinished(300000)) {
        p.kill();
        p.waitForFinished();
        run.error = program + QStringLiteral(": did not end");
        return run;
    }
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const qsizetype space = line.indexOf(' ');
        // A line without a space, or starting with one, has no key and is passed over.
        if (space <= 0)
            continue;
        const QString key = QString::fromUtf8(line.left(space));
        if (key == QLatin1String("statement") || key == QLatin1String("open-statement")) {
            const QJsonObject o = QJsonDocument::fromJson(line.mid(space + 1)).object();
            (key == QLatin1String("statement") ? run.statements : run.openStatements) << Statement{o.value(QStringLiteral("sql")).toString(),
                                        o.value(QStringLiteral("values")).toArray().toVariantList()};
        } else {
            run.values.insert(key, QString::fromUtf8(line.mid(space + 1)).trimmed());
        }
    }
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    run.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!run.ok)
        run.error = program + QStringLiteral(" ended with %1: ").arg(p.exitCode()) +
                    QString::fromUtf8(p.readAllStandardError()).right(2000);
    return run;
}

QString benchFolder()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

InstalledProgram::InstalledProgram(const QString &database, const QString &built, QTextStream &out)
{
    const QString dir = folder();
    if (!m_dir.isValid() || !copyTree(QDir(built).absolutePath() + QLatin1Char('/'), dir)) {
        out << "the program folder " << built << " cannot be copied\n";
        return;
    }
    {
        const QString conn = QStringLiteral("bench-install");
        QString err;
        if (!Db::openDatabase(conn, database, &err)) {
            out << "database: " << err << '\n';
            return;
        }
        const QSqlDatabase db = QSqlDatabase::database(conn, false);
        m_initials = Db::scalar(db, QStringLiteral("SELECT Kuerzel FROM System_MA WHERE id = ?"),
                                {busiestInStd(db, QStringLiteral("Mitarbeiter"))})
                         .toString();
        m_customer = busiestInStd(db, QStringLiteral("adrkdnr"));
        QSqlDatabase::database(conn, false).close();
    }
    // The block above ends the life of the QSqlDatabase handle first; Qt wants no handle in use
    // when a connection is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("bench-install"));
    QProcess install;
    install.start(dir + QStringLiteral("lbinstall"), {QStringLiteral("--folder"), dir, QStringLiteral("--initials"), m_initials});
    if (!install.waitForFinished(120000) || install.exitCode() != 0) {
        out << "lbinstall: " << install.readAllStandardError() << '\n';
        return;
    }
    IniFile ini(dir + QStringLiteral("leistungsbogen.ini"));
    ini.WriteString(QStringLiteral("db"), QStringLiteral("main"), database);
    // The shown customer is the one with most work records, so its lists are the longest.
    Registry::SetBaseFolder(dir + QStringLiteral("home/.config"));
    // The base folder is the one start() passes as XDG_CONFIG_HOME, so the started program looks
    // for its settings where they are written here.
    Registry registry{QLatin1String(ProgramRegistryKey)};
    registry.WriteString(QStringLiteral("PDFpath"), dir);
    registry.WriteInteger(QStringLiteral("Lastadrkdnr"), m_customer);
    QDir().mkpath(dir + QStringLiteral("run"));
    // The XDG rules want a runtime folder that only its owner can enter.
    QFile::setPermissions(dir + QStringLiteral("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_ok = ini.Save();
    if (!m_ok)
        out << "the program ini cannot be written\n";
    setStartWindow(QStringLiteral("Adresse"));
}

// The ini is named after the initials, so this needs the ones the constructor has read; "AB" gives
// AB.ini.
void InstalledProgram::setStartWindow(const QString &formular)
{
    IniFile ini(folder() + m_initials + QStringLiteral(".ini"));
    ini.WriteString(QStringLiteral("Start"), QStringLiteral("Formular"), formular);
    ini.Save();
}

ProcessRun InstalledProgram::start(const QString &open) const
{
    const QString dir = folder();
    // The user's own home (its font cache among it); settings and runtime folder of the installation's own.
    QStringList env{QStringLiteral("XDG_CONFIG_HOME=") + dir + QStringLiteral("home/.config"),
                    QStringLiteral("XDG_RUNTIME_DIR=") + dir + QStringLiteral("run"),
                    QStringLiteral("LB_PROMPTER=console"), QStringLiteral("LB_START_REPORT=1")};
    // A platform set by the caller reaches the child through the inherited environment.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        env << QStringLiteral("QT_QPA_PLATFORM=offscreen");
    if (!open.isEmpty())
        env << QStringLiteral("LB_START_OPEN=") + open;
    return runProcess(dir + QStringLiteral("leistungsbogen"), {}, env);
}

} // namespace lb::bench
