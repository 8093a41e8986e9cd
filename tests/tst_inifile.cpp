/*
 * Checks reading and writing of ini files down to the single byte. Most cases put exact bytes into
 * a temporary folder, build an IniFile on them, read or change keys, save, and compare the file or
 * read it through a second object. The file has to be in place before the IniFile is built,
 * because the object reports the outcome of loading right after construction. What could not be
 * loaded properly must not be saved over, and a failed save must leave the old file as it was. One
 * case goes through TData::ReadOptions instead, to see which problems reach the user.
 */
#include "core/data/Codec.h"
#include "core/data/Data.h"
#include "core/data/IniFile.h"
#include "core/data/Prompter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace lb;

namespace {

// Opening for writing only empties an existing file first, so nothing of an earlier data row is
// left behind. A short write counts as failure.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A missing or unreadable file gives an empty array, which fails a comparison with expected
// content instead of passing unnoticed.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// All cases share one folder that lasts as long as the test object, so each uses its own file
// name, and a case that needs a new file removes the old one first.
class TstIniFile : public QObject {
    Q_OBJECT
private slots:
    void numbers_data();
    void numbers();
    void writeSaveReload();
    void windowsProfileRules_data();
    void windowsProfileRules();
    void oversizedFileIsRefused_data();
    void oversizedFileIsRefused();
    void win1252Writable_data();
    void win1252Writable();
    void programIniProblemsReachUser_data();
    void programIniProblemsReachUser();
    void keepsUnknownLinesAndComments();
    void encodingKeptOnWrite_data();
    void encodingKeptOnWrite();
    void missingFile();
    void unreadableFileIsNeverOverwritten_data();
    void unreadableFileIsNeverOverwritten();
    void failedSaveKeepsOldFile();

private:
    QTemporaryDir m_dir;
};

// The defaults are picked to show: -99 appears in no row as a stored value, so it means that the
// text was not taken as a number. For the boolean only the zero rows give false, since another
// number and the default both give true.
void TstIniFile::numbers_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("integer"); // default -99
    QTest::addColumn<bool>("boolean"); // default true

    QTest::newRow("decimal") << QByteArray("42") << 42 << true;
    QTest::newRow("negative") << QByteArray("-7") << -7 << true;
    QTest::newRow("plus") << QByteArray("+3") << 3 << true;
    QTest::newRow("zero") << QByteArray("0") << 0 << false;
    QTest::newRow("dollar hex") << QByteArray("$1F") << 31 << true;
    // The prefix and the digits may be in either letter case: fF is 15 * 16 + 15 = 255.
    QTest::newRow("0x hex") << QByteArray("0XfF") << 255 << true;
    QTest::newRow("hex zero") << QByteArray("$0") << 0 << false;
    // Hex values may use all 32 bits and are taken as a signed integer, so $FFFFFFFF is -1 and not
    // an overflow. $100000000 below needs a 33rd bit and gives the default.
    QTest::newRow("hex all bits") << QByteArray("$FFFFFFFF") << -1 << true;
    QTest::newRow("negative hex") << QByteArray("-$10") << -16 << true;
    // The minimum is written as -2147483647 - 1 because 2147483648 alone does not fit into an int.
    QTest::newRow("negative hex minimum") << QByteArray("-$80000000") << int(-2147483647 - 1) << true;
    QTest::newRow("leading zeros") << QByteArray("000000000042") << 42 << true;
    QTest::newRow("int max") << QByteArray("2147483647") << 2147483647 << true;
    QTest::newRow("int min") << QByteArray("-2147483648") << int(-2147483647 - 1) << true;
    // One above the largest int: the value is neither wrapped nor clamped, the default is
    // returned.
    QTest::newRow("overflow") << QByteArray("2147483648") << -99 << true;
    QTest::newRow("hex overflow") << QByteArray("$100000000") << -99 << true;
    QTest::newRow("empty") << QByteArray("") << -99 << true;
    QTest::newRow("text") << QByteArray("abc") << -99 << true;
    // Booleans are read as numbers. The word "false" is none, so the default true is returned.
    QTest::newRow("false text") << QByteArray("false") << -99 << true;
    QTest::newRow("trailing junk") << QByteArray("12abc") << -99 << true;
    QTest::newRow("inner blank") << QByteArray("1 2") << -99 << true;
    QTest::newRow("bare prefix") << QByteArray("0x") << -99 << true;
    // Without $ or 0x the text is read as decimal and 1F is refused. Two prefixes in a row, as in
    // the next row, do not count as a number either.
    QTest::newRow("hex digits without prefix") << QByteArray("1F") << -99 << true;
    QTest::newRow("double prefix") << QByteArray("$0x10") << -99 << true;
    // The outer quotes are dropped before the number is read.
    QTest::newRow("quoted") << QByteArray("\"42\"") << 42 << true;
}

