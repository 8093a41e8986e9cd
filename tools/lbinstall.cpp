// Installation tool: prepares a program folder with both databases, the program ini file and a
// first administrator for the account that runs it.
#include "core/Account.h"
#include "core/Db.h"
#include "core/IniFile.h"
#include "core/Ptools.h"
#include "core/Schema.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QTextStream>

#include <cstdio>

namespace {

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

bool createDatabase(const QString &file, lb::Schema::Kind kind, QString *error)
{
    if (QFileInfo::exists(file)) {
        *error = QStringLiteral("%1 existiert bereits; eine vorhandene Datenbank wird nicht überschrieben.").arg(file);
        return false;
    }
    QDir().mkpath(QFileInfo(file).absolutePath());
    const QString conn = QStringLiteral("lbinstall-create");
    bool ok = false;
    {
        if (lb::Db::openSqlite(conn, file, error, true)) {
            QSqlDatabase db = QSqlDatabase::database(conn);
            ok = lb::Schema::create(db, kind, error);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(conn);
    if (!ok)
        QFile::remove(file);
    return ok;
}

QString initialsFor(const QString &account)
{
    QString s;
    for (QChar c : account)
        if (c.isLetterOrNumber())
            s += c.toUpper();
    return s.left(5);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lbinstall"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Richtet einen Programmordner ein: Datenbanken, Programm-ini, "
                                               "erster Administrator."));
    p.addHelpOption();
    QCommandLineOption folder(QStringLiteral("folder"), QStringLiteral("Programmordner (Vorgabe: Ordner dieses Werkzeugs)."),
                              QStringLiteral("dir"));
    QCommandLineOption database(QStringLiteral("database"),
                                QStringLiteral("Datei der Leistungsdatenbank (Vorgabe: <Programmordner>/daten/leistungsbogen.db)."),
                                QStringLiteral("path"));
    QCommandLineOption program(QStringLiteral("program"), QStringLiteral("Name der Programmdatei (Vorgabe: leistungsbogen)."),
                               QStringLiteral("name"), QStringLiteral("leistungsbogen"));
    QCommandLineOption initials(QStringLiteral("initials"), QStringLiteral("Kürzel des ersten Administrators."),
                                QStringLiteral("kuerzel"));
    p.addOptions({folder, database, program, initials});
    p.process(app);

    const QString dir = QDir(p.isSet(folder) ? p.value(folder) : QCoreApplication::applicationDirPath()).absolutePath();
    lb::SetProgramFolder(dir);
    lb::SetProgramIniName(p.value(program));
    const QString dbFile = p.isSet(database) ? QFileInfo(p.value(database)).absoluteFilePath()
                                             : dir + QStringLiteral("/daten/leistungsbogen.db");
    const QString userDb = dir + QStringLiteral("/system/user.db");

    const QString account = lb::WindowsUserName();
    if (account.isEmpty()) {
        err() << "Das Benutzerkonto dieses Prozesses ist nicht bekannt.\n";
        return 1;
    }
    const QString kuerzel = p.isSet(initials) ? p.value(initials).left(5) : initialsFor(account);
    if (kuerzel.isEmpty()) {
        err() << "Bitte ein Kürzel mit --initials angeben.\n";
        return 1;
    }
    QDir().mkpath(dir + QStringLiteral("/notiz"));

    QString error;
    if (QFileInfo::exists(userDb) || QFileInfo::exists(dbFile)) {
        err() << "Eine Datenbank existiert bereits (" << (QFileInfo::exists(dbFile) ? dbFile : userDb)
              << "); es wird nichts überschrieben.\n";
        return 1;
    }
    if (!createDatabase(dbFile, lb::Schema::Kind::Work, &error)) {
        err() << error << '\n';
        return 1;
    }
    if (!createDatabase(userDb, lb::Schema::Kind::User, &error)) {
        QFile::remove(dbFile);
        err() << error << '\n';
        return 1;
    }

    // First administrator and the matching employee, so the automatic logon finds both.
    bool ok = false;
    {
        const QString uc = QStringLiteral("lbinstall-user"), wc = QStringLiteral("lbinstall-work");
        if (lb::Db::openSqlite(uc, userDb, &error) && lb::Db::openSqlite(wc, dbFile, &error)) {
            QSqlDatabase udb = QSqlDatabase::database(uc), wdb = QSqlDatabase::database(wc);
            ok = lb::Db::exec(udb,
                              QStringLiteral("INSERT INTO benutzer (\"user\", RealName, Initialien, NTUser, Admin) "
                                             "VALUES (?, ?, ?, ?, 1)"),
                              {account.left(20), account.left(50), kuerzel, account.left(25)}, &error) &&
                 lb::Db::exec(wdb,
                              QStringLiteral("INSERT INTO System_MA (Name, Vorname, Kuerzel, NrKreisvon, NrKreisbis, "
                                             "Aktiv, PManager) VALUES (?, '', ?, 100000, 199999, 1, 1)"),
                              {account.left(20), kuerzel}, &error);
            udb.close();
            wdb.close();
        }
        QSqlDatabase::removeDatabase(uc);
        QSqlDatabase::removeDatabase(wc);
    }
    if (!ok) {
        QFile::remove(dbFile);
        QFile::remove(userDb);
        err() << "Der erste Benutzer konnte nicht angelegt werden: " << error << '\n';
        return 1;
    }

    lb::IniFile ini(lb::ProgramIni());
    ini.WriteString(QStringLiteral("db"), QStringLiteral("main"), dbFile);
    ini.WriteString(QStringLiteral("db"), QStringLiteral("pass"), QString());
    if (!ini.ValueExists(QStringLiteral("Optionen"), QStringLiteral("Standardtyp")))
        ini.WriteInteger(QStringLiteral("Optionen"), QStringLiteral("Standardtyp"), 2);
    if (!ini.Save()) {
        err() << "Die Programm-ini " << lb::ProgramIni() << " konnte nicht geschrieben werden: " << ini.error() << '\n';
        return 1;
    }
    QTextStream(stdout) << "Programmordner eingerichtet: " << dir << "\nLeistungsdatenbank: " << dbFile
                        << "\nBenutzerdatenbank: " << userDb << "\nAdministrator: " << account << " (" << kuerzel
                        << ")\n";
    return 0;
}
