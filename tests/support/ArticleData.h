#pragma once
// The external article data for tests: a SQLite file standing in for the merchandise server (the article
// table and the address view, article numbers BIGINT and short names without letter case, as there),
// reached through unixODBC and the SQLite ODBC driver, which loads a test-built extension that attaches
// the file as schema "dbo"; and connection files written as an installer writes them.
#include "core/data/Codec.h"
#include "core/data/Db.h"
#include "core/data/Ptools.h"

#include <QFile>
#include <QSqlError>
#include <QSqlDatabase>
#include <QString>
#include <QtTest>

#include <sys/stat.h>

namespace lbtest {

// Articles in id order; in short-name order: Adapter, Kabel NYM, Kabelkanal, Langer Name, Server-Schrank.
inline bool writeArticleServer(const QString &file, QString *error)
{
    const QString name = QStringLiteral("articleserver");
    bool ok = false;
    {
        // A plain file (no WAL), as the ODBC driver opens it twice: once as main, once as dbo.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (!db.open()) {
            *error = db.lastError().text();
            return false;
        }
        const QString longName = QStringLiteral("Langer Name ") + QString(108, QLatin1Char('x')); // 120 characters
        ok = lb::Db::runScript(
                 db,
                 QStringLiteral(
                     "CREATE TABLE tbl_Artikel_Extrakt (ID INTEGER, ArtNr BIGINT, SuchBeg VARCHAR(150), "
                     "KuBez1 VARCHAR(150) COLLATE NOCASE, VK0PreisNt FLOAT, WgrNr TEXT, SVtAbrAmEndeKz TEXT, EKMitt FLOAT, "
                     "Bez1 TEXT);\n"
                     "INSERT INTO tbl_Artikel_Extrakt VALUES (1, 4712, 'KANAL', 'Kabelkanal 40x60', 5.9, '1', '', 3.1, 'Kanal');\n"
                     "INSERT INTO tbl_Artikel_Extrakt VALUES (2, 4711, 'NYM', 'Kabel NYM 3x1,5', 0.89, '1', '', 0.45, 'Kabel');\n"
                     "INSERT INTO tbl_Artikel_Extrakt VALUES (3, 1234, 'USB', 'Adapter USB', 9.99, '2', '', 5, 'Adapter');\n"
                     "INSERT INTO tbl_Artikel_Extrakt VALUES (4, 3000000000, 'SCHRANK', 'Server-Schrank', 899, '3', '', 610, '');\n"
                     "INSERT INTO tbl_Artikel_Extrakt VALUES (5, 5000, 'LANG', '%1', 12.5, '3', '', 7, '');\n"
                     "CREATE TABLE adressen (AdrNr BIGINT, Na2 VARCHAR(150), Na3 VARCHAR(150), StdReKz VARCHAR(50), "
                     "LiefBed TEXT, LandKennz VARCHAR(150), Str VARCHAR(150), PLZ VARCHAR(150), Ort VARCHAR(150));\n"
                     "INSERT INTO adressen VALUES (70001, 'Berg GmbH', '', '', '', 'D', 'Weg 1', '12345', 'Musterstadt');\n"
                     "CREATE VIEW V_Alle_Kunden_Adressen_KAV AS SELECT * FROM adressen;\n")
                     .arg(longName),
                 error);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// The ODBC line that reaches the article file through the SQLite ODBC driver.
inline QString articleServerLine(const QString &file)
{
    return QStringLiteral("Driver=SQLite3;Database=%1;LoadExt=%2;").arg(file, QStringLiteral(LB_ATTACHDBO));
}

// Writes `line` scrambled with the current connection key, followed by `ending`, as the connection file
// `path` with `mode`.
inline bool writeConnectionFile(const QString &path, const QString &line, const QByteArray &ending = "\r\n",
                                int mode = 0640)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool ok = f.write(lb::ScrambleConnectionText(lb::ToWin1252(line)) + ending) >= 0;
    f.close();
    return ok && ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

// Collects what the program writes to the log while it lives.
class LogCapture {
public:
    LogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &msg) { s_lines << msg; });
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;
    QString text() const { return s_lines.join(QLatin1Char('\n')); }

private:
    static inline QStringList s_lines;
    QtMessageHandler m_previous;
};

} // namespace lbtest
