// The external article data: the connection file (place, mode, key, line), the line's translation for
// FreeTDS, the connection through QODBC and unixODBC, the search in the article list, and the material
// lines the work-record window writes.
#include "core/data/OrvanoDaten.h"
#include "core/data/Prompter.h"
#include "records/HardwareLines.h"
#include "support/ArticleData.h"
#include "support/EngineTest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace lb;

namespace {

// Contains a 1 and a 6 on purpose, the characters that scrambling with the usual key turns into
// line break bytes. configuration() also searches messages and log for this text.
const QString Password = QStringLiteral("Geh1m6");

// A temporary folder that is deleted together with the object, so it has to be declared before a
// module that reads its files.
struct Folder {
    QTemporaryDir dir;
    QString path(const QString &rel) const { return dir.filePath(rel); }
    QString ini() const { return path(QStringLiteral("lb.ini")); }
    void writeIni(const QString &text) const
    {
        QFile f(ini());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Written as Windows-1252, not UTF-8. The file is closed when f leaves the scope, so the
        // text is on disk before a module reads it.
        f.write(ToWin1252(text));
    }
};

// A port on the loopback interface that nothing listens on.
quint16 closedPort()
{
    // Binding to port 0 lets the system choose a free port, and getsockname() tells which one. The
    // socket never listens and is closed before the return, so a connection to that port is
    // refused. The result is 0 if a step fails, which the caller checks.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    quint16 port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

// The module configured on the article file through the SQLite ODBC driver.
void configureArticleServer(const Folder &folder, TOrvanoDaten &module)
{
    // The order matters: the article file comes first because the connection line names its path,
    // and both the ini and the connection file must exist before Configure() reads them. The ini
    // names no connection file; it is found because it lies beside lb.db under its usual name.
    const QString articles = folder.path(QStringLiteral("artikel.db"));
    QString error;
    QVERIFY2(lbtest::writeArticleServer(articles, &error), qPrintable(error));
    folder.writeIni(QStringLiteral("[db]\r\nmain=x\r\n"));
    QVERIFY(lbtest::writeConnectionFile(folder.path(QStringLiteral("orvanoconnect.sql")), lbtest::articleServerLine(articles)));
    module.Configure(folder.ini(), folder.path(QStringLiteral("lb.db")));
}

} // namespace

class TstOrvanoDaten : public QObject {
    Q_OBJECT
private slots:
    // The scramble keys are global state that configuration() changes, directly and possibly by
    // way of an ini. Resetting them before each test and data row keeps one row from deciding the
    // next.
    void init() { SetScrambleKeys(DefaultScrambleKeys()); }

    void lineFromFile_data();
    void lineFromFile();
    void translation_data();
    void translation();
    void configuration_data();
    void configuration();
    void freeTdsClosedPort();
    void queriesAndClose();
    void sqliteTypesAfterOdbc();
    void locate_data();
    void locate();
};

void TstOrvanoDaten::lineFromFile_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("ending");
    // With the usual key '1' and '6' become CR and LF: only the file's last line break is not part of the line.
    const QString line = QStringLiteral("Provider=SQLOLEDB.1;Data Source=srv,1433;Password=x16");
    // The line ends in 16, so the scrambled file ends in two CR LF pairs: one is text, the other
    // the real line break. Removing both would lose the last two characters of the password.
    QTest::newRow("CR LF") << line << QByteArray("\r\n");
    QTest::newRow("LF") << line << QByteArray("\n");
    // Here the line break bytes stand in the middle of the file, where a reader that stops at the
    // first line would cut the server name short.
    QTest::newRow("1 and 6 before the end, none") << QStringLiteral("Data Source=srv16;Password=x") << QByteArray();
    // The euro sign tells Windows-1252 from Latin-1: it is the single byte 0x80 in the first and
    // does not exist in the second.
    QTest::newRow("umlaut, Windows-1252") << QStringLiteral("Password=Gehäuse€") << QByteArray("\r\n");
}