void TstIniFile::numbers()
{
    QFETCH(QByteArray, value);
    QFETCH(int, integer);
    QFETCH(bool, boolean);
    const QString path = m_dir.filePath("numbers.ini");
    // Written as [N] and wert but read as "n" and "Wert", so every row also covers that letter
    // case does not matter for section and key.
    QVERIFY(writeBytes(path, "[N]\nwert=" + value + "\n"));
    const IniFile ini(path);
    QCOMPARE(ini.ReadInteger("n", "Wert", -99), integer);
    QCOMPARE(ini.ReadBool("n", "Wert", true), boolean);
    QCOMPARE(ini.ReadInteger("n", "fehlt", -99), -99);
    QCOMPARE(ini.ReadBool("n", "fehlt", true), true);
}

void TstIniFile::writeSaveReload()
{
    const QString path = m_dir.filePath("write.ini");
    // The line ends, section order and encoding checked below are those of a new file, so a
    // leftover one must go.
    QFile::remove(path);
    {
        IniFile ini(path);
        ini.WriteString("Pfade", "Datenbank", "C:\\Daten\\lb.mdb");
        ini.WriteString("PFADE", "datenbank", "D:\\Neu\\lb.mdb"); // the same key
        ini.WriteString("Text", "Gruss", QString::fromUtf8("Grüße € ÄÖÜ"));
        // Omega has no place in Windows-1252, the encoding of a new file, and is stored as a
        // question mark.
        ini.WriteString("Text", "Griechisch", QString::fromUtf8("Ω"));
        // A value with line breaks could bring its own section and key into the file. Each break
        // becomes a blank, so the value stays on one line and no section [Fremd] appears below.
        ini.WriteString("Text", "Zeilen", "x\n[Fremd]\ny=1");
        ini.WriteInteger("Zahlen", "Anzahl", -12);
        ini.WriteBool("Zahlen", "An", true);
        // WriteRaw takes the byte as it is: 0xE4 is read back as ä from a Windows-1252 file.
        ini.WriteRaw("Zahlen", "Roh", "\xE4");
        ini.WriteString("Zahlen", "Weg", "x");
        ini.DeleteKey("zahlen", "WEG");
        QVERIFY2(ini.Save(), qPrintable(ini.error()));
        QVERIFY(ini.error().isEmpty());
    }
    const QByteArray bytes = readBytes(path);
    QVERIFY(!bytes.contains('\r'));
    const QList<QByteArray> lines = bytes.split('\n');
    QVERIFY(lines.contains("Datenbank=D:\\Neu\\lb.mdb"));
    // The literal is split before the e because a hex escape takes every hex digit that follows:
    // \xDFe would be a single escape.
    QVERIFY(lines.contains("Gruss=Gr\xFC\xDF" "e \x80 \xC4\xD6\xDC"));
    QVERIFY(lines.contains("Griechisch=?"));
    QVERIFY(lines.contains("Anzahl=-12"));
    QVERIFY(lines.contains("An=1"));

    const IniFile ini(path);
    QCOMPARE(ini.Sections(), QStringList({"Pfade", "Text", "Zahlen"}));
    QCOMPARE(ini.Keys("pfade"), QStringList{"Datenbank"});
    QCOMPARE(ini.ReadString("Pfade", "Datenbank"), "D:\\Neu\\lb.mdb");
    QCOMPARE(ini.ReadString("Text", "Gruss"), QString::fromUtf8("Grüße € ÄÖÜ"));
    QCOMPARE(ini.ReadString("Text", "Zeilen"), "x [Fremd] y=1"); // no line of its own
    QCOMPARE(ini.ReadInteger("Zahlen", "Anzahl", 0), -12);
    // The default is the opposite of the stored value, so a key that was not found would be
    // noticed.
    QCOMPARE(ini.ReadBool("Zahlen", "An", false), true);
    QCOMPARE(ini.ReadString("Zahlen", "Roh"), QString::fromUtf8("ä"));
    QCOMPARE(ini.Keys("Zahlen"), QStringList({"Anzahl", "An", "Roh"}));
}

