/*
 * Checks a settings class that takes registry-style key paths and keeps its values in INI files.
 * Before the first test, all keys are pointed at one temporary base folder. The mapping test only
 * compares names and paths, while the other tests write values and read them back through the same
 * object, a second one or plain QSettings. Files stay in the shared folder between tests, so each
 * test that writes uses its own key.
 */
#include "core/data/Registry.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace lb;

class TstRegistry : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void keyMapping_data();
    void keyMapping();
    void roundTrip();
    void namesIgnoreLetterCase();
    void readsOfMissingOrForeignValues();

private:
    QTemporaryDir m_dir;
};

void TstRegistry::initTestCase()
{
    // Qt's standard locations now lead to test folders, away from the user's real settings.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    // Has to come before the first Registry is built, since the expected file names lie below this
    // folder.
    Registry::SetBaseFolder(m_dir.path());
}

void TstRegistry::keyMapping_data()
{
    QTest::addColumn<QString>("keyPath");
    QTest::addColumn<QString>("organisation");
    QTest::addColumn<QString>("application");
    QTest::addColumn<QString>("file"); // below the base folder
    QTest::newRow("program key") << "Software\\Pemberlo\\Leistungsbogen" << "Pemberlo" << "Leistungsbogen"
                                 << "Pemberlo/Leistungsbogen.conf";
    // The prefix is dropped in either letter case, but the remaining parts keep their spelling.
    QTest::newRow("leading backslash, lower case") << "\\software\\pemberlo\\report" << "pemberlo" << "report"
                                                   << "pemberlo/report.conf";
    // The first part is the organisation; the rest, joined by slashes, is the application, so the
    // file lies one folder deeper.
    QTest::newRow("deeper key") << "SOFTWARE\\Firma\\Prog\\Druck" << "Firma" << "Prog/Druck"
                                << "Firma/Prog/Druck.conf";
    QTest::newRow("without Software") << "Firma\\Prog" << "Firma" << "Prog" << "Firma/Prog.conf";
    // With no application the organisation names the file itself, and the trailing backslash adds
    // no empty part.
    QTest::newRow("organisation only") << "Software\\Firma\\" << "Firma" << "" << "Firma.conf";
}

void TstRegistry::keyMapping()
{
    QFETCH(QString, keyPath);
    QFETCH(QString, organisation);
    QFETCH(QString, application);
    QFETCH(QString, file);
    const Registry reg(keyPath);
    QCOMPARE(reg.organisation(), organisation);
    QCOMPARE(reg.application(), application);
    QCOMPARE(reg.fileName(), QDir(m_dir.path()).filePath(file));
}

void TstRegistry::roundTrip()
{
    const QString key = "Software\\Pemberlo\\Leistungsbogen";
    {
        Registry reg(key);
        QVERIFY(!reg.ValueExists("PDFpath"));
        // Backslashes and umlauts have to survive the escaping and encoding of the INI file.
        reg.WriteString("PDFpath", QString::fromUtf8("C:\\Daten\\PDF für Jörg"));
        reg.WriteInteger("Lastadrkdnr", -4711);
        reg.WriteBool("stdneuzeitvorgabe", true);
        reg.WriteBool("PDFshow", false);
    }
    // Written at once, into the file a fresh reader sees.
    QVERIFY(QFile::exists(m_dir.filePath("Pemberlo/Leistungsbogen.conf")));
    Registry reg(key);
    QCOMPARE(reg.ReadString("PDFpath"), QString::fromUtf8("C:\\Daten\\PDF für Jörg"));
    // The defaults here differ from the stored values, so a read that falls back to them fails.
    QCOMPARE(reg.ReadInteger("Lastadrkdnr", 0), -4711);
    QCOMPARE(reg.ReadBool("stdneuzeitvorgabe", false), true);
    QCOMPARE(reg.ReadBool("PDFshow", true), false);
    QVERIFY(reg.ValueExists("PDFshow"));
    reg.DeleteValue("PDFshow");
    QVERIFY(!reg.ValueExists("PDFshow"));
    QCOMPARE(Registry(key).ReadBool("PDFshow", true), true);
    // Another key is another store.
    QVERIFY(!Registry("\\software\\pemberlo\\report").ValueExists("PDFpath"));
}

void TstRegistry::namesIgnoreLetterCase()
{
    Registry reg("Software\\Test\\Namen");
    reg.WriteInteger("PM-MAbox", 3);
    reg.WriteInteger("pm-mabox", 4); // the same value, its name keeps the first spelling
    QVERIFY(reg.ValueExists("PM-MABOX"));
    QCOMPARE(reg.ReadInteger("Pm-MaBox", 0), 4);
    // Read past the Registry class: a second spelling stored as its own entry would show up here.
    const QSettings file(reg.fileName(), QSettings::IniFormat);
    QCOMPARE(file.childKeys(), QStringList{"PM-MAbox"});
    reg.DeleteValue("PM-MABOX");
    QVERIFY(!reg.ValueExists("PM-MAbox"));
}

void TstRegistry::readsOfMissingOrForeignValues()
{
    Registry reg("Software\\Test\\Fremd");
    QCOMPARE(reg.ReadString("fehlt", "d"), "d");
    QCOMPARE(reg.ReadInteger("fehlt", 7), 7);
    QCOMPARE(reg.ReadBool("fehlt", true), true);
    QVERIFY(!QFile::exists(reg.fileName())); // reading creates nothing
    reg.WriteString("Text", "abc");
    // Text that is neither number nor boolean gives the caller's default, while "12" below is
    // converted.
    QCOMPARE(reg.ReadInteger("Text", 7), 7);
    QCOMPARE(reg.ReadBool("Text", true), true);
    reg.WriteString("Zahl", "12");
    QCOMPARE(reg.ReadInteger("Zahl", 7), 12);
    QCOMPARE(reg.ReadString("Zahl"), "12");
}

QTEST_APPLESS_MAIN(TstRegistry)
#include "tst_registry.moc"