void TstOrvanoDaten::lineFromFile()
{
    QFETCH(QString, line);
    QFETCH(QByteArray, ending);
    // The ending is added after scrambling, so it is a real line break in the file, just as an
    // editor would leave it.
    QCOMPARE(ConnectionLineFromFile(ScrambleConnectionText(ToWin1252(line)) + ending), line);
}

void TstOrvanoDaten::translation_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("odbc");   // empty: refused
    QTest::addColumn<QString>("reason"); // part of the refusal
    QTest::addColumn<QString>("secret");

    const QString head = QStringLiteral("DRIVER={FreeTDS};");
    // The expected order is fixed as server, database, user, password, whatever the order in the
    // source line. Provider and Persist Security Info have no counterpart and are dropped.
    QTest::newRow("host") << "Provider=SQLOLEDB.1;Password=geheim;Persist Security Info=True;User ID=sa;"
                             "Initial Catalog=Warenwirtschaft;Data Source=SRV01"
                          << head + "SERVER={SRV01};DATABASE={Warenwirtschaft};UID={sa};PWD={geheim};" << QString()
                          << "geheim";
    // Host and port stay together in one value, comma included; no separate PORT key is produced.
    QTest::newRow("host,port") << "Provider=SQLOLEDB.1;Data Source=10.0.0.5,1433;User ID=sa;Password=p"
                               << head + "SERVER={10.0.0.5,1433};UID={sa};PWD={p};" << QString() << "p";
    QTest::newRow("instance") << "Provider=SQLOLEDB.1;Data Source=SRV01\\WAWI;User ID=sa;Password=p"
                              << head + "SERVER={SRV01\\WAWI};UID={sa};PWD={p};" << QString() << "p";
    // The quotes of the source line go and braces take their place. A } inside the value is
    // expected as it is, not doubled, and the final }} is the password's own brace followed by the
    // closing one.
    QTest::newRow("password with ; and }") << "Provider=SQLOLEDB.1;Data Source=srv;Password=\"ge;h}eim}\";User ID=sa"
                                           << head + "SERVER={srv};UID={sa};PWD={ge;h}eim}};" << QString() << "ge;h}eim}";
    // Inside quotes a doubled quote stands for one, so it''s becomes it's.
    QTest::newRow("quote doubled") << "Provider=SQLOLEDB.1;Data Source=srv;Password='it''s'"
                                   << head + "SERVER={srv};PWD={it's};" << QString() << "it's";
    // Key names match in any letter case, blanks around keys and values are trimmed, but the blank
    // inside the password stays. The provider is also accepted without its version suffix, and the
    // trailing semicolon adds no empty key.
    QTest::newRow("key case, blanks") << " provider = sqloledb ; DATA SOURCE = srv ;user id=u; PASSWORD = p w ;"
                                      << head + "SERVER={srv};UID={u};PWD={p w};" << QString() << "p w";
    // Only a value that asks for Windows login is refused; False passes. With no password in the
    // source, PWD is left out and not written empty.
    QTest::newRow("Integrated Security=False") << "Provider=SQLOLEDB.1;Integrated Security=False;Data Source=srv;User ID=u"
                                               << head + "SERVER={srv};UID={u};" << QString() << QString();
    // A line that already names a driver is passed through character for character, yet its
    // password still has to be found and reported without the braces.
    QTest::newRow("ODBC line as is") << "Driver={FreeTDS};Server=srv;Port=1433;UID=sa;PWD={x;y};"
                                     << "Driver={FreeTDS};Server=srv;Port=1433;UID=sa;PWD={x;y};" << QString() << "x;y";

    QTest::newRow("Integrated Security") << "Provider=SQLOLEDB.1;Integrated Security=SSPI;Data Source=srv" << QString()
                                         << "Integrated Security" << QString();
    // The secret is the single letter p and the check is case-sensitive, so this refusal must not
    // contain a lower-case p anywhere. Keep that in mind when rewording the message or the row.
    QTest::newRow("no server") << "Provider=SQLOLEDB.1;User ID=sa;Password=p" << QString() << "keinen Server" << "p";
    QTest::newRow("other provider") << "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=c:\\x.mdb" << QString()
                                    << "keine gültige Verbindungszeile" << QString();
    QTest::newRow("garbage") << QString::fromLatin1("\x6c\x4e\x53\x48\x01\x0d\x0a\x5f") << QString()
                             << "keine gültige Verbindungszeile" << QString();
    QTest::newRow("words") << "Hallo Welt" << QString() << "keine gültige Verbindungszeile" << QString();
    // Between braces, } followed by ; would read as the end of the value and turn the rest into a
    // new key, so the line is refused. The message names the key, not the value.
    QTest::newRow("}; in a value") << "Provider=SQLOLEDB.1;Data Source=srv;Password=\"a};b\"" << QString()
                                   << "\"Password\"" << QString();
    // The text is refused wherever it occurs in a value, even in the middle of an otherwise
    // ordinary host name.
    QTest::newRow(".dsn in a value") << "Provider=SQLOLEDB.1;Data Source=sql.dsnet.local" << QString() << ".dsn"
                                     << QString();
}

