/*
 * Checks the path, text, date, scrambling and shell helpers against fixed inputs and expected
 * results, mostly as data tables with one row per case. The helpers keep their state in globals
 * (program folder, ini name, scramble keys, shell opener), so the set-up slots point these at a
 * temporary folder and a recording opener before the first test runs. What would be opened on the
 * desktop ends up in the recorder's list, which the shell and mail tests then compare. Tests that
 * change a global rely on it being put back, either by the slot itself or by the set-up before the
 * next row.
 */
#include "core/data/Account.h"
#include "core/data/Ptools.h"
#include "core/controls/Shell.h"
#include "support/RecordingOpener.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

using namespace lb;
using lbtest::RecordingOpener;

namespace {
} // namespace

class TstPtools : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Stands in for the desktop and notes each target it is asked to open. Only its address is
    // registered, so it must stay alive while it is installed.
    RecordingOpener m_opener;

    // Replaces the whole ini at the current ProgramIni() path. Without the Text flag the bytes,
    // "\r\n" included, reach the disk as given, and the file is closed on return, so a load right
    // afterwards reads the full content.
    void writeIni(const QByteArray &content)
    {
        QFile f(ProgramIni());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

private slots:
    // The folder and the name have to be set before any slot uses ProgramIni(), which is built
    // from both.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        SetProgramFolder(m_dir.path());
        SetProgramIniName(QStringLiteral("leistungsbogen"));
        setShellOpener(&m_opener);
    }
    // Unhooks the recorder before this object, which owns it, is destroyed.
    void cleanupTestCase() { setShellOpener(nullptr); }
    // Qt Test calls this before each data row, not just once per slot. The shell rows count on an
    // empty list, and the key rows leave their own keys behind.
    void init()
    {
        m_opener.opened.clear();
        SetScrambleKeys(DefaultScrambleKeys());
    }

    void folders()
    {
        // Given without a trailing slash: the setter adds one, and the sql and txt folders follow
        // from it.
        SetProgramFolder(QStringLiteral("/opt/lb"));
        QCOMPARE(ProgramFolder, QStringLiteral("/opt/lb/"));
        QCOMPARE(SqlFolder, QStringLiteral("/opt/lb/sql/"));
        QCOMPARE(TxtFolder, QStringLiteral("/opt/lb/txt/"));
        QCOMPARE(ProgramIni(), QStringLiteral("/opt/lb/leistungsbogen.ini"));

        InitFolders();
        QCOMPARE(ProgramFolder, QCoreApplication::applicationDirPath() + QLatin1Char('/'));
        // With an empty name the ini is called after the running executable, here tst_ptools.
        SetProgramIniName(QString());
        QCOMPARE(ProgramIni(), ProgramFolder + QStringLiteral("tst_ptools.ini"));

        // Back to the values of initTestCase(), which later slots build their paths on. The folder
        // now ends in a slash, which must not be doubled.
        SetProgramIniName(QStringLiteral("leistungsbogen"));
        SetProgramFolder(m_dir.path() + QLatin1Char('/'));
        QCOMPARE(ProgramFolder, m_dir.path() + QLatin1Char('/'));
        QCOMPARE(QString::fromLatin1(ProgramRegistryKey), QStringLiteral("Software\\Pemberlo\\Leistungsbogen"));
    }

    void userIni_data()
    {
        QTest::addColumn<QString>("initials");
        QTest::addColumn<QString>("expected"); // relative to the program folder; "-" = refused
        QTest::newRow("plain") << "AB" << "AB.ini";
        QTest::newRow("umlaut") << QStringLiteral("JÖ") << QStringLiteral("JÖ.ini");
        QTest::newRow("empty") << "" << "-";
        QTest::newRow("parent") << "../x" << "-";
        QTest::newRow("dots") << ".." << "-";
        QTest::newRow("slash") << "a/b" << "-";
        QTest::newRow("absolute") << "/etc/passwd" << "-";
        QTest::newRow("backslash") << "a\\b" << "-";
    }
    // A refused name gives an empty string rather than a path. Separators, absolute paths and ".."
    // are refused, while a letter such as Ö passes.
    void userIni()
    {
        QFETCH(QString, initials);
        QFETCH(QString, expected);
        QCOMPARE(UserIni(initials), expected == QLatin1String("-") ? QString() : ProgramFolder + expected);
    }

    void repairUtf8Umlauts_data()
    {
        QTest::addColumn<QByteArray>("in");
        QTest::addColumn<QByteArray>("out");
        // Each two-byte UTF-8 sequence becomes one Windows-1252 byte, the second byte plus 0x40:
        // C3 A4 gives E4, C3 9F gives DF.
        QTest::newRow("all seven") << QByteArray("\xC3\xA4\xC3\x84\xC3\xB6\xC3\x96\xC3\xBC\xC3\x9C\xC3\x9F")
                                   << QByteArray("\xE4\xC4\xF6\xD6\xFC\xDC\xDF");
        // The literal is split because the hex escape would otherwise take the following "e" as
        // another digit.
        QTest::newRow("in a word") << QByteArray("Stra\xC3\x9F" "e") << QByteArray("Stra\xDF" "e");
        QTest::newRow("lone C3 at end") << QByteArray("ab\xC3") << QByteArray("ab\xC3");
        QTest::newRow("C3 + other byte") << QByteArray("caf\xC3\xA9") << QByteArray("caf\xC3\xA9");
        // The first C3 has no partner and stays; the scan must still find the pair C3 A4 that
        // starts one byte later.
        QTest::newRow("C3 before pair") << QByteArray("\xC3\xC3\xA4") << QByteArray("\xC3\xE4");
        QTest::newRow("1252 bytes stay") << QByteArray("\xE4\x80\xA4") << QByteArray("\xE4\x80\xA4");
        QTest::newRow("quotes") << QByteArray("\"M\xC3\xBCller \"\"GmbH\"\"\"") << QByteArray("M\xFCller GmbH");
        // Quotes are dropped wherever they stand, and one between the two bytes must not keep them
        // from being joined.
        QTest::newRow("quote inside pair") << QByteArray("\xC3\"\xBC") << QByteArray("\xFC");
        QTest::newRow("empty") << QByteArray() << QByteArray();
    }
    void repairUtf8Umlauts()
    {
        QFETCH(QByteArray, in);
        QFETCH(QByteArray, out);
        QCOMPARE(RepairUtf8Umlauts(in), out);
    }

    void twoDigits_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("7") << 7 << "07";
        QTest::newRow("0") << 0 << "00";
        QTest::newRow("12") << 12 << "12";
        QTest::newRow("123") << 123 << "123";
        // Padding goes by length, not by value: "-5" already has two characters, and longer
        // numbers are not cut.
        QTest::newRow("-5") << -5 << "-5";
    }
    void twoDigits()
    {
        QFETCH(int, n);
        QFETCH(QString, text);
        QCOMPARE(TwoDigits(n), text);
    }

    void lineBreaks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("marked");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("one char") << "\r" << "\r";
        QTest::newRow("one break") << "a\r\nb" << "a\b\bb";
        QTest::newRow("two breaks") << "\r\n\r\n" << "\b\b\b\b";
        QTest::newRow("lone CR and LF") << "a\rb\nc\n\r" << "a\rb\nc\n\r";
        QTest::newRow("CR before break") << "\r\r\nx\r" << "\r\b\bx\r";
    }
    // A CR LF pair turns into two markers, so the text keeps its length. A lone CR or LF, or the
    // order LF CR, is no break and stays.
    void lineBreaks()
    {
        QFETCH(QString, text);
        QFETCH(QString, marked);
        QCOMPARE(LineBreaksToMarker(text), marked);
        QCOMPARE(MarkerToLineBreaks(marked), text);
    }

    // Only the way back is checked, as these inputs hold odd runs. Markers are paired from the
    // left and a leftover one stays: five give two breaks and one marker.
    void markers_data()
    {
        QTest::addColumn<QString>("marked");
        QTest::addColumn<QString>("text");
        QTest::newRow("one") << "a\bb" << "a\bb";
        QTest::newRow("three") << "\b\b\b" << "\r\n\b";
        QTest::newRow("four") << "\b\b\b\b" << "\r\n\r\n";
        QTest::newRow("five") << "x\b\b\b\b\by" << "x\r\n\r\n\by";
    }
    void markers()
    {
        QFETCH(QString, marked);
        QFETCH(QString, text);
        QCOMPARE(MarkerToLineBreaks(marked), text);
    }

    void accessDateFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("literal");
        QTest::newRow("german date") << "05.03.2026" << "#03/05/2026#";
        // The text is cut at fixed positions, not at the dots: characters 0-1 are the day, 3-4 the
        // month, and the year starts at 6. "5.3.2026" therefore yields "5.", ".2" and "26".
        QTest::newRow("not padded") << "5.3.2026" << "#.2/5./26#";
        QTest::newRow("short") << "05.03" << "#03/05/#";
        QTest::newRow("empty") << "" << "#//#";
    }
    void accessDateFromText()
    {
        QFETCH(QString, text);
        QFETCH(QString, literal);
        QCOMPARE(AccessDateFromText(text), literal);
    }

    void accessDate()
    {
        // Month comes first, the time of day is dropped and the year is padded to four digits.
        QCOMPARE(AccessDate(QDate(2026, 3, 5)), QStringLiteral("#03/05/2026#"));
        QCOMPARE(AccessDate(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))), QStringLiteral("#12/31/2026#"));
        QCOMPARE(AccessDate(QDate(999, 1, 2)), QStringLiteral("#01/02/0999#"));
    }

    void scramblers()
    {
        const ScrambleKeys def = DefaultScrambleKeys();
        QVERIFY(def.password != def.connection);
        QVERIFY(def.password != 0 && def.connection != 0);

        const QByteArray text("Geheim \xE4\xFC!");
        const QByteArray pw = ScramblePassword(text);
        const QByteArray conn = ScrambleConnectionText(text);
        QCOMPARE(pw.size(), text.size());
        QVERIFY(pw != text);
        QVERIFY(pw != conn);
        // Scrambling XORs each byte with the key, so a second pass with the same key restores the
        // text.
        QCOMPARE(ScramblePassword(pw), text);
        QCOMPARE(ScrambleConnectionText(conn), text);
        QCOMPARE(pw.at(0), char('G' ^ def.password));
        QVERIFY(ScramblePassword(QByteArray()).isEmpty());

        // A byte equal to the key scrambles to 0 and must survive.
        const QByteArray keyByte(1, char(def.password));
        // The result holds a zero byte, so the length must come from the array and not from a
        // terminator.
        QCOMPARE(ScramblePassword(keyByte), QByteArray(1, '\0'));
        QCOMPARE(ScramblePassword(ScramblePassword(keyByte + "x")), keyByte + "x");
    }

    void scrambleKeysFromIni_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("expected"); // -1: the default
        QTest::newRow("decimal") << QByteArray("200") << 200;
        QTest::newRow("hex") << QByteArray("0x21") << 0x21;
        QTest::newRow("hex upper") << QByteArray(" 0XfF ") << 255;
        QTest::newRow("one") << QByteArray("1") << 1;
        // Valid keys run from 1 to 255. XOR with 0 would leave the text unchanged, so 0 falls back
        // to the default like any unreadable value.
        QTest::newRow("zero") << QByteArray("0") << -1;
        QTest::newRow("too big") << QByteArray("256") << -1;
        QTest::newRow("negative") << QByteArray("-3") << -1;
        QTest::newRow("garbage") << QByteArray("abc") << -1;
        QTest::newRow("hex garbage") << QByteArray("0xZZ") << -1;
        QTest::newRow("empty") << QByteArray("") << -1;
    }
    void scrambleKeysFromIni()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
        SetScrambleKeys({7, 8}); // loading starts from the defaults, not from what was set before
        // The 99 under another section must not be picked up. The second key is valid in every
        // row, which shows that a bad password value does not spoil it.
        writeIni("[Allgemein]\r\nPasswort=99\r\n[schluessel]\r\npasswort=" + value + "\r\nVerbindung=0x3d\r\n");
        LoadScrambleKeys(ProgramIni());
        const ScrambleKeys keys = CurrentScrambleKeys();
        QCOMPARE(int(keys.password), expected < 0 ? int(DefaultScrambleKeys().password) : expected);
        QCOMPARE(int(keys.connection), 0x3D);
        QCOMPARE(ScrambleConnectionText("A"), QByteArray(1, char('A' ^ 0x3D)));
    }

    void scrambleKeysMissingIni()
    {
        SetScrambleKeys({7, 8});
        LoadScrambleKeys(m_dir.filePath(QStringLiteral("nicht-da.ini")));
        const ScrambleKeys keys = CurrentScrambleKeys();
        QCOMPARE(keys.password, DefaultScrambleKeys().password);
        QCOMPARE(keys.connection, DefaultScrambleKeys().connection);
    }

    void shellOpen_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("allowed");
        const QString dir = m_dir.path();
        // The "#" in the name would begin a fragment if the path were parsed as a URL, and the
        // space needs encoding there.
        QFile file(dir + QStringLiteral("/bericht 1#.pdf"));
        file.open(QIODevice::WriteOnly);
        QFile launcher(dir + QStringLiteral("/start.desktop"));
        // The launcher really exists, so its row is refused for its type and not for a missing
        // file.
        launcher.open(QIODevice::WriteOnly);
        QTest::newRow("existing file") << file.fileName() << true;
        QTest::newRow("existing folder") << dir << true;
        QTest::newRow("file url") << QUrl::fromLocalFile(file.fileName()).toString() << true;
        QTest::newRow("http") << "http://example.com/a?b=c" << true;
        QTest::newRow("https upper") << "HTTPS://EXAMPLE.COM" << true;
        QTest::newRow("www") << "www.firma.de" << true;
        QTest::newRow("mailto") << "mailto:info@firma.de" << true;
        QTest::newRow("missing file") << dir + QStringLiteral("/fehlt.pdf") << false;
        QTest::newRow("missing file url") << QUrl::fromLocalFile(dir + QStringLiteral("/fehlt.pdf")).toString() << false;
        QTest::newRow("remote file url") << "file://server/share/x.pdf" << false;
        QTest::newRow("launcher") << launcher.fileName() << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("smb") << "smb://server/share" << false;
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
        QTest::newRow("http without host") << "http:" << false;
        QTest::newRow("empty mailto") << "mailto:" << false;
        QTest::newRow("command line") << "rm -rf " + dir << false;
        QTest::newRow("blank") << "   " << false;
    }
    void shellOpen()
    {
        QFETCH(QString, target);
        QFETCH(bool, allowed);
        // Besides hiding the warning, this makes the row fail if the warning does not come.
        if (!allowed)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^ShellOpen: refused")));
        QCOMPARE(ShellOpenChecked(target), allowed);
        QCOMPARE(m_opener.opened, allowed ? QStringList{target} : QStringList{});
        QCOMPARE(ShellTargetUrl(target).isValid(), allowed);
    }

    void shellOpenEmptyDoesNothing()
    {
        PdfFolder.clear();
        ShellOpen(PdfFolder); // no "refused" warning either: nothing happens at all
        QVERIFY(m_opener.opened.isEmpty());
        // A real folder does reach the recorder, so the empty list above is not down to a missing
        // opener.
        ShellOpen(m_dir.path());
        QCOMPARE(m_opener.opened, QStringList{m_dir.path()});
    }

    void shellTargetUrlOfPath()
    {
        const QString path = m_dir.path() + QStringLiteral("/bericht 1#.pdf");
        // Opening for writing creates the file, and the temporary closes it at the end of the
        // statement.
        QFile(path).open(QIODevice::WriteOnly);
        QCOMPARE(ShellTargetUrl(path), QUrl::fromLocalFile(path));
        QCOMPARE(ShellTargetUrl(QStringLiteral("www.firma.de")), QUrl(QStringLiteral("http://www.firma.de")));
    }

    void openMailTo()
    {
        OpenMailTo(QString());
        QVERIFY(m_opener.opened.isEmpty());
        OpenMailTo(QStringLiteral(" info@firma.de "));
        QCOMPARE(m_opener.opened, QStringList{QStringLiteral("mailto:info@firma.de")});

        m_opener.opened.clear();
        OpenMailTo(QStringLiteral("a@b.de?bcc=evil@x.de&subject=Hallo"));
        QCOMPARE(m_opener.opened.size(), 1);
        const QUrl url(m_opener.opened.first());
        QCOMPARE(url.scheme(), QStringLiteral("mailto"));
        // The "?" has to be encoded as part of the address. Left as it is, it would start a query,
        // and bcc and subject would become mail headers.
        QVERIFY(!url.hasQuery());
        QCOMPARE(url.path(QUrl::FullyDecoded), QStringLiteral("a@b.de?bcc=evil@x.de&subject=Hallo"));
    }

    void accountName()
    {
        const passwd *pw = getpwuid(geteuid());
        QVERIFY(pw);
        const QByteArray saved = qgetenv("USER");
        // The name must come from the effective user id, so a changed USER may not show in the
        // result.
        qputenv("USER", "gefaelscht");
        const QString name = WindowsUserName();
        // Restored before the comparison, because a failing QCOMPARE leaves the slot at once.
        qputenv("USER", saved);
        QCOMPARE(name, QString::fromLocal8Bit(pw->pw_name));
    }
};

// Runs with a QCoreApplication and needs no display; folders() asks that object for the
// executable's folder.
QTEST_GUILESS_MAIN(TstPtools)
#include "tst_ptools.moc"