// What Windows' profile functions do: a read drops one pair of outer quotes; a write changes the one line
// the key is read from, or adds the key after the last key of the section's first block, or adds the
// section at the end. Every other byte stays.
void TstIniFile::windowsProfileRules_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("call"); // read, write or delete
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // written
    QTest::addColumn<QByteArray>("expected"); // read: the value (UTF-8, "(def)" for none); else the file

    QTest::newRow("letter case") << QByteArray("[Daten]\nPfad=x\n") << "read" << "DATEN" << "pfad" << ""
        << QByteArray("x");
    // Letter case is ignored beyond ASCII too: Ö matches ö, while ß stays the same in both
    // spellings.
    QTest::newRow("umlaut case") << QByteArray("[Gr\xF6\xDF" "e]\nBreite=5\n") << "read" << QString::fromUtf8("GRÖßE")
        << "breite" << "" << QByteArray("5");
    QTest::newRow("backslash path") << QByteArray("[Db]\nDatei=C:\\Daten\\lb.mdb\n") << "read" << "Db" << "Datei" << ""
        << QByteArray("C:\\Daten\\lb.mdb");
    QTest::newRow("windows-1252 bytes") << QByteArray("[T]\nText=\x80 \xE4\xF6\xFC\xDF\xC4\xD6\xDC\n") << "read" << "T"
        << "Text" << "" << QByteArray("€ äöüßÄÖÜ");
    QTest::newRow("blanks around") << QByteArray("[ T ]\n  Key  =  Wert  \n") << "read" << "T" << "key" << ""
        << QByteArray("Wert");
    QTest::newRow("crlf") << QByteArray("[T]\r\nk=v\r\n") << "read" << "T" << "k" << ""
        << QByteArray("v");
    // A key that is there without a value gives an empty text; the default is only for a missing
    // key.
    QTest::newRow("empty value is no default") << QByteArray("[T]\nk=\n") << "read" << "T" << "k" << ""
        << QByteArray("");
    QTest::newRow("missing key") << QByteArray("[T]\nk=v\n") << "read" << "T" << "x" << ""
        << QByteArray("(def)");
    QTest::newRow("after line without =") << QByteArray("[T]\nkein Eintrag\nk=v\n") << "read" << "T" << "k" << ""
        << QByteArray("v");
    // A header without its closing bracket starts no section, so k still belongs to [T].
    QTest::newRow("after unclosed section") << QByteArray("[T]\n[Kaputt\nk=v\n") << "read" << "T" << "k" << ""
        << QByteArray("v");
    QTest::newRow("first of equal keys") << QByteArray("[T]\nk=1\nK=2\n") << "read" << "T" << "k" << ""
        << QByteArray("1");
    // Blocks with the same name form one section for reading, even with another section between
    // them and in another letter case.
    QTest::newRow("duplicate section") << QByteArray("[T]\na=1\n[U]\n[t]\nk=v\n") << "read" << "T" << "k" << ""
        << QByteArray("v");

    // Three blocks of one section, the last one empty. The first and second hold different keys
    // and comments, so it shows which block a write goes to.
    const QByteArray repeated("[db]\nmain=a.db\n; keep me 1\n[DB]\nother=1\n; keep me 2\n[db]\n");
    QTest::newRow("comments and repeated headers stay") << repeated << "write" << "db" << "main" << "b.db"
        << QByteArray("[db]\nmain=b.db\n; keep me 1\n[DB]\nother=1\n; keep me 2\n[db]\n");
    // The new key goes right after main=a.db, before the comment, and not to the end of the block
    // or into a later one.
    QTest::newRow("new key after the first block's last key") << repeated << "write" << "db" << "neu" << "x"
        << QByteArray("[db]\nmain=a.db\nneu=x\n; keep me 1\n[DB]\nother=1\n; keep me 2\n[db]\n");
    QTest::newRow("key of a repeated block is read") << repeated << "read" << "db" << "other" << "" << QByteArray("1");
    QTest::newRow("key of a repeated block is written there") << repeated << "write" << "DB" << "OTHER" << "2"
        << QByteArray("[db]\nmain=a.db\n; keep me 1\n[DB]\nother=2\n; keep me 2\n[db]\n");

    const QByteArray aba("[A]\n[B]\n[A]\nx=9\n");
    // [B] has no key yet, so y goes directly below its header. Put at the end of the file it would
    // have landed in the second [A].
    QTest::newRow("other section: x stays in the repeated [A]") << aba << "write" << "B" << "y" << "1"
                                                                << QByteArray("[A]\n[B]\ny=1\n[A]\nx=9\n");
    QTest::newRow("x is read from the repeated [A]") << aba << "read" << "a" << "X" << "" << QByteArray("9");
    QTest::newRow("x is written in the repeated [A]") << aba << "write" << "A" << "x" << "10"
                                                      << QByteArray("[A]\n[B]\n[A]\nx=10\n");
    // The first block counts even when it is empty: z goes below the first header and not next to
    // x in the later block.
    QTest::newRow("new key in the first [A]") << aba << "write" << "A" << "z" << "1"
                                              << QByteArray("[A]\nz=1\n[B]\n[A]\nx=9\n");
    // A new section is set off by a blank line.
    QTest::newRow("new section at the end") << aba << "write" << "C" << "k" << "v"
                                            << QByteArray("[A]\n[B]\n[A]\nx=9\n\n[C]\nk=v\n");

    QTest::newRow("line ends and a missing last one stay") << QByteArray("[A]\r\nk=1") << "write" << "A" << "k"
                                                           << "2" << QByteArray("[A]\r\nk=2");
    // The last line has to get its line end first, or the new key would be glued to the value:
    // k=1j=2. Both the added end and the new line use the file's own CR LF.
    QTest::newRow("added after a last line without line end") << QByteArray("[A]\r\nk=1") << "write" << "A" << "j"
                                                              << "2" << QByteArray("[A]\r\nk=1\r\nj=2\r\n");
    // The key keeps the spelling Kx although it is written as KX. The blanks before the value
    // stay, the one after the old value goes.
    QTest::newRow("spelling and blanks before the value stay") << QByteArray("[A]\n  Kx = 1 \n") << "write" << "a"
                                                               << "KX" << "2" << QByteArray("[A]\n  Kx = 2\n");
    // Reading takes the first of equal keys, so the write has to change that one; a change to the
    // second would never be read.
    QTest::newRow("first of equal keys is written") << QByteArray("[A]\nk=1\nk=2\n") << "write" << "A" << "k" << "3"
                                                    << QByteArray("[A]\nk=3\nk=2\n");
    QTest::newRow("unknown lines stay") << QByteArray("[A]\nkaputt\n[Kaputt\nk=1\n#c\n") << "write" << "A" << "k"
                                        << "2" << QByteArray("[A]\nkaputt\n[Kaputt\nk=2\n#c\n");
    // The empty section name stands for the lines before the first header, and a new key there
    // must stay above [A].
    QTest::newRow("key without section") << QByteArray("; Kopf\nv=1\n[A]\nk=1\n") << "write" << "" << "w" << "2"
                                         << QByteArray("; Kopf\nv=1\nw=2\n[A]\nk=1\n");
    // Both spellings of the key go. If only the first line were deleted, the next read would bring
    // up the 2 of the second. The k in [B] stays.
    QTest::newRow("delete takes every line of the key") << QByteArray("[A]\nk=1\n; c\nK=2\n[B]\nk=3\n") << "delete"
                                                        << "A" << "k" << "" << QByteArray("[A]\n; c\n[B]\nk=3\n");

    QTest::newRow("double quotes") << QByteArray("[Dateinamen]\nText=\"Kopf.rtf\"\n") << "read" << "Dateinamen"
                                   << "Text" << "" << QByteArray("Kopf.rtf");
    QTest::newRow("single quotes") << QByteArray("[A]\nk='a'\n") << "read" << "A" << "k" << "" << QByteArray("a");
    QTest::newRow("blanks outside quotes") << QByteArray("[A]\nk=  \"a b\"  \n") << "read" << "A" << "k" << ""
                                           << QByteArray("a b");
    QTest::newRow("blanks inside quotes") << QByteArray("[A]\nk=\" a \"\n") << "read" << "A" << "k" << ""
                                          << QByteArray(" a ");
    QTest::newRow("empty quotes") << QByteArray("[A]\nk=\"\"\n") << "read" << "A" << "k" << "" << QByteArray("");
    // Only the outermost pair is dropped, so a quote inside the value is kept: "a"b" becomes a"b.
    QTest::newRow("one pair only") << QByteArray("[A]\nk=\"a\"b\"\n") << "read" << "A" << "k" << ""
                                   << QByteArray("a\"b");
    // A single quote character is first and last at once, but not a pair, and stays.
    QTest::newRow("lone quote") << QByteArray("[A]\nk=\"\n") << "read" << "A" << "k" << "" << QByteArray("\"");
    QTest::newRow("unclosed quote") << QByteArray("[A]\nk='a\n") << "read" << "A" << "k" << "" << QByteArray("'a");
    QTest::newRow("mismatched quotes") << QByteArray("[A]\nk=\"a'\n") << "read" << "A" << "k" << ""
                                       << QByteArray("\"a'");
    // Reading drops one pair of quotes, so a value that has its own is written with an extra pair
    // around it. Without that, "x" would come back as x.
    QTest::newRow("quoted value written reads back") << QByteArray("[A]\n") << "write" << "A" << "k" << "\"x\""
                                                     << QByteArray("[A]\nk=\"\"x\"\"\n");
    // Single quotes are dropped on reading as well, so this value needs the extra pair too.
    QTest::newRow("single-quoted value written reads back") << QByteArray("[A]\n") << "write" << "A" << "k" << "'x'"
                                                            << QByteArray("[A]\nk=\"'x'\"\n");
}

