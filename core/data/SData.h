#pragma once
// The user-database module: the connection "SData" to system/user.db below the program folder.
#include <QObject>
#include <QSqlDatabase>
#include <QString>

namespace lb {

class TSData : public QObject {
    Q_OBJECT
public:
    static constexpr const char *ConnectionName = "SData";

    // DataModuleCreate: sets DBPath and DBPassword and connects; a failure is shown through the prompter.
    explicit TSData(QObject *parent = nullptr);
    ~TSData() override;

    QString DBPath;     // ProgramFolder + "system/user.db"
    // Password of the user database: ProgramIni [db] "userpass", stored scrambled like [db] "pass".
    // A SQLite file has none; kept for a server database.
    QString DBPassword;

    // (Re)opens the connection; on failure shows the error and returns false.
    bool Connect();
    bool connected() const;
    QString lastError() const { return m_error; }
    QSqlDatabase SecureDB() const;

    // The open connection, or false with the reason in `error`.
    bool database(QSqlDatabase *db, QString *error) const;

private:
    QString m_error;
};

// Created first at start-up; lives for the whole run.
extern TSData *SData;

// The open user database of SData, or false with the reason in `error`.
bool UserDatabase(QSqlDatabase *db, QString *error);

} // namespace lb