void TstOrvanoDaten::translation()
{
    QFETCH(QString, line);
    QFETCH(QString, odbc);
    QFETCH(QString, reason);
    QFETCH(QString, secret);
    OdbcLine out;
    QString why;
    const bool ok = TranslateConnectionLine(line, &out, &why);
    // An empty expected line marks a refusal. The reason must then contain the expected part but
    // never the password, and the checks for success are skipped.
    if (odbc.isEmpty()) {
        QVERIFY2(!ok, qPrintable(out.text));
        QVERIFY2(why.contains(reason), qPrintable(why));
        if (!secret.isEmpty())
            QVERIFY(!why.contains(secret));
        return;
    }
    QVERIFY2(ok, qPrintable(why));
    QCOMPARE(out.text, odbc);
    // The list must hold the plain password as the user knows it, not the braced form that stands
    // in the ODBC line.
    if (!secret.isEmpty())
        QVERIFY(out.secrets.contains(secret));
}

void TstOrvanoDaten::configuration_data()
{
    QTest::addColumn<QString>("named");    // [Artikeldaten] Verbindungsdatei; empty: none
    QTest::addColumn<bool>("server");      // the work-record database is a PostgreSQL path
    QTest::addColumn<QString>("file");     // where the connection file is written; empty: none
    QTest::addColumn<QString>("line");     // %1: the article file's ODBC line
    QTest::addColumn<QByteArray>("ending");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("key");      // [Schluessel] Verbindung; empty: the default
    QTest::addColumn<bool>("available");
    QTest::addColumn<QString>("message"); // part of the one message; empty: no message

    const QString beside = QStringLiteral("orvanoconnect.sql");
    // %1 is filled in by configuration() once the article file's path is known. The password is
    // appended so that there is something to look for in messages and log.
    const QString good = QStringLiteral("%1PWD=") + Password + QLatin1Char(';');
    // With no file named in the ini and none beside the database, article data is simply
    // unavailable: no message appears. A file that is named but missing does produce one, see the
    // later row.
    QTest::newRow("none") << QString() << false << QString() << good << QByteArray("\r\n") << 0640 << QString() << false
                          << QString();
    QTest::newRow("none, server database") << QString() << true << QString() << good << QByteArray("\r\n") << 0640
                                           << QString() << false << QString();
    QTest::newRow("beside the database") << QString() << false << beside << good << QByteArray("\r\n") << 0640 << QString()
                                         << true << QString();
    QTest::newRow("without final line break") << QString() << false << beside << good << QByteArray() << 0600 << QString()
                                              << true << QString();
    QTest::newRow("1 and 6 in the line") << QString() << false << beside << QStringLiteral("%1Timeout=16000;PWD=16;")
                                         << QByteArray("\r\n") << 0640 << QString() << true << QString();
    QTest::newRow("1 and 6, no final line break") << QString() << false << beside << QStringLiteral("%1Timeout=16000;PWD=16;")
                                                  << QByteArray() << 0640 << QString() << true << QString();
    QTest::newRow("umlaut in the password") << QString() << false << beside << QStringLiteral("%1PWD=Gehäuse6;")
                                            << QByteArray("\r\n") << 0640 << QString() << true << QString();
    // A PostgreSQL path has no folder to look beside, so the connection file has to be named in
    // the ini.
    QTest::newRow("named, server database") << QStringLiteral("conf/artikel.dat") << true << QStringLiteral("conf/artikel.dat")
                                            << good << QByteArray("\r\n") << 0640 << QString() << true << QString();
    QTest::newRow("other key") << QString() << false << beside << good << QByteArray("\r\n") << 0640 << QStringLiteral("0x3D")
                               << true << QString();

    QTest::newRow("named, missing") << QStringLiteral("conf/fehlt.dat") << true << QString() << good << QByteArray("\r\n")
                                    << 0640 << QString() << false << QStringLiteral("ist nicht vorhanden");
    QTest::newRow("mode 000") << QString() << false << beside << good << QByteArray("\r\n") << 0 << QString() << false
                              << QStringLiteral("kann nicht gelesen werden");
    // Differs from the good rows only in the read bit for others: 0640 is accepted, 0644 is
    // refused.
    QTest::newRow("readable by others") << QString() << false << beside << good << QByteArray("\r\n") << 0644 << QString()
                                        << false << QStringLiteral("andere Benutzer");
    QTest::newRow("wrong key") << QString() << false << beside << good << QByteArray("\r\n") << 0640 << QStringLiteral("wrong")
                               << false << QStringLiteral("Schlüssel");
    // Names the folder conf, which the test creates itself, so the path exists but cannot be read
    // as a file.
    QTest::newRow("not a regular file") << QStringLiteral("conf") << false << QString() << good << QByteArray() << 0640
                                        << QString() << false << QStringLiteral("keine gewöhnliche Datei");
    // 4100 blanks alone exceed the 4096 bytes of 4 KiB, so the row does not depend on how long the
    // article file's path is.
    QTest::newRow("over 4 KiB") << QString() << false << beside << good + QString(4100, QLatin1Char(' '))
                                << QByteArray("\r\n") << 0640 << QString() << false << QStringLiteral("größer");
    // The file itself is readable and unscrambles properly; the refusal comes from translating the
    // line. It carries the same password as the other rows, so the search for leaks at the end of
    // the test applies here too.
    QTest::newRow("Integrated Security") << QString() << false << beside
                                         << QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;Data Source=srv;"
                                                           "Password=Geh1m6")
                                         << QByteArray("\r\n") << 0640 << QString() << false
                                         << QStringLiteral("Integrated Security");
}

