#pragma once
// The external article data: a read-only ODBC connection to the merchandise database, its article
// list and address view. The connection line comes from a scrambled connection file the installer
// writes; without one the feature is off for the whole run.
#include "core/data/Dataset.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace lb {

// --- the connection file ----------------------------------------------------------------------------

// The connection file holds one line scrambled with ScrambleConnectionText, as Windows-1252 bytes. The
// line is the whole file less one final line break (CR LF or LF): with the usual key, '1' and '6'
// scramble to CR and LF, so a line break inside the scrambled bytes belongs to the line.
QString ConnectionLineFromFile(const QByteArray &bytes);

// What a connection line stands for, ready for QODBC.
struct OdbcLine {
    QString text;        // the ODBC connection string
    QStringList secrets; // values that must never reach a message or a log (the password)
};
// An ODBC line ("Driver=...") is taken as it is. An OLE DB line of the SQL Server provider
// ("Provider=SQLOLEDB.1;Data Source=...;Initial Catalog=...;User ID=...;Password=...") becomes a FreeTDS
// line: SERVER (host, "host,port" or "host\instance"), DATABASE, UID, PWD, each value in braces; other
// keys are left out. False with the reason in `why` (German, never quoting a value) when the line is
// neither, names no server, or asks for Windows logon (Integrated Security).
bool TranslateConnectionLine(const QString &line, OdbcLine *out, QString *why);

// The largest connection file read: it holds one line.
constexpr qint64 MaxConnectionFileSize = 4096;

// --- the data module -----------------------------------------------------------------------------

class TOrvanoDaten : public QObject {
    Q_OBJECT
public:
    static constexpr const char *ConnectionName = "VQT_Reports";
    // The file's name beside a SQLite work-record database when ProgramIni names none.
    static constexpr const char *DefaultFileName = "orvanoconnect.sql";

    explicit TOrvanoDaten(QObject *parent = nullptr);
    ~TOrvanoDaten() override;

    // The connection file was found and gave a usable line. Read by the work-record window.
    bool ConnectionAvailable = false;
    // The file looked at (empty when none is configured).
    QString ConnectionFile;

    // Queries on VQT_Reports, read-only; the picker's grid binds N_Artikel (its data source Artikel1).
    Dataset *N_Artikel, *N_adressen;
    QSqlDatabase VQT_Reports() const;

    // Reads ProgramIni's [Artikeldaten] Verbindungsdatei, else looks for DefaultFileName beside the SQLite
    // file of Data->DBPath. A file that is named but cannot be used, or one beside the database that cannot
    // be used, leaves the feature off with one message; no file beside the database only writes a
    // diagnostic line. No connection is made here.
    void DataModuleCreate();
    void Configure(const QString &programIniPath, const QString &dbPath);

    // Connects VQT_Reports, then opens N_Artikel and N_adressen. Throws DbError (the driver's message,
    // without the line or its password); nothing stays open then.
    void OpenConnection();
    // Closes N_Artikel and N_adressen, then the connection.
    void CloseConnection();

private:
    void setLine(const OdbcLine &line);
    void refuse(const QString &reason); // the start-up message; the feature stays off
    QString scrubbed(const QString &text) const;
    OdbcLine m_line;
};

// Created third at start-up; lives for the whole run. Null in programs that have no article data.
extern TOrvanoDaten *OrvanoDaten;

// Moves `articles` to the first row (in its order) whose `column` begins with `text`, letter case
// respected; a number column matches on its digits ("47" finds 4711). Empty text or no match: the
// current row stays. True when it moved to a match.
bool LocateArticle(Dataset &articles, const QString &column, const QString &text);

} // namespace lb
