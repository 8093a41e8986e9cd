#include "core/data/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace lb;

namespace {

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TstIniFile : public QObject {
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void numbers_data();
    void numbers();
    void writeSaveReload();
    void keepsUnknownLinesAndComments();
    void utf8FileStaysUtf8();
    void missingFile();
    void unreadableFileIsNeverOverwritten_data();
    void unreadableFileIsNeverOverwritten();
    void failedSaveKeepsOldFile();

private:
    QTemporaryDir m_dir;
};

void TstIniFile::read_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected"); // the default is "(def)"

    QTest::newRow("letter case") << QByteArray("[Daten]\nPfad=x\n") << "DATEN" << "pfad" << "x";
    QTest::newRow("umlaut case") << QByteArray("[Gr\xF6\xDF" "e]\nBreite=5\n") << QString::fromUtf8("GRÖßE")
                                 << "breite" << "5";
    QTest::newRow("backslash path") << QByteArray("[Db]\nDatei=C:\\Daten\\lb.mdb\n") << "Db" << "Datei"
                                    << "C:\\Daten\\lb.mdb";
    QTest::newRow("windows-1252 bytes") << QByteArray("[T]\nText=\x80 \xE4\xF6\xFC\xDF\xC4\xD6\xDC\n") << "T"
                                        << "Text" << QString::fromUtf8("€ äöüßÄÖÜ");
    QTest::newRow("blanks around") << QByteArray("[ T ]\n  Key  =  Wert  \n") << "T" << "key" << "Wert";
    QTest::newRow("crlf") << QByteArray("[T]\r\nk=v\r\n") << "T" << "k" << "v";
    QTest::newRow("empty value is no default") << QByteArray("[T]\nk=\n") << "T" << "k" << "";
    QTest::newRow("missing key") << QByteArray("[T]\nk=v\n") << "T" << "x" << "(def)";
    QTest::newRow("after line without =") << QByteArray("[T]\nkein Eintrag\nk=v\n") << "T" << "k" << "v";
    QTest::newRow("after unclosed section") << QByteArray("[T]\n[Kaputt\nk=v\n") << "T" << "k" << "v";
    QTest::newRow("first of equal keys") << QByteArray("[T]\nk=1\nK=2\n") << "T" << "k" << "1";
    QTest::newRow("duplicate section") << QByteArray("[T]\na=1\n[U]\n[t]\nk=v\n") << "T" << "k" << "v";
}

void TstIniFile::read()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const QString path = m_dir.filePath("read.ini");
    QVERIFY(writeBytes(path, content));
    const IniFile ini(path);
    QVERIFY(ini.exists());
    QVERIFY(!ini.loadFailed());
    QVERIFY(ini.error().isEmpty());
    QCOMPARE(ini.ReadString(section, key, "(def)"), expected);
}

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
    QTest::newRow("0x hex") << QByteArray("0XfF") << 255 << true;
    QTest::newRow("hex zero") << QByteArray("$0") << 0 << false;
    QTest::newRow("hex all bits") << QByteArray("$FFFFFFFF") << -1 << true;
    QTest::newRow("negative hex") << QByteArray("-$10") << -16 << true;
    QTest::newRow("negative hex minimum") << QByteArray("-$80000000") << int(-2147483647 - 1) << true;
    QTest::newRow("leading zeros") << QByteArray("000000000042") << 42 << true;
    QTest::newRow("int max") << QByteArray("2147483647") << 2147483647 << true;
    QTest::newRow("int min") << QByteArray("-2147483648") << int(-2147483647 - 1) << true;
    QTest::newRow("overflow") << QByteArray("2147483648") << -99 << true;
    QTest::newRow("hex overflow") << QByteArray("$100000000") << -99 << true;
    QTest::newRow("empty") << QByteArray("") << -99 << true;
    QTest::newRow("text") << QByteArray("abc") << -99 << true;
    QTest::newRow("false text") << QByteArray("false") << -99 << true;
    QTest::newRow("trailing junk") << QByteArray("12abc") << -99 << true;
    QTest::newRow("inner blank") << QByteArray("1 2") << -99 << true;
    QTest::newRow("bare prefix") << QByteArray("0x") << -99 << true;
    QTest::newRow("hex digits without prefix") << QByteArray("1F") << -99 << true;
    QTest::newRow("double prefix") << QByteArray("$0x10") << -99 << true;
}