void TstOrvanoDaten::configuration()
{
    QFETCH(QString, named);
    QFETCH(bool, server);
    QFETCH(QString, file);
    QFETCH(QString, line);
    QFETCH(QByteArray, ending);
    QFETCH(int, mode);
    QFETCH(QString, key);
    QFETCH(bool, available);
    QFETCH(QString, message);

    Folder folder;
    // Needed both as the folder for the named connection file and as the path that is not a
    // regular file.
    QVERIFY(QDir(folder.dir.path()).mkpath(QStringLiteral("conf")));
    const QString articles = folder.path(QStringLiteral("artikel.db"));
    QString error;
    QVERIFY2(lbtest::writeArticleServer(articles, &error), qPrintable(error));
    QString ini = QStringLiteral("[db]\r\nmain=x\r\n");
    if (!named.isEmpty())
        ini += QStringLiteral("[Artikeldaten]\r\nVerbindungsdatei=%1\r\n").arg(folder.path(named));
    // "wrong": the file was scrambled with the default key, the ini names another one.
    if (!key.isEmpty())
        ini += QStringLiteral("[Schluessel]\r\nVerbindung=%1\r\n").arg(key == QLatin1String("wrong") ? QStringLiteral("0x3D") : key);
    folder.writeIni(ini);
    // The file is scrambled with the other key only for the row that expects success, and the
    // default is restored before Configure(). The module therefore has to take the key from the
    // ini. In the row "wrong" the file keeps the default key while the ini names 0x3D, so the text
    // comes out unreadable.
    if (!file.isEmpty()) {
        if (key == QLatin1String("0x3D"))
            SetScrambleKeys({DefaultScrambleKeys().password, 0x3D});
        // Not every line has a place marker, and arg() on a text without one prints a warning.
        const QString text = line.contains(QLatin1String("%1")) ? line.arg(lbtest::articleServerLine(articles)) : line;
        QVERIFY(lbtest::writeConnectionFile(folder.path(file), text, ending, mode));
        SetScrambleKeys(DefaultScrambleKeys());
    }

    ScriptedPrompter prompter;
    // Capturing starts before the module exists, so whatever Configure() and OpenConnection() log
    // is covered by the search for passwords below.
    lbtest::LogCapture log;
    TOrvanoDaten module;
    module.Configure(folder.ini(), server ? QStringLiteral("postgresql://localhost/lb") : folder.path(QStringLiteral("lb.db")));
    QCOMPARE(module.ConnectionAvailable, available);
    if (message.isEmpty()) {
        QVERIFY2(prompter.shown.isEmpty(), qPrintable(prompter.messages().join(QLatin1Char('\n'))));
    } else {
        QCOMPARE(prompter.shown.size(), 1);
        QVERIFY2(prompter.last().contains(message), qPrintable(prompter.last()));
        // The message must also say which file it is about, so the user can find it.
        QVERIFY(prompter.last().contains(module.ConnectionFile));
    }
    if (available) {
        // Through unixODBC and the SQLite ODBC driver, as the program reaches the server.
        module.OpenConnection();
        // Five articles prove that a real query went through the driver, not just that the
        // configuration was accepted.
        QCOMPARE(module.N_Artikel->RecordCount(), 5);
        module.CloseConnection();
    } else {
        // Without a usable configuration, opening has to throw; callers cannot mistake the result
        // for an empty article list.
        QVERIFY_THROWS_EXCEPTION(DbError, module.OpenConnection());
    }
    // Checked for every row, including the successful ones, where the password has actually been
    // handed to the driver.
    for (const QString &secret : {Password, QStringLiteral("Gehäuse6")}) {
        QVERIFY(!prompter.messages().join(QLatin1Char('\n')).contains(secret));
        QVERIFY2(!log.text().contains(secret), qPrintable(log.text()));
    }
}

