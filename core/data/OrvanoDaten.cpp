/*
 * Finds a connection file, turns its scrambled text into a line for Qt's ODBC driver, and feeds
 * two read-only datasets from that connection. Configure does the preparation without connecting:
 * it picks the file, has its permissions and size checked, unscrambles and translates the line,
 * and sets ConnectionAvailable when every step succeeded. OpenConnection requires that flag; it
 * connects and opens both datasets, or leaves both closed and throws DbError. The stored line
 * carries the strings that scrubbed masks in driver errors. LocateArticle then searches the rows
 * of an open dataset by prefix.
 */
#include "core/data/OrvanoDaten.h"

#include "core/data/Codec.h"
#include "core/data/Db.h"
#include "core/data/Data.h"
#include "core/data/FileInput.h"
#include "core/data/IniFile.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>

#include <cerrno>
#include <sys/stat.h>

namespace lb {

// The destructor resets this to null, but only when it points at the module being destroyed.
TOrvanoDaten *OrvanoDaten = nullptr;

namespace {

// One entry of a connection line, with the key as spelled there and the value already unquoted. A
// list of these keeps the line's order and its repeated keys; byKey settles which one counts.
struct Pair {
    QString key, value;
};

// Covers codes below 0x20 and 0x7F, so a tab counts too. translate takes a hit as a sign that the
// line was unscrambled with the wrong key.
bool hasControlCharacters(const QString &s)
{
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

// key=value pairs separated by ';': whitespace around keys and values ignored, "==" in a key is '='. A value
// may be quoted: it opens with one of `opening` and ends with the character of `closing` at the same place,
// which is doubled inside it. OLE DB quotes with ' or ", ODBC with braces.
bool parsePairs(const QString &s, QLatin1String opening, QLatin1String closing, QList<Pair> *out)
{
    // Returns false at the first syntax error, with the pairs read so far left in out, so callers
    // must use the list only after true. An empty text is true with no pairs.
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        // Skipping semicolons here lets empty entries pass: "a=1;;b=2;" gives two pairs.
        while (i < n && (s[i].isSpace() || s[i] == QLatin1Char(';')))
            ++i;
        if (i >= n)
            break;
        QString key;
        while (i < n && s[i] != QLatin1Char(';')) {
            if (s[i] == QLatin1Char('=')) {
                // A doubled sign belongs to the key, a single one ends it: "a==b=c" gives the key
                // "a=b" and the value "c".
                if (i + 1 < n && s[i + 1] == QLatin1Char('=')) {
                    key += QLatin1Char('=');
                    i += 2;
                    continue;
                }
                break;
            }
            key += s[i++];
        }
        // The key ran into ';' or the end of the text without a single '=', which makes the whole
        // line invalid.
        if (i >= n || s[i] != QLatin1Char('='))
            return false;
        ++i;
        while (i < n && s[i].isSpace())
            ++i;
        QString value;
        // Stays -1 when the text ends after '=', so "pwd=" yields an empty unquoted value instead
        // of an error.
        const qsizetype quote = i < n ? opening.indexOf(s[i]) : -1;
        if (quote >= 0) {
            const QChar close = QLatin1Char(closing[quote]);
            ++i;
            bool closed = false;
            while (i < n) {
                // With braces, "{a}}b}" gives "a}b": the doubled character is taken once, and the
                // next single one closes the value.
                if (s[i] == close) {
                    if (i + 1 < n && s[i + 1] == close) {
                        value += close;
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                value += s[i++];
            }
            // After the closing quote only whitespace may come before ';' or the end, so 'a'b is
            // refused, as is a quote that is never closed.
            while (i < n && s[i].isSpace())
                ++i;
            if (!closed || (i < n && s[i] != QLatin1Char(';')))
                return false;
        } else {
            // Quote characters count only at the start of a value; further in they are plain text,
            // and the value runs to the next ';'.
            const qsizetype start = i;
            while (i < n && s[i] != QLatin1Char(';'))
                ++i;
            value = s.mid(start, i - start).trimmed();
        }
        out->append({key.trimmed(), value});
    }
    return true;
}

bool parseOleDb(const QString &s, QList<Pair> *out)
{
    return parsePairs(s, QLatin1String("'\""), QLatin1String("'\""), out);
}

// Here ' and " are ordinary characters of the value; only braces quote.
bool parseOdbc(const QString &s, QList<Pair> *out)
{
    return parsePairs(s, QLatin1String("{"), QLatin1String("}"), out);
}

// Later keys win, as they do for the providers.
QHash<QString, QString> byKey(const QList<Pair> &pairs)
{
    // Keys are stored in lower case, so lookups must use lower case as well.
    QHash<QString, QString> keys;
    for (const Pair &p : pairs)
        keys.insert(p.key.toLower(), p.value);
    return keys;
}

// FreeTDS reads a value in braces up to the first "};" and takes "}}" as two braces; so the value goes
// in as it is, and the pair always ends with ';'.
QString braced(const QString &value)
{
    return QLatin1Char('{') + value + QLatin1String("};");
}

// The key as the line spells it.
QString pairName(const QList<Pair> &pairs, const QString &lowerKey)
{
    // Serves messages only. With a repeated key this gives the first spelling, while byKey holds
    // the last value.
    for (const Pair &p : pairs)
        if (p.key.toLower() == lowerKey)
            return p.key;
    return lowerKey;
}

bool isSqlServerProvider(const QString &provider)
{
    // Compares prefixes, so names with a version suffix such as "SQLNCLI11.1" match too. A line
    // without a provider gives an empty string, which matches none.
    for (const char *p : {"sqloledb", "sqlncli", "msoledbsql"})
        if (provider.startsWith(QLatin1String(p), Qt::CaseInsensitive))
            return true;
    return false;
}

// Reads the connection file, refusing what must not be used: not a regular file, larger than one line can
// be, open to others than owner and group (it holds a password under a one-byte exclusive-or), readable by
// nobody. `why` completes "Die Verbindungsdatei <file> ...".
FileRead readConnectionFile(const QString &path, QByteArray *bytes, QString *why)
{
    struct stat st {};
    // stat follows symbolic links, so the type, rights and size checked below are those of the
    // target.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        // errno is saved at once, before another call can change it.
        const int e = errno;
        // Missing leaves why empty; Configure decides whether that deserves a warning.
        if (e == ENOENT || e == ENOTDIR)
            return FileRead::Missing;
        *why = QStringLiteral("kann nicht gelesen werden (%1)").arg(qt_error_string(e));
        return FileRead::Refused;
    }
    // Checked before the file is opened, since opening a FIFO could block the program.
    if (!S_ISREG(st.st_mode)) {
        *why = QStringLiteral("ist keine gewöhnliche Datei");
        return FileRead::Refused;
    }
    // Drops the file type and keeps the permission bits, which the messages show as four octal
    // digits, such as 0640.
    const int mode = int(st.st_mode & 07777);
    if ((mode & (S_IRUSR | S_IRGRP)) == 0) {
        *why = QStringLiteral("kann nicht gelesen werden (keine Leseberechtigung, Rechte %1)").arg(mode, 4, 8, QLatin1Char('0'));
        return FileRead::Refused;
    }
    // One bit for others is enough to refuse: 0640 passes, 0644 and 0641 do not.
    if (mode & S_IRWXO) {
        *why = QStringLiteral("ist auch für andere Benutzer als Eigentümer und Gruppe zugänglich (Rechte %1), enthält "
                              "aber ein Kennwort. Bitte die Rechte auf Eigentümer und Gruppe beschränken "
                              "(chmod o-rwx).")
                   .arg(mode, 4, 8, QLatin1Char('0'));
        return FileRead::Refused;
    }
    if (st.st_size > MaxConnectionFileSize) {
        *why = QStringLiteral("ist größer als %1 Bytes; sie enthält nur eine Verbindungszeile").arg(MaxConnectionFileSize);
        return FileRead::Refused;
    }
    // The read itself checks type and size again on the file it opened, in case it was replaced meanwhile.
    QString error;
    const FileRead read = ReadLimitedFile(path, MaxConnectionFileSize, bytes, &error);
    if (read == FileRead::Refused)
        *why = QStringLiteral("kann nicht gelesen werden (%1)").arg(error);
    return read;
}

} // namespace

// --- the line ---------------------------------------------------------------------------------------

QString ConnectionLineFromFile(const QByteArray &bytes)
{
    // One line end comes off while the text is still scrambled; left in, it would be unscrambled
    // as if it belonged to the line.
    QByteArray scrambled = bytes;
    if (scrambled.endsWith("\r\n"))
        scrambled.chop(2);
    else if (scrambled.endsWith('\n'))
        scrambled.chop(1);
    return FromWin1252(ScrambleConnectionText(scrambled));
}

namespace {

// The line for QODBC, or false with the reason.
bool translate(const QString &text, OdbcLine *out, QString *why)
{
    const QString invalid = QStringLiteral("enthält keine gültige Verbindungszeile (passt der Schlüssel "
                                           "[Schluessel] Verbindung der Programm-ini?)");
    if (text.isEmpty() || hasControlCharacters(text)) {
        *why = invalid;
        return false;
    }
    QList<Pair> odbc;
    // The ODBC form is tried first, and failing here is no error yet. In Password="a;b" the ODBC
    // rules end the value at the semicolon and find no '=' after it, whereas the OLE DB rules
    // below read a;b.
    if (parseOdbc(text, &odbc)) {
        const QHash<QString, QString> keys = byKey(odbc);
        // A line that names a driver and no provider is already in ODBC form and goes through
        // unchanged, with its further options.
        if (keys.contains(QStringLiteral("driver")) && !keys.contains(QStringLiteral("provider"))) {
            out->text = text;
            for (const char *k : {"pwd", "password"})
                if (const QString v = keys.value(QLatin1String(k)); !v.isEmpty())
                    out->secrets << v;
            return true;
        }
    }
    QList<Pair> pairs;
    if (!parseOleDb(text, &pairs)) {
        *why = invalid;
        return false;
    }
    const QHash<QString, QString> keys = byKey(pairs);
    if (!isSqlServerProvider(keys.value(QStringLiteral("provider")))) {
        *why = invalid;
        return false;
    }
    const QString integrated = keys.value(QStringLiteral("integrated security")).trimmed();
    // Absent, empty, "false", "no" and "0" mean a login by user and password; any other value,
    // such as SSPI, is refused.
    if (!integrated.isEmpty() && integrated.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0
        && integrated.compare(QLatin1String("no"), Qt::CaseInsensitive) != 0 && integrated != QLatin1String("0")) {
        *why = QStringLiteral("verlangt die Windows-Anmeldung (Integrated Security), die es hier nicht gibt; bitte "
                              "Benutzer (User ID) und Kennwort (Password) eintragen");
        return false;
    }
    if (keys.value(QStringLiteral("data source")).isEmpty()) {
        *why = QStringLiteral("nennt keinen Server (Data Source)");
        return false;
    }
    const struct {
        const char *from, *to;
    } map[] = {{"data source", "SERVER"}, {"initial catalog", "DATABASE"}, {"user id", "UID"}, {"password", "PWD"}};
    // Only the four mapped keys are carried over, in the order of the table.
    // "Provider=SQLOLEDB;Data Source=srv;User ID=u;Password=p" becomes
    // "DRIVER={FreeTDS};SERVER={srv};UID={u};PWD={p};".
    out->text = QStringLiteral("DRIVER={FreeTDS};");
    for (const auto &m : map) {
        // An absent key is left out, while one present with an empty value is still written, as in
        // "PWD={};".
        if (!keys.contains(QLatin1String(m.from)))
            continue;
        const QString value = keys.value(QLatin1String(m.from));
        // FreeTDS would end the value at this sequence, so "a};b" would arrive as "a". The message
        // names the key and not the value, which may be the password.
        if (value.contains(QLatin1String("};"))) {
            *why = QStringLiteral("enthält im Wert von \"%1\" die Zeichenfolge \"};\", die der FreeTDS-Treiber nicht "
                                  "lesen kann")
                       .arg(pairName(pairs, QLatin1String(m.from)));
            return false;
        }
        out->text += QLatin1String(m.to) + QLatin1Char('=') + braced(value);
    }
    if (const QString pwd = keys.value(QStringLiteral("password")); !pwd.isEmpty())
        out->secrets << pwd;
    return true;
}

} // namespace

bool TranslateConnectionLine(const QString &line, OdbcLine *out, QString *why)
{
    // Trimming comes before the control character check, so a stray line end around the text does
    // not make it invalid. out is written only on success, why only on failure.
    const QString text = line.trimmed();
    OdbcLine result;
    if (!translate(text, &result, why))
        return false;
    // Qt's ODBC driver reads a line that contains ".dsn" anywhere as the name of a data source file.
    if (result.text.contains(QLatin1String(".dsn"), Qt::CaseInsensitive)) {
        *why = QStringLiteral("enthält \".dsn\", das der ODBC-Treiber von Qt als Namen einer Datenquellen-Datei liest");
        return false;
    }
    // Besides the password, both the translated and the original line become secrets, so an error
    // quoting either one is masked whole.
    result.secrets << result.text << text;
    *out = result;
    return true;
}

// --- the module -------------------------------------------------------------------------------------

TOrvanoDaten::TOrvanoDaten(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("OrvanoDaten"));
    // Both datasets start without a connection and get only their SQL here; OpenConnection hands
    // them the database and runs the queries.
    N_Artikel = new Dataset(QSqlDatabase(), this);
    N_Artikel->setObjectName(QStringLiteral("N_Artikel"));
    N_Artikel->SQL() << QStringLiteral("select * from dbo.tbl_Artikel_Extrakt") << QStringLiteral("order by kubez1");
    N_Artikel->setDisplay(QStringLiteral("EKMitt"), QStringLiteral("EK"), 0, QStringLiteral("#.#0 €"));
    N_Artikel->setDisplay(QStringLiteral("VK0PreisNt"), QStringLiteral("VK"), 0, QStringLiteral("#.#0 €"));
    N_adressen = new Dataset(QSqlDatabase(), this);
    N_adressen->setObjectName(QStringLiteral("N_adressen"));
    N_adressen->SQL() << QStringLiteral("select * from ") << QStringLiteral("V_Alle_Kunden_Adressen_KAV")
                      << QStringLiteral("order by NA2");
}

TOrvanoDaten::~TOrvanoDaten()
{
    // The order matters: the datasets close and give up their handles before the connection is
    // dropped, because Qt expects no handle to be in use when a connection is removed.
    CloseConnection();
    N_Artikel->setConnection(QSqlDatabase());
    N_adressen->setConnection(QSqlDatabase());
    Db::dropConnection(QLatin1String(ConnectionName));
    if (OrvanoDaten == this)
        OrvanoDaten = nullptr;
}

QSqlDatabase TOrvanoDaten::VQT_Reports() const
{
    // The false keeps Qt from opening the connection on lookup. Before the first OpenConnection
    // the handle is invalid, which callers test with isValid().
    return QSqlDatabase::database(QLatin1String(ConnectionName), false);
}

void TOrvanoDaten::DataModuleCreate()
{
    // Without Data the path is "*", which rules out the default file next to the database.
    Configure(ProgramIni(), Data ? Data->DBPath : QStringLiteral("*"));
}

void TOrvanoDaten::Configure(const QString &programIniPath, const QString &dbPath)
{
    // Everything is reset first, so each early return below leaves the article data unavailable
    // and no old line behind.
    ConnectionAvailable = false;
    m_line = {};
    ConnectionFile.clear();
    // Has to run before the line is unscrambled further down, as the key comes from the program
    // ini.
    LoadScrambleKeys(programIniPath);
    const QString named = IniFile(programIniPath).ReadString(QStringLiteral("Artikeldaten"), QStringLiteral("Verbindungsdatei")).trimmed();
    if (!named.isEmpty()) {
        // A relative name is resolved against the program folder; an absolute one stays as it is.
        ConnectionFile = QDir(ProgramFolder).absoluteFilePath(named);
    } else if (dbPath != QLatin1String("*") && !dbPath.isEmpty() && !Db::isPostgresPath(dbPath)) {
        // Without an entry, the default file is looked for in the folder of the database file. A
        // Postgres path, "*" or an empty path has no such folder.
        ConnectionFile = QFileInfo(dbPath).absoluteDir().filePath(QLatin1String(DefaultFileName));
    } else {
        qInfo("Artikeldaten: keine Verbindungsdatei eingetragen (%s, [Artikeldaten] Verbindungsdatei); "
              "die Seite \"Hardware\" entfällt.",
              qPrintable(programIniPath));
        return;
    }
    QByteArray bytes;
    QString why;
    switch (readConnectionFile(ConnectionFile, &bytes, &why)) {
    case FileRead::Missing:
        // A file named in the ini is expected to exist, so its absence is a warning; a missing
        // default file is only logged.
        if (!named.isEmpty()) {
            refuse(QStringLiteral("ist nicht vorhanden"));
        } else {
            qInfo("Artikeldaten: keine Verbindungsdatei %s; die Seite \"Hardware\" entfällt.", qPrintable(ConnectionFile));
        }
        return;
    case FileRead::Refused:
        refuse(why);
        return;
    case FileRead::Read:
        break;
    }
    OdbcLine line;
    if (!TranslateConnectionLine(ConnectionLineFromFile(bytes), &line, &why)) {
        refuse(why);
        return;
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QODBC"))) {
        refuse(QStringLiteral("ist vorhanden, aber der ODBC-Treiber von Qt (QODBC, Paket libqt6sql6-odbc) fehlt"));
        return;
    }
    setLine(line);
    ConnectionAvailable = true;
}

void TOrvanoDaten::setLine(const OdbcLine &line)
{
    m_line = line;
}

void TOrvanoDaten::refuse(const QString &reason)
{
    // The reason must be a German predicate that completes the sentence after the file name, as
    // the texts from readConnectionFile and translate do.
    prompter().warning(QStringLiteral("Die Artikeldaten (Seite \"Hardware\" im Leistungsbogen) stehen nicht zur "
                                      "Verfügung: Die Verbindungsdatei %1 %2.")
                           .arg(ConnectionFile, reason));
}

QString TOrvanoDaten::scrubbed(const QString &text) const
{
    QString out = text;
    // Longest first: the whole line before the password inside it.
    QStringList secrets = m_line.secrets;
    // With the password replaced first, the full line would no longer match, and its server and
    // user name would stay readable.
    std::sort(secrets.begin(), secrets.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    // Empty entries are skipped because replacing an empty string would insert the stars at every
    // position.
    for (const QString &s : std::as_const(secrets))
        if (!s.isEmpty())
            out.replace(s, QStringLiteral("***"));
    return out;
}

void TOrvanoDaten::OpenConnection()
{
    if (!ConnectionAvailable)
        throw DbError(QStringLiteral("Die Artikeldaten sind nicht eingerichtet."));
    // Closing first makes a repeated call a fresh start that runs both queries again.
    CloseConnection();
    QSqlDatabase db = VQT_Reports();
    // The name stays registered after CloseConnection, so only the first call adds the connection
    // and later ones reuse it.
    if (!db.isValid())
        db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QLatin1String(ConnectionName));
    // Read-only; no login prompt; a server that does not answer gives up after a while.
    db.setConnectOptions(QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY;SQL_ATTR_LOGIN_TIMEOUT=20"));
    db.setDatabaseName(m_line.text);
    const bool opened = db.open();
    // The driver has what it needs; the line (with its password) is not kept in the connection.
    db.setDatabaseName(QString());
    if (!opened) {
        const QString reason = scrubbed(db.lastError().text());
        db.close();
        throw DbError(QStringLiteral("Die Verbindung zu den Artikeldaten ist fehlgeschlagen: %1").arg(reason));
    }
    N_Artikel->setConnection(db);
    N_adressen->setConnection(db);
    // Both datasets open or neither stays open: when the second fails, CloseConnection also closes
    // the first before the error goes on with its text scrubbed.
    try {
        N_Artikel->Open();
        N_adressen->Open();
    } catch (const std::exception &e) {
        const QString reason = scrubbed(QString::fromUtf8(e.what()));
        CloseConnection();
        throw DbError(QStringLiteral("Die Artikeldaten können nicht gelesen werden: %1").arg(reason));
    }
}

void TOrvanoDaten::CloseConnection()
{
    // The datasets close before the database their queries run on. The call also works when no
    // connection was ever added.
    N_Artikel->Close();
    N_adressen->Close();
    QSqlDatabase db = VQT_Reports();
    if (db.isValid())
        db.close();
}

// --- search -----------------------------------------------------------------------------------------

bool LocateArticle(Dataset &articles, const QString &column, const QString &text)
{
    // An empty text would be a prefix of every value and select the first non-null row, so it
    // counts as not found.
    if (text.isEmpty() || !articles.Active())
        return false;
    const int field = articles.FieldIndex(column);
    // An unknown column throws, so callers can tell it from a search without a match, which
    // returns false.
    if (field < 0)
        throw DbError(QStringLiteral("Feld \"%1\" nicht gefunden.").arg(column));
    const bool number = articles.fieldDef(field).kind == FieldKind::Integer;
    const int n = articles.RecordCount();
    // Walks the rows from the top without moving the current record, so the first match in the
    // dataset's order wins and a failed search leaves the position alone.
    for (int r = 0; r < n; ++r) {
        const QVariant v = articles.valueAt(r, field);
        // A null in an integer column would otherwise turn into "0" and match a search for 0.
        if (v.isNull())
            continue;
        // Integers are compared by their plain decimal digits, so "12" finds 1234.
        const QString have = number ? QString::number(v.toLongLong()) : v.toString();
        if (have.startsWith(text, Qt::CaseSensitive)) {
            // Rows are counted from 0 here, while record numbers start at 1.
            articles.setRecNo(r + 1);
            return true;
        }
    }
    return false;
}

} // namespace lb
