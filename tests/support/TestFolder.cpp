#include "support/TestFolder.h"

#include "core/Db.h"
#include "core/Ptools.h"
#include "core/Schema.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace lbtest {

namespace {
void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString rel = QDir(from).relativeFilePath(src);
        QDir().mkpath(QFileInfo(to + QLatin1Char('/') + rel).absolutePath());
        QFile::copy(src, to + QLatin1Char('/') + rel);
    }
}
} // namespace

TestFolder::TestFolder(bool withDatabases)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    const QString src = qEnvironmentVariable("LB_SOURCE_DIR", QStringLiteral(LB_SOURCE_DIR_DEFAULT));
    copyTree(src + QStringLiteral("/sql"), path() + QStringLiteral("sql"));
    copyTree(src + QStringLiteral("/txt"), path() + QStringLiteral("txt"));
    QDir().mkpath(path() + QStringLiteral("system"));
    QDir().mkpath(path() + QStringLiteral("notiz"));
    lb::SetProgramFolder(path());
    lb::SetProgramIniName(QStringLiteral("leistungsbogen"));
    if (!withDatabases) {
        m_ok = true;
        return;
    }
    struct Item {
        QString file;
        lb::Schema::Kind kind;
    };
    for (const Item &item : {Item{workDb(), lb::Schema::Kind::Work}, Item{userDb(), lb::Schema::Kind::User}}) {
        const QString conn = QStringLiteral("testfolder-create");
        {
            if (!lb::Db::openSqlite(conn, item.file, &m_error, true))
                return;
            QSqlDatabase db = QSqlDatabase::database(conn);
            if (!lb::Schema::create(db, item.kind, &m_error))
                return;
            db.close();
        }
        QSqlDatabase::removeDatabase(conn);
    }
    m_ok = true;
}

TestFolder::~TestFolder() = default;

QString TestFolder::path() const
{
    return m_dir.path() + QLatin1Char('/');
}

QSqlDatabase TestFolder::openWork(const QString &connectionName)
{
    QString err;
    if (!lb::Db::openSqlite(connectionName, workDb(), &err))
        qWarning("openWork: %s", qPrintable(err));
    return QSqlDatabase::database(connectionName, false);
}

} // namespace lbtest