void TstIniFile::windowsProfileRules()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, call);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);
    const QString path = m_dir.filePath("rules.ini");
    QVERIFY(writeBytes(path, file));
    IniFile ini(path);
    QVERIFY(ini.exists());
    QVERIFY(!ini.loadFailed());
    QVERIFY(ini.error().isEmpty());
    if (call == "read") {
        // The default "(def)" tells a missing key from one with an empty value.
        QCOMPARE(ini.ReadString(section, key, "(def)"), QString::fromUtf8(expected));
        return;
    }
    if (call == "write")
        ini.WriteString(section, key, value);
    else
        ini.DeleteKey(section, key);
    QVERIFY2(ini.Save(), qPrintable(ini.error()));
    QCOMPARE(readBytes(path), expected);
    // A second object reads the saved file, so the check does not depend on what the first one
    // holds in memory. After a delete the key must be gone for the reader too.
    const IniFile reread(path);
    QCOMPARE(reread.ReadString(section, key, "(def)"), call == "write" ? value : QString("(def)"));
}

void TstIniFile::oversizedFileIsRefused_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("read");
    // The limit itself still passes: 1048576 bytes are read, 1048577 are refused.
    QTest::newRow("1 MB") << qint64(1024 * 1024) << true;
    QTest::newRow("1 MB and one byte") << qint64(1024 * 1024 + 1) << false;
    QTest::newRow("50 MB") << qint64(50) * 1024 * 1024 << false;
}