void TstOrvanoDaten::freeTdsClosedPort()
{
    const quint16 port = closedPort();
    QVERIFY(port);
    Folder folder;
    folder.writeIni(QStringLiteral("[db]\r\nmain=x\r\n"));
    // Combines the hard cases: a ; that needs quotes in the source line, a } inside the braces of
    // the ODBC line, and digits that become line break bytes when scrambled.
    const QString password = QStringLiteral("Zu}gang;16");
    QVERIFY(lbtest::writeConnectionFile(folder.path(QStringLiteral("orvanoconnect.sql")),
                                        QStringLiteral("Provider=SQLOLEDB.1;Data Source=127.0.0.1,%1;Initial Catalog=Waren;"
                                                       "User ID=lager;Password=\"%2\"")
                                            .arg(port)
                                            .arg(password)));
    ScriptedPrompter prompter;
    lbtest::LogCapture log;
    TOrvanoDaten module;
    module.Configure(folder.ini(), folder.path(QStringLiteral("lb.db")));
    // Available means only that the file and its line are usable. Nothing has been connected yet,
    // so a dead server shows up in OpenConnection() and not here.
    QVERIFY(module.ConnectionAvailable);
    QElapsedTimer t;
    t.start();
    QString error;
    try {
        module.OpenConnection();
    } catch (const DbError &e) {
        error = e.message();
    }
    QVERIFY2(error.startsWith(QLatin1String("Die Verbindung zu den Artikeldaten ist fehlgeschlagen")), qPrintable(error));
    // The driver's name in the error shows that FreeTDS was loaded and tried the port; a missing
    // driver is not mistaken for the expected failure.
    QVERIFY2(error.contains(QLatin1String("FreeTDS")), qPrintable(error));
    // Looks only for the part before the semicolon, so a password cut off at that character would
    // be noticed as well.
    QVERIFY(!error.contains(QLatin1String("Zu}gang")));
    QVERIFY(!log.text().contains(QLatin1String("Zu}gang")));
    // A refused port has to fail promptly instead of waiting for a login timeout.
    QVERIFY(t.elapsed() < 10000);
    QVERIFY(!module.N_Artikel->Active());
    QVERIFY(!module.VQT_Reports().isOpen());
    // The line with its password does not stay in the connection.
    QVERIFY(module.VQT_Reports().databaseName().isEmpty());
}

