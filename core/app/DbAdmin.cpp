#include "core/app/DbAdmin.h"

#include "core/data/Codec.h"
#include "core/data/Data.h"
#include "core/app/Finfo.h"
#include "core/data/IniFile.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"

#include <QApplication>
#include <QFileInfo>

namespace lb::DbAdmin {

bool CompactConnected()
{
    Data->Disconnect();
    QString err;
    if (!Compact(Data->DBPath, &err)) {
        prompter().error(err);
        // The database is as it was: keep working on it.
        Data->Connect();
        return false;
    }
    // The splash shows the reconnection's progress.
    struct Splash {
        Splash()
        {
            Finfo = new TFinfo(nullptr);
            Finfo->show();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        ~Splash()
        {
            delete Finfo;
            Finfo = nullptr;
        }
    } splash;
    Data->Connect();
    return true;
}

bool WriteDatabaseChange(const QString &currentPath, const QString &chosenFile, QString *error)
{
    if (error)
        error->clear();
    const QFileInfo chosen(chosenFile);
    if (chosenFile.isEmpty() || !chosen.isFile())
        return false;
    // The ini keeps Windows-1252: a character without a byte there would be stored as '?', and the
    // next start would look for a file that does not exist.
    if (!FitsWin1252(chosen.absoluteFilePath())) {
        if (error)
            *error = QStringLiteral("Der Pfad \"%1\" enthält Zeichen, die die Programm-ini nicht speichern kann (sie "
                                    "schreibt Texte in Windows-1252). Die Datenbank wird nicht gewechselt; bitte wählen "
                                    "Sie eine Datei, deren Pfad nur Buchstaben aus westeuropäischen Sprachen, Ziffern "
                                    "und übliche Zeichen enthält.")
                         .arg(chosen.absoluteFilePath());
        return false;
    }
    IniFile ini(ProgramIni());
    ini.WriteString(QStringLiteral("db"), QStringLiteral("main1"), currentPath);
    ini.WriteString(QStringLiteral("db"), QStringLiteral("main"), chosen.absoluteFilePath());
    if (ini.Save())
        return true;
    if (error)
        *error = ini.error();
    return false;
}

} // namespace lb::DbAdmin