void TstIniFile::oversizedFileIsRefused()
{
    QFETCH(qint64, size);
    QFETCH(bool, read);
    const QString path = m_dir.filePath("big.ini");
    // The key stands at the very start and the filling is one long comment line. Reading only the
    // beginning of a refused file would therefore give v instead of the default.
    QByteArray content("[A]\nk=v\n;");
    // The start takes 9 bytes, so at 1 MB 1048567 times x are added. At most 2 MB are really
    // written; resize below brings the file to its full size.
    content += QByteArray(qMin<qint64>(size, 2 * 1024 * 1024) - content.size(), 'x');
    QVERIFY(writeBytes(path, content));
    QVERIFY(QFile::resize(path, size)); // the 50 MB one is sparse
    QElapsedTimer timer;
    timer.start();
    IniFile ini(path);
    // Refusing must not depend on going through the whole content, so even the 50 MB file has to
    // be done within a second.
    QVERIFY(timer.elapsed() < 1000);
    QCOMPARE(ini.loadFailed(), !read);
    QCOMPARE(ini.ReadString("A", "k", "(def)"), read ? "v" : "(def)");
    if (read)
        return;
    QVERIFY2(ini.error().contains("über 1 MB"), qPrintable(ini.error()));
    // Saving after a refused load would replace the big file by the one key just set, so Save has
    // to fail and the size must stay.
    ini.WriteString("A", "k", "neu");
    QVERIFY(!ini.Save());
    QCOMPARE(QFileInfo(path).size(), size);
    QFile::remove(path);
}