void TstOrvanoDaten::queriesAndClose()
{
    Folder folder;
    TOrvanoDaten module;
    configureArticleServer(folder, module);
    QVERIFY(module.ConnectionAvailable);
    QVERIFY(!module.VQT_Reports().isValid()); // nothing connects at start-up
    module.OpenConnection();
    QVERIFY(module.VQT_Reports().isOpen());
    // The list comes sorted by short name from the server, which the order of the names below and
    // the prefix search in locate() build on.
    QCOMPARE(module.N_Artikel->SQL(), QStringList({"select * from dbo.tbl_Artikel_Extrakt", "order by kubez1"}));
    // Names are cut to 11 characters, which is why one expected entry ends in a blank.
    QStringList names;
    for (module.N_Artikel->First(); !module.N_Artikel->Eof(); module.N_Artikel->Next())
        names << module.N_Artikel->value(QStringLiteral("KuBez1")).toString().left(11);
    QCOMPARE(names, QStringList({"Adapter USB", "Kabel NYM 3", "Kabelkanal ", "Langer Name", "Server-Schr"}));
    module.N_Artikel->Last();
    // The last article's number lies beyond 32 bits; it must survive the way through ODBC without
    // being cut or turned into a rounded value.
    QCOMPARE(module.N_Artikel->value(QStringLiteral("ArtNr")).toLongLong(), Q_INT64_C(3000000000));
    QCOMPARE(module.N_Artikel->value(QStringLiteral("VK0PreisNt")).toDouble(), 899.0);
    QVERIFY(module.N_adressen->Active());
    QCOMPARE(module.N_adressen->value(QStringLiteral("Na2")).toString(), QStringLiteral("Berg GmbH"));
    module.CloseConnection();
    QVERIFY(!module.N_Artikel->Active());
    QVERIFY(!module.N_adressen->Active());
    QVERIFY(!module.VQT_Reports().isOpen());
    // Opened again for the next use.
    module.OpenConnection();
    // Opening again needs no second Configure(): closing drops the connection but keeps the
    // configuration.
    QCOMPARE(module.N_Artikel->RecordCount(), 5);
}

// The first result this process read came through ODBC (queriesAndClose): SQLite results still have the
// types their columns declare.
void TstOrvanoDaten::sqliteTypesAfterOdbc()
{
    Folder folder;
    QString error;
    QVERIFY2(Db::openSqlite(QStringLiteral("types"), folder.path(QStringLiteral("t.db")), &error, true), qPrintable(error));
    {
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("types"));
        QVERIFY(Db::exec(db, QStringLiteral("CREATE TABLE t (d DATETIME)")));
        QVERIFY(Db::exec(db, QStringLiteral("INSERT INTO t VALUES ('2024-05-17 00:00:00')")));
        QSqlQuery q;
        QVERIFY(Db::exec(db, QStringLiteral("SELECT d FROM t"), {}, nullptr, &q));
        QCOMPARE(Db::resultColumns(q).value(0).type, Db::Column::Type::DateTime);
    }
    // The handle and the query ended with the block above. Qt warns when a connection is removed
    // while one of them still exists.
    Db::dropConnection(QStringLiteral("types"));
}

