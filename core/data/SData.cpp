/*
 * Holds the named connection to the user database, which SchemaCheck::open() opens and checks
 * against the expected tables. The constructor connects at once, and UserDatabase() hands the
 * connection out through the global SData, or gives a reason when there is none.
 */
#include "core/data/SData.h"

#include "core/data/Codec.h"
#include "core/data/Db.h"
#include "core/data/IniFile.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"
#include "core/data/SchemaCheck.h"

namespace lb {

TSData *SData = nullptr;

TSData::TSData(QObject *parent) : QObject(parent)
{
    // No separator is added, so ProgramFolder has to end in one.
    DBPath = ProgramFolder + QStringLiteral("system/user.db");
    const IniFile ini(ProgramIni());
    DBPassword = FromWin1252(ScramblePassword(ini.ReadRaw(QStringLiteral("db"), QStringLiteral("userpass"))));
    // The result is not used: the object exists after a failure too, and connected() tells the
    // difference.
    Connect();
}

TSData::~TSData()
{
    if (QSqlDatabase::contains(QLatin1String(ConnectionName))) {
        {
            // This handle has to be gone before removeDatabase(), which otherwise warns that the
            // connection is still in use.
            QSqlDatabase db = QSqlDatabase::database(QLatin1String(ConnectionName), false);
            db.close();
        }
        QSqlDatabase::removeDatabase(QLatin1String(ConnectionName));
    }
    if (SData == this)
        SData = nullptr;
}

bool TSData::Connect()
{
    m_error.clear();
    if (SchemaCheck::open(QLatin1String(ConnectionName), DBPath, Schema::Kind::User, &m_error))
        return true;
    prompter().error(m_error);
    return false;
}

bool TSData::connected() const
{
    return QSqlDatabase::contains(QLatin1String(ConnectionName)) && SecureDB().isOpen();
}

QSqlDatabase TSData::SecureDB() const
{
    return QSqlDatabase::database(QLatin1String(ConnectionName), false);
}

bool TSData::database(QSqlDatabase *db, QString *error) const
{
    if (!connected()) {
        // The reason kept by the last Connect() goes before the general text.
        if (error)
            *error = m_error.isEmpty() ? QStringLiteral("Die Benutzerdatenbank \"%1\" ist nicht geöffnet.").arg(DBPath)
                                       : m_error;
        return false;
    }
    *db = SecureDB();
    return true;
}

bool UserDatabase(QSqlDatabase *db, QString *error)
{
    if (!SData) {
        if (error)
            *error = QStringLiteral("Die Benutzerdatenbank ist nicht geöffnet.");
        return false;
    }
    return SData->database(db, error);
}

} // namespace lb