// The check for paths and names before they go into an ini file: true exactly when the ini keeps the text.
void TstIniFile::win1252Writable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fits");
    QTest::newRow("path") << "/home/otto/Leistungsbogen/daten/lb.db" << true;
    QTest::newRow("umlauts, euro and typographic quotes") << QString::fromUtf8("Müller „€“ ß Œ") << true;
    // Windows-1252 assigns no character to 0x81, but the byte is written and read back unchanged,
    // so the text counts as fitting.
    QTest::newRow("bytes without character survive") << QString(QChar(0x81)) << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("polish") << QString::fromUtf8("/srv/Łódź/lb.db") << false;
    QTest::newRow("cyrillic") << QString::fromUtf8("кир") << false;
    QTest::newRow("outside the basic plane") << QString::fromUtf8("a\U0001F600") << false;
}

void TstIniFile::win1252Writable()
{
    QFETCH(QString, text);
    QFETCH(bool, fits);
    QCOMPARE(FitsWin1252(text), fits);
    const QString path = m_dir.filePath("codec.ini");
    // Each row starts with a new file, which is written as Windows-1252; an existing file could
    // bring its own encoding along.
    QFile::remove(path);
    {
        IniFile ini(path);
        ini.WriteString("db", "main", text);
        QVERIFY(ini.Save());
    }
    // The round trip decides independently of the check: a character that does not fit comes back
    // as a question mark, so the texts are equal exactly when FitsWin1252 said so.
    QCOMPARE(IniFile(path).ReadString("db", "main") == text, fits);
}

// Where the program reads its ini at start-up, what is wrong with the file reaches the user once.
void TstIniFile::programIniProblemsReachUser_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("shown"); // parts of the one message; empty: no message
    QTest::addColumn<QString>("dbPath");

    QTest::newRow("quoted path") << QByteArray("[db]\r\nmain=\"/daten/lb.db\"\r\n") << QStringList{} << "/daten/lb.db";
    QTest::newRow("unreadable line") << QByteArray("[db]\nmain=/x.db\nkaputt\n")
                                     << QStringList{"Zeile 3 ", ": kaputt"} << "/x.db";
    QByteArray many("[db]\nmain=/x.db\n");
    for (int i = 0; i < 25; ++i)
        many += "kaputt\n";
    QTest::newRow("many unreadable lines") << many << QStringList{"Zeile 12 ", "… und 15 weitere."} << "/x.db";
    // As a Linux editor saves it: UTF-8 without byte-order mark.
    QTest::newRow("utf-8 from a Linux editor")
        << readBytes(QStringLiteral(LB_SOURCE_DIR_DEFAULT "/tests/files/hostile-rtf/programm-utf8.ini")) << QStringList{}
        << QString::fromUtf8("/home/müller/Leistungsbogen/lb.db");
    QTest::newRow("over 1 MB") << QByteArray("[db]\nmain=/x.db\n;") + QByteArray(1024 * 1024, 'x')
                               << QStringList{"kann nicht gelesen werden", "über 1 MB"} << "*";
}

void TstIniFile::programIniProblemsReachUser()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, shown);
    QFETCH(QString, dbPath);
    const QString path = m_dir.filePath("leistungsbogen.ini");
    QVERIFY(writeBytes(path, file));
    // The prompter has to exist before ReadOptions runs, as it collects the messages that the
    // reading brings up.
    ScriptedPrompter prompter;
    TData data;
    data.ReadOptions(path);
    QCOMPARE(data.DBPath, dbPath);
    // Several problems share one message, so two bad lines or 25 give one entry, and a clean file
    // gives none.
    QCOMPARE(prompter.shown.size(), shown.isEmpty() ? 0 : 1);
    for (const QString &part : shown) {
        QCOMPARE(prompter.shown.first().kind, MsgKind::Warning);
        QVERIFY2(prompter.shown.first().text.contains(part), qPrintable(prompter.shown.first().text));
    }
}