void TstOrvanoDaten::locate_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QStringList>("typed"); // one after the other
    QTest::addColumn<qint64>("artNr");      // the current row's after the last

    // Each text is searched in turn, as when a user types letter by letter. Kabel NYM and
    // Kabelkanal both start with Kab; the first in name order wins, which is 4711.
    QTest::newRow("Kab on the short name: first in name order") << "KuBez1" << QStringList{"K", "Ka", "Kab"} << qint64(4711);
    // Kabelk moves to 4712, and the empty text must leave it there instead of matching the first
    // row.
    QTest::newRow("cleared: the row stays") << "KuBez1" << QStringList{"Kabelk", ""} << qint64(4712);
    // Server selects the last article; kab matches nothing, because the names begin with a capital
    // K, so the row does not move.
    QTest::newRow("kab: letter case counts") << "KuBez1" << QStringList{"Server", "kab"} << Q_INT64_C(3000000000);
    // Numbers are compared by their leading digits: 47 finds 4711, although no article has the
    // number 47.
    QTest::newRow("47 on the article number") << "artnr" << QStringList{"4", "47"} << qint64(4711);
    QTest::newRow("beyond 32 bits") << "artnr" << QStringList{"30000"} << Q_INT64_C(3000000000);
    QTest::newRow("search term") << "Suchbeg" << QStringList{"US"} << qint64(1234);
    // LANG finds article 5000; LANGX finds nothing and leaves that row current.
    QTest::newRow("no match") << "Suchbeg" << QStringList{"LANG", "LANGX"} << qint64(5000);
}

void TstOrvanoDaten::locate()
{
    QFETCH(QString, column);
    QFETCH(QStringList, typed);
    QFETCH(qint64, artNr);
    Folder folder;
    TOrvanoDaten module;
    configureArticleServer(folder, module);
    module.OpenConnection();
    // The calls share one dataset, so each search starts from the row the previous one left.
    for (const QString &t : typed)
        LocateArticle(*module.N_Artikel, column, t);
    QCOMPARE(module.N_Artikel->value(QStringLiteral("ArtNr")).toLongLong(), artNr);
}

// --- material lines, on both engines ---------------------------------------------------------------

class TstHardwareLines : public lbtest::EngineTest {
    Q_OBJECT
public:
    using EngineTest::EngineTest;

private:
    // Two connections to the same database play two users; a change made through one must be
    // visible through the other.
    QSqlDatabase db, other;
    QVariant value(const char *column, qint64 id) const
    {
        // A column name cannot be bound as a parameter, so it is put into the text, while the id
        // is bound.
        return Db::scalar(db, QStringLiteral("SELECT %1 FROM projekt_hardware WHERE id = ?").arg(QLatin1String(column)), {id});
    }
    qint64 count() const { return Db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM projekt_hardware")).toLongLong(); }

private slots:
    void init()
    {
        LBTEST_ENGINE_FOLDER(tf, m_dialect);
        db = tf->openWork(QStringLiteral("one"));
        other = tf->openWork(QStringLiteral("two"));
    }
    void cleanup()
    {
        // Both handles must be closed and emptied before removeDatabase(), otherwise Qt reports
        // the connections as still in use. The folder with the database goes last.
        db.close();
        other.close();
        db = other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("one"));
        QSqlDatabase::removeDatabase(QStringLiteral("two"));
        delete tf;
        tf = nullptr;
    }

    void addWritesTheLine()
    {
        const qint64 id = AddHardwareLine(db, 30, {QStringLiteral("Kabel NYM 3x1,5"), 0.89, 4711}, QDate(2024, 5, 17));
        QCOMPARE(value("projektid", id).toInt(), 30);
        QCOMPARE(value("Hardware", id).toString(), QStringLiteral("Kabel NYM 3x1,5"));
        QCOMPARE(value("VK", id).toDouble(), 0.89);
        // The caller passes no quantity; a new line starts with 1, and the counting tests below
        // rely on that.
        QCOMPARE(value("Anzahl", id).toInt(), 1);
        QCOMPARE(value("Artnr", id).toInt(), 4711);
        QCOMPARE(DbDate::fromDb(value("datum", id)), WallClock(QDate(2024, 5, 17)));
        // The largest number the column holds still goes in.
        const qint64 top = AddHardwareLine(db, 0, {QStringLiteral("Oben"), 1, 2147483647}, QDate(2024, 5, 17));
        QCOMPARE(value("Artnr", top).toLongLong(), Q_INT64_C(2147483647));
        QCOMPARE(value("projektid", top).toInt(), 0);
    }

