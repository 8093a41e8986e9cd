#pragma once
// A temporary program folder with fresh databases from schema/, and the folder globals pointed at it.
#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

namespace lbtest {

class TestFolder {
public:
    // Creates the folder (with sql/ and txt/ copied from the source tree) and, when asked, both databases
    // as "<folder>/lb.db" (connection "LBconnection" stays closed) and "<folder>/system/user.db".
    explicit TestFolder(bool withDatabases = true);
    ~TestFolder();
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    QString path() const;            // with trailing '/'
    QString file(const QString &rel) const { return path() + rel; }
    QString workDb() const { return file(QStringLiteral("lb.db")); }
    QString userDb() const { return file(QStringLiteral("system/user.db")); }
    // Opens a connection on the work database with the platform's settings.
    QSqlDatabase openWork(const QString &connectionName);

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
    QString m_error;
};

} // namespace lbtest
