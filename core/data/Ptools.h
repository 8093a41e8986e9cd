#pragma once
// Plain utility procedures and the program's folders and configuration stores.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

namespace lb {

// Folder globals. Paths end with '/'. Set by InitFolders() from the program's own folder;
// tests point them at a temporary folder with SetProgramFolder().
extern QString ProgramFolder; // folder of the executable
extern QString SqlFolder;     // ProgramFolder + "sql/"
extern QString TxtFolder;     // ProgramFolder + "txt/"
extern QString PdfFolder;     // the user's PDF folder, empty until set

// Sets ProgramFolder, SqlFolder and TxtFolder from the executable's folder.
void InitFolders();
// Sets ProgramFolder, SqlFolder and TxtFolder below `folder` (with or without trailing '/').
void SetProgramFolder(const QString &folder);

// Configuration stores.
QString ProgramIni();                          // ProgramFolder + executable name + ".ini"
void SetProgramIniName(const QString &baseName); // for tests and tools: the name without ".ini"
// ProgramFolder + initials + ".ini"; empty (no user ini) when ValidInitials refuses the initials.
QString UserIni(const QString &initials);
// The one check of a user's initials, for every place that takes them. They name the user's ini file
// in the program folder that Windows peers share, and identify the user in both databases: 1 to
// UserAdmin::MaxInitials characters, no outer blanks, no control characters, no "..", none of
// / \ : * ? " < > |. `why` gets the reason in German.
bool ValidInitials(const QString &initials, QString *why = nullptr);
// The initials an installation gives the account's user unless told others: its letters and digits in upper
// case, at most UserAdmin::MaxInitials of them.
QString InitialsForAccount(const QString &account);
extern const char *const ProgramRegistryKey;   // "Software\\Pemberlo\\Leistungsbogen"

// Text conversions. Byte strings are Windows-1252.
QByteArray RepairUtf8Umlauts(const QByteArray &text);
QString LineBreaksToMarker(const QString &text);
QString MarkerToLineBreaks(const QString &text);
QString TwoDigits(int n);

// Jet date literals, as query texts built by the program use them: #mm/dd/yyyy#.
QString AccessDate(const QDate &date);
QString AccessDate(const QDateTime &date);
QString AccessDateFromText(const QString &germanDate);

// One-byte scramblers (their own involution). Keys are installation settings, see ScrambleKeys.
QByteArray ScramblePassword(const QByteArray &text);
QByteArray ScrambleConnectionText(const QByteArray &text);

struct ScrambleKeys {
    unsigned char password;
    unsigned char connection;
};
// Default keys, overridden by ProgramIni section "Schluessel", keys "Passwort" and "Verbindung"
// (decimal or 0x-hex). LoadScrambleKeys reads them; SetScrambleKeys is for tests.
ScrambleKeys DefaultScrambleKeys();
void LoadScrambleKeys(const QString &programIniPath);
void SetScrambleKeys(const ScrambleKeys &keys);
ScrambleKeys CurrentScrambleKeys();

} // namespace lb
