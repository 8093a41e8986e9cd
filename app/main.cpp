// Program entry.
#include "core/Db.h"
#include "core/IniFile.h"
#include "core/Prompter.h"
#include "core/Ptools.h"

#include <QApplication>
#include <QSqlDatabase>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Leistungsbogen"));
    lb::InitFolders();

    lb::IniFile ini(lb::ProgramIni());
    if (!ini.error().isEmpty()) {
        lb::prompter().error(QStringLiteral("Die Programm-ini %1 kann nicht gelesen werden: %2").arg(lb::ProgramIni(), ini.error()));
        return 1;
    }
    lb::LoadScrambleKeys(lb::ProgramIni());
    const QString dbPath = ini.ReadString(QStringLiteral("db"), QStringLiteral("main"), QStringLiteral("*"));
    if (dbPath == QLatin1String("*")) {
        lb::prompter().error(QStringLiteral("In %1 ist keine Datenbank eingetragen ([db] main). Bitte richten Sie den "
                                            "Programmordner mit lbinstall ein.")
                                 .arg(lb::ProgramIni()));
        return 1;
    }
    QString error;
    if (!lb::Db::openSqlite(QStringLiteral("SData"), lb::ProgramFolder + QStringLiteral("system/user.db"), &error) ||
        !lb::Db::openSqlite(QStringLiteral("LBconnection"), dbPath, &error)) {
        lb::prompter().error(error);
        return 1;
    }
    lb::prompter().information(QStringLiteral("Die Datenbanken sind geöffnet:\n%1\n%2user.db\n\nDas Hauptfenster ist "
                                              "in dieser Ausgabe noch nicht enthalten; das Programm endet jetzt.")
                                   .arg(dbPath, lb::ProgramFolder + QStringLiteral("system/")));
    return 0;
}