void TstIniFile::numbers()
{
    QFETCH(QByteArray, value);
    QFETCH(int, integer);
    QFETCH(bool, boolean);
    const QString path = m_dir.filePath("numbers.ini");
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
    QFile::remove(path);
    {
        IniFile ini(path);
        ini.WriteString("Pfade", "Datenbank", "C:\\Daten\\lb.mdb");
        ini.WriteString("PFADE", "datenbank", "D:\\Neu\\lb.mdb"); // the same key
        ini.WriteString("Text", "Gruss", QString::fromUtf8("Grüße € ÄÖÜ"));
        ini.WriteString("Text", "Griechisch", QString::fromUtf8("Ω"));
        ini.WriteString("Text", "Zeilen", "x\n[Fremd]\ny=1");
        ini.WriteInteger("Zahlen", "Anzahl", -12);
        ini.WriteBool("Zahlen", "An", true);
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
    QCOMPARE(ini.ReadBool("Zahlen", "An", false), true);
    QCOMPARE(ini.ReadString("Zahlen", "Roh"), QString::fromUtf8("ä"));
    QCOMPARE(ini.Keys("Zahlen"), QStringList({"Anzahl", "An", "Roh"}));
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
        QCOMPARE(ini.warnings().size(), 2);
        QVERIFY(ini.warnings().at(0).startsWith("Zeile 9 "));
        QVERIFY(ini.warnings().at(0).endsWith(": kaputte Zeile ohne Gleichheitszeichen"));
        QVERIFY(ini.warnings().at(1).startsWith("Zeile 11 "));
        QCOMPARE(ini.ReadString("Datenbank", "Pfad"), "C:\\Alt\\lb.mdb");
        QCOMPARE(ini.Sections(), QStringList({"Datenbank", "Fremd"}));
        QCOMPARE(ini.ReadString("Datenbank", "Wert"), "1");
        QCOMPARE(ini.ReadString("", "Version"), "3");
        ini.WriteString("datenbank", "PFAD", "C:\\Neu\\lb.mdb");
        ini.WriteString("Neu", "K", "v");
        QVERIFY(ini.Save());
    }
    QList<QByteArray> expected = original;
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

void TstIniFile::utf8FileStaysUtf8()
{
    const QString path = m_dir.filePath("utf8.ini");
    QVERIFY(writeBytes(path, "\xEF\xBB\xBF[A]\nk=\xC3\xA4\n"));
    IniFile ini(path);
    QCOMPARE(ini.ReadString("A", "k"), QString::fromUtf8("ä"));
    ini.WriteString("A", "n", QString::fromUtf8("ö"));
    QVERIFY(ini.Save());
    QCOMPARE(readBytes(path), QByteArray("\xEF\xBB\xBF[A]\nk=\xC3\xA4\nn=\xC3\xB6\n"));
}

void TstIniFile::missingFile()
{
    const QString path = m_dir.filePath("neu/missing.ini");
    QDir().mkpath(m_dir.filePath("neu"));
    IniFile ini(path);
    QVERIFY(!ini.exists());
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
    QTest::newRow("nul bytes") << "nul" << "v";
}

void TstIniFile::unreadableFileIsNeverOverwritten()
{
    QFETCH(QString, kind);
    QFETCH(QString, readBack);
    const QString path = m_dir.filePath("unreadable-" + kind + ".ini");
    const QByteArray content = kind == "nul" ? QByteArray("[A]\nk=v\n\0\0[B]\nx=1\n", 19) : QByteArray("[A]\nk=v\n");
    if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else {
        QVERIFY(writeBytes(path, content));
        if (kind == "permission") {
            if (geteuid() == 0)
                QSKIP("root reads every file");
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
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    IniFile ini(path);
    ini.WriteString("A", "k", "neu");
    const bool saved = ini.Save();
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(!saved);
    QVERIFY(!ini.error().isEmpty());
    QCOMPARE(readBytes(path), content);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"lb.ini"}); // no leftovers
}

QTEST_APPLESS_MAIN(TstIniFile)
#include "tst_inifile.moc"