    void longNameIsCut()
    {
        // 120 characters starting with an umlaut. That letter takes two bytes in UTF-8, so a cut
        // at 50 bytes would leave only 49 characters.
        const QString name = QStringLiteral("Ä") + QString(119, QLatin1Char('x'));
        const qint64 id = AddHardwareLine(db, 30, {name, 1, 1}, QDate(2024, 5, 17));
        QCOMPARE(value("Hardware", id).toString(), name.left(50));
        // The database counts the length too, so the check does not rest on the value read back
        // alone.
        QCOMPARE(Db::scalar(db, QStringLiteral("SELECT length(Hardware) FROM projekt_hardware WHERE id = ?"), {id}).toInt(), 50);
    }

    void articleNumberBeyond32BitsIsRefused()
    {
        // The last two numbers lie just outside the range on either side: one above 2147483647 and
        // one below -2147483648.
        for (qint64 nr : {Q_INT64_C(3000000000), Q_INT64_C(2147483648), Q_INT64_C(-2147483649)}) {
            QString error;
            try {
                AddHardwareLine(db, 30, {QStringLiteral("Server-Schrank"), 899, nr}, QDate(2024, 5, 17));
            } catch (const DbError &e) {
                error = e.message();
            }
            // If nothing was thrown, the error is empty and this check fails as well. The number
            // in the message tells the user which article was refused.
            QVERIFY2(error.contains(QString::number(nr)), qPrintable(error));
            QCOMPARE(count(), 0);
        }
    }

    void countsByOneInTheDatabase()
    {
        const qint64 id = AddHardwareLine(db, 30, {QStringLiteral("Dose"), 1, 1}, QDate(2024, 5, 17));
        const qint64 twin = AddHardwareLine(db, 30, {QStringLiteral("Dose"), 1, 1}, QDate(2024, 5, 17));
        QVERIFY(CountHardwareLine(db, id, -1));
        QVERIFY(CountHardwareLine(db, id, -1));
        // 1 - 1 - 1 = -1: counting down does not stop at zero and does not delete the line.
        QCOMPARE(value("Anzahl", id).toInt(), -1);
        QCOMPARE(value("Anzahl", twin).toInt(), 1); // an equal line stays as it was
        // Two users counting up the same line: both count.
        QVERIFY(CountHardwareLine(db, twin, +1));
        QVERIFY(CountHardwareLine(other, twin, +1));
        // 1 + 1 + 1 = 3. Had a connection written back a quantity it had read earlier, one of the
        // two steps would be lost and the result would be 2.
        QCOMPARE(value("Anzahl", twin).toInt(), 3);
    }

    void goneLines()
    {
        const qint64 id = AddHardwareLine(db, 30, {QStringLiteral("Dose"), 1, 1}, QDate(2024, 5, 17));
        QVERIFY(HardwareLineExists(db, id));
        // The line disappears through the other connection. Afterwards counting and deleting
        // report false instead of throwing, so the caller can tell that the line is gone.
        QVERIFY(DeleteHardwareLine(other, id));
        QVERIFY(!HardwareLineExists(db, id));
        QVERIFY(!CountHardwareLine(db, id, +1));
        QVERIFY(!DeleteHardwareLine(db, id));
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TstOrvanoDaten module;
    // qExec() returns the number of failed tests. Adding the result of the runs on both engines
    // makes the exit code 0 only if neither part reports a failure.
    const int failed = QTest::qExec(&module, argc, argv);
    return failed + lbtest::runOnBothEngines<TstHardwareLines>(argc, argv);
}

#include "tst_orvanodaten.moc"