void TstIniFile::keepsUnknownLinesAndComments()
{
    const QList<QByteArray> original = {
        "; Programmeinstellungen",
        "Version=3",
        "",
        "[Datenbank]",
        "; Pfad der Datenbank",
        "Pfad=C:\\Alt\\lb.mdb",
        "Unbekannt=bleibt",
        "PFAD=doppelt, wird nicht gelesen",
        "kaputte Zeile ohne Gleichheitszeichen",
        "   ; eingerückt  ",
        "[Kaputt",
        "Wert=1",
        "",
        "[Fremd]",
        "X=y",
        "; Schlusskommentar",
    };
    auto join = [](const QList<QByteArray> &lines) {
        QByteArray b;
        for (const QByteArray &line : lines)
            b += line + "\r\n";
        return b;
    };
    const QString path = m_dir.filePath("keep.ini");
    QVERIFY(writeBytes(path, join(original)));
    {
        IniFile ini(path);
        QVERIFY(!ini.loadFailed());
        QVERIFY(ini.error().isEmpty());
        // Only the line without an equals sign and the unclosed header are reported. Blank lines
        // and comments, the indented one too, are normal content.
        QCOMPARE(ini.warnings().size(), 2);
        QVERIFY(ini.warnings().at(0).startsWith("Zeile 9 "));
        QVERIFY(ini.warnings().at(0).endsWith(": kaputte Zeile ohne Gleichheitszeichen"));
        QVERIFY(ini.warnings().at(1).startsWith("Zeile 11 "));
        QCOMPARE(ini.ReadString("Datenbank", "Pfad"), "C:\\Alt\\lb.mdb");
        QCOMPARE(ini.Sections(), QStringList({"Datenbank", "Fremd"}));
        // The key after "[Kaputt" still belongs to [Datenbank], because the broken header starts
        // no section.
        QCOMPARE(ini.ReadString("Datenbank", "Wert"), "1");
        QCOMPARE(ini.ReadString("", "Version"), "3");
        ini.WriteString("datenbank", "PFAD", "C:\\Neu\\lb.mdb");
        ini.WriteString("Neu", "K", "v");
        QVERIFY(ini.Save());
    }
    QList<QByteArray> expected = original;
    // Only the first of the two path lines changes, in its own spelling; the duplicate PFAD line
    // stays, as it is never read.
    expected[5] = "Pfad=C:\\Neu\\lb.mdb";
    expected << "" << "[Neu]" << "K=v";
    const QByteArray saved = readBytes(path);
    QCOMPARE(saved, join(expected));

    // A second round changes nothing: nothing of our own creeps into the file.
    {
        IniFile ini(path);
        QVERIFY(ini.Save());
    }
    QCOMPARE(readBytes(path), saved);
}

// A file is read in its encoding, and a changed line is written in it: a UTF-8 file from a Linux editor
// stays UTF-8 (without a mark when it had none), a Windows file stays Windows-1252.
void TstIniFile::encodingKeptOnWrite_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("read");   // [A] k
    QTest::addColumn<QByteArray>("saved"); // after [A] k := "Köln/Łódź", [A] n := "ö"
    // The mark is kept, and in UTF-8 the Polish letters survive. The literals are split before d
    // because a hex escape would take it as a further digit.
    QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBF[A]\nk=\xC3\xA4\n") << QString::fromUtf8("ä")
                                     << QByteArray("\xEF\xBB\xBF[A]\nk=K\xC3\xB6ln/\xC5\x81\xC3\xB3" "d\xC5\xBA\nn=\xC3\xB6\n");
    QTest::newRow("utf-8 without mark") << QByteArray("; f\xC3\xBCr Linux\n[A]\nk=/home/m\xC3\xBCller\n")
                                        << QString::fromUtf8("/home/müller")
                                        << QByteArray("; f\xC3\xBCr Linux\n[A]\nk=K\xC3\xB6ln/\xC5\x81\xC3\xB3" "d\xC5\xBA\nn=\xC3\xB6\n");
    // The byte FC followed by an ASCII letter is not valid UTF-8, which gives the file away as
    // Windows-1252. Of the Polish name only ó fits there; Ł and ź become question marks.
    QTest::newRow("windows-1252") << QByteArray("; f\xFCr Windows\r\n[A]\r\nk=/home/m\xFCller\r\n")
                                  << QString::fromUtf8("/home/müller")
                                  << QByteArray("; f\xFCr Windows\r\n[A]\r\nk=K\xF6ln/?\xF3" "d?\r\nn=\xF6\r\n");
    // Only ASCII: nothing tells UTF-8, so new text goes in as Windows-1252 as ever.
    QTest::newRow("ascii") << QByteArray("[A]\nk=x\n") << "x" << QByteArray("[A]\nk=K\xF6ln/?\xF3" "d?\nn=\xF6\n");
}

