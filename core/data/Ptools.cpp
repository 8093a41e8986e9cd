#include "core/data/Ptools.h"

#include "core/data/IniFile.h"
#include "core/data/UserAdmin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace lb {

QString ProgramFolder;
QString SqlFolder;
QString TxtFolder;
QString PdfFolder;

const char *const ProgramRegistryKey = "Software\\Pemberlo\\Leistungsbogen";

namespace {

QString g_programIniName; // empty: the executable's name

// Fallback scramble keys when the program ini names none. They are installation settings:
// an installation that must read values scrambled by another tool sets the same keys in
// [Schluessel] Passwort= / Verbindung= of the program ini.
constexpr unsigned char DefaultPasswordKey = 0x5A;
constexpr unsigned char DefaultConnectionKey = 0x3C;

ScrambleKeys g_keys{DefaultPasswordKey, DefaultConnectionKey};

QByteArray xorBytes(const QByteArray &text, unsigned char key)
{
    QByteArray out = text;
    for (char &c : out)
        c = static_cast<char>(static_cast<unsigned char>(c) ^ key);
    return out;
}

// A key from the ini: decimal or 0x-hex, 1..255; anything else keeps `def`.
unsigned char parseKey(const QString &text, unsigned char def)
{
    const QString t = text.trimmed();
    bool ok = false;
    uint value = 0;
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = t.mid(2).toUInt(&ok, 16);
    else
        value = t.toUInt(&ok, 10);
    if (!ok || value < 1 || value > 255)
        return def;
    return static_cast<unsigned char>(value);
}

// Left to right, each pair a,b becomes x,y; a replaced pair is used up, so three markers
// give one line break followed by a marker. The length never changes.
QString replacePairs(const QString &text, QChar a, QChar b, QChar x, QChar y)
{
    QString out = text;
    for (qsizetype i = 0; i + 1 < out.size(); ++i) {
        if (out.at(i) == a && out.at(i + 1) == b) {
            out[i] = x;
            out[++i] = y;
        }
    }
    return out;
}

} // namespace

void InitFolders()
{
    SetProgramFolder(QCoreApplication::applicationDirPath());
}

void SetProgramFolder(const QString &folder)
{
    QString f = QDir::fromNativeSeparators(folder);
    if (!f.isEmpty()) {
        f = QDir::cleanPath(f);
        if (!f.endsWith(QLatin1Char('/')))
            f += QLatin1Char('/');
    }
    ProgramFolder = f;
    SqlFolder = f + QStringLiteral("sql/");
    TxtFolder = f + QStringLiteral("txt/");
}

QString ProgramIni()
{
    QString base = g_programIniName;
    if (base.isEmpty() && QCoreApplication::instance())
        base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    if (base.isEmpty())
        base = QStringLiteral("leistungsbogen");
    return ProgramFolder + base + QStringLiteral(".ini");
}

void SetProgramIniName(const QString &baseName)
{
    g_programIniName = baseName;
}

// Initials come from the user database; initials ValidInitials refuses (they could name a file outside
// the program folder) give no user ini at all (empty result), which callers treat as "no user ini".
QString UserIni(const QString &initials)
{
    if (!ValidInitials(initials))
        return {};
    return ProgramFolder + initials + QStringLiteral(".ini");
}

QString InitialsForAccount(const QString &account)
{
    QString s;
    for (QChar c : account)
        if (c.isLetterOrNumber())
            s += c.toUpper();
    return s.left(UserAdmin::MaxInitials);
}

bool ValidInitials(const QString &initials, QString *why)
{
    auto fail = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    if (initials.isEmpty())
        return fail(QStringLiteral("Das Kürzel fehlt."));
    if (initials.size() > UserAdmin::MaxInitials)
        return fail(QStringLiteral("Das Kürzel ist zu lang (höchstens %1 Zeichen).").arg(UserAdmin::MaxInitials));
    for (const QChar c : initials) {
        if (c.category() == QChar::Other_Control)
            return fail(QStringLiteral("Das Kürzel darf keine Steuerzeichen (Tabulator, Zeilenumbruch, Nullzeichen) "
                                       "enthalten."));
        if (QStringView(u"/\\:*?\"<>|").contains(c))
            return fail(QStringLiteral("Das Kürzel darf das Zeichen „%1“ nicht enthalten: es benennt die "
                                       "Einstellungsdatei des Benutzers.")
                            .arg(c));
    }
    if (initials.front().isSpace() || initials.back().isSpace())
        return fail(QStringLiteral("Das Kürzel darf nicht mit einem Leerzeichen beginnen oder enden."));
    if (initials.contains(QLatin1String("..")))
        return fail(QStringLiteral("Das Kürzel darf nicht „..“ enthalten: es benennt die Einstellungsdatei des "
                                   "Benutzers."));
    return true;
}

QByteArray RepairUtf8Umlauts(const QByteArray &text)
{
    QByteArray out = text;
    out.replace('"', QByteArray());
    // No replacement byte can start or end one of these pairs, so one pass per pair equals
    // searching again from the start after every replacement.
    static const char *const pairs[][2] = {
        {"\xC3\xA4", "\xE4"}, {"\xC3\x84", "\xC4"}, {"\xC3\xB6", "\xF6"}, {"\xC3\x96", "\xD6"},
        {"\xC3\xBC", "\xFC"}, {"\xC3\x9C", "\xDC"}, {"\xC3\x9F", "\xDF"},
    };
    for (const auto &p : pairs)
        out.replace(QByteArray(p[0]), QByteArray(p[1]));
    return out;
}

QString LineBreaksToMarker(const QString &text)
{
    return replacePairs(text, QChar(13), QChar(10), QChar(8), QChar(8));
}

QString MarkerToLineBreaks(const QString &text)
{
    return replacePairs(text, QChar(8), QChar(8), QChar(13), QChar(10));
}

QString TwoDigits(int n)
{
    const QString s = QString::number(n);
    return s.size() == 1 ? QLatin1Char('0') + s : s;
}

QString AccessDate(const QDate &date)
{
    return AccessDateFromText(date.toString(QStringLiteral("dd.MM.yyyy")));
}

QString AccessDate(const QDateTime &date)
{
    return AccessDate(date.date());
}

// Position-based on purpose: callers pass dd.mm.yyyy; a shorter text gives what stands there.
QString AccessDateFromText(const QString &germanDate)
{
    return QLatin1Char('#') + germanDate.mid(3, 2) + QLatin1Char('/') + germanDate.mid(0, 2) + QLatin1Char('/')
        + germanDate.mid(6, 4) + QLatin1Char('#');
}

QByteArray ScramblePassword(const QByteArray &text)
{
    return xorBytes(text, g_keys.password);
}

QByteArray ScrambleConnectionText(const QByteArray &text)
{
    return xorBytes(text, g_keys.connection);
}

ScrambleKeys DefaultScrambleKeys()
{
    return {DefaultPasswordKey, DefaultConnectionKey};
}

void LoadScrambleKeys(const QString &programIniPath)
{
    const ScrambleKeys def = DefaultScrambleKeys();
    const IniFile ini(programIniPath);
    const QString section = QStringLiteral("Schluessel");
    g_keys.password = parseKey(ini.ReadString(section, QStringLiteral("Passwort")), def.password);
    g_keys.connection = parseKey(ini.ReadString(section, QStringLiteral("Verbindung")), def.connection);
}

void SetScrambleKeys(const ScrambleKeys &keys)
{
    g_keys = keys;
}

ScrambleKeys CurrentScrambleKeys()
{
    return g_keys;
}

} // namespace lb