void TstIniFile::encodingKeptOnWrite()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, read);
    QFETCH(QByteArray, saved);
    const QString path = m_dir.filePath("encoding.ini");
    QVERIFY(writeBytes(path, file));
    IniFile ini(path);
    QCOMPARE(ini.ReadString("a", "K"), read);
    // The changed line and the added one have to come out in the same encoding as the lines left
    // alone, or the file would hold two encodings at once.
    ini.WriteString("A", "k", QString::fromUtf8("Köln/Łódź"));
    ini.WriteString("A", "n", QString::fromUtf8("ö"));
    QVERIFY(ini.Save());
    QCOMPARE(readBytes(path), saved);
}

void TstIniFile::missingFile()
{
    const QString path = m_dir.filePath("neu/missing.ini");
    // Only the folder is created, so the path is valid and just the file is missing.
    QDir().mkpath(m_dir.filePath("neu"));
    IniFile ini(path);
    QVERIFY(!ini.exists());
    // A missing file is no load failure. That difference lets Save create it, while a file that
    // exists but cannot be read is protected.
    QVERIFY(!ini.loadFailed());
    QVERIFY(ini.error().isEmpty());
    QCOMPARE(ini.ReadString("A", "k", "d"), "d");
    QCOMPARE(ini.ReadInteger("A", "k", 5), 5);
    QVERIFY(ini.Sections().isEmpty());
    QVERIFY(!QFile::exists(path)); // reading creates nothing
    ini.WriteInteger("A", "k", 1);
    QVERIFY(ini.Save());
    QVERIFY(ini.exists());
    QCOMPARE(readBytes(path), QByteArray("[A]\nk=1\n"));
}

void TstIniFile::unreadableFileIsNeverOverwritten_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("readBack"); // what ReadString("A", "k", "(def)") gives
    QTest::newRow("folder") << "folder" << "(def)";
    QTest::newRow("no permission") << "permission" << "(def)";
    // The key before the zero bytes can be read, yet the load still counts as failed, so what
    // follows them is not lost by a save.
    QTest::newRow("nul bytes") << "nul" << "v";
}

void TstIniFile::unreadableFileIsNeverOverwritten()
{
    QFETCH(QString, kind);
    QFETCH(QString, readBack);
    const QString path = m_dir.filePath("unreadable-" + kind + ".ini");
    // The length is given because the constructor would otherwise stop at the first zero byte. 19
    // takes in the 18 characters and the literal's own closing zero.
    const QByteArray content = kind == "nul" ? QByteArray("[A]\nk=v\n\0\0[B]\nx=1\n", 19) : QByteArray("[A]\nk=v\n");
    if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else {
        QVERIFY(writeBytes(path, content));
        if (kind == "permission") {
            // Permissions do not stop root from reading, so this row could not bring about the
            // failure it needs.
            if (geteuid() == 0)
                QSKIP("root reads every file");
            // The file can be written but not read. The operating system would let a save through,
            // so only the refusal in Save keeps the content.
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        }
    }
    {
        IniFile ini(path);
        QVERIFY(ini.exists());
        QVERIFY(ini.loadFailed());
        QVERIFY(!ini.error().isEmpty());
        QCOMPARE(ini.ReadString("A", "k", "(def)"), readBack);
        ini.WriteString("A", "k", "neu");
        QVERIFY(!ini.Save());
        QVERIFY(ini.error().contains("nicht überschrieben"));
    }
    if (kind == "folder") {
        QVERIFY(QFileInfo(path).isDir());
    } else {
        // Read permission has to come back before the content can be compared.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(readBytes(path), content);
    }
}

void TstIniFile::failedSaveKeepsOldFile()
{
    if (geteuid() == 0)
        QSKIP("root writes into read-only folders");
    const QString folder = m_dir.filePath("readonly");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/lb.ini";
    const QByteArray content("[A]\nk=alt\n");
    QVERIFY(writeBytes(path, content));
    // The file itself stays writable and only its folder is locked. A save that overwrote the file
    // in place would succeed here; the expected failure means that Save has to create something in
    // the folder first.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    IniFile ini(path);
    ini.WriteString("A", "k", "neu");
    const bool saved = ini.Save();
    // The permissions are restored before the checks, since a failing QVERIFY leaves the function
    // at once and the temporary folder could then not be cleared away.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!saved);
    QVERIFY(!ini.error().isEmpty());
    QCOMPARE(readBytes(path), content);
    // Hidden files are listed too, so a temporary file with a leading dot would not go unnoticed.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"lb.ini"}); // no leftovers
}

// No window is used, so an application object without GUI is enough and the test needs no display.
QTEST_GUILESS_MAIN(TstIniFile)
#include "tst_inifile.moc"
