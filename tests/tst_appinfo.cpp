/*
 * Tests whether a program can tell that another copy of itself is already running with its main
 * window up. The test binary doubles as its own subject: RunningCopy copies it to another folder
 * and name, starts it with a child switch, and main() sends that process to runChild() instead of
 * the tests. Parent and child talk over pipes: the child prints "ready" once set up, and lives
 * until its input closes or it is killed. Meanwhile the parent puts its question through
 * alreadyRunning(). Further tests cover the window list of the own process and the key made from a
 * program path.
 */
#include "core/data/AppInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>

using namespace lb;

namespace {

// Child mode: a running copy that shows its main window (or not) until its input closes.
int runChild(bool withWindow)
{
    // Exit before "ready" is printed, so the parent's ready() stays false and the test fails at
    // once.
    if (withWindow && !PublishMainWindow(QStringLiteral("Stundennachweis")))
        return 2;
    std::printf("ready\n");
    // Output to a pipe is block buffered; without the flush the parent would wait out its 10
    // seconds.
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}

// A copy of this test program under another folder and file name, started in child mode.
class RunningCopy {
public:
    // Blocks until the child reports "ready" or a wait runs out. An early return leaves ready()
    // false and no process started, so callers check ready() first.
    RunningCopy(const QString &folder, const QString &fileName, bool withWindow, const QString &display = {})
    {
        QDir().mkpath(folder);
        const QString exe = folder + QLatin1Char('/') + fileName;
        // Several rows reuse the same name in one folder, and QFile::copy does not overwrite, so
        // an existing file is used as it is.
        if (!QFile::exists(exe) && !QFile::copy(QCoreApplication::applicationFilePath(), exe))
            return;
        QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!display.isEmpty()) {
            env.insert(QStringLiteral("DISPLAY"), display);
            // An inherited Wayland display would still name the parent's desktop.
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        }
        m_proc.setProcessEnvironment(env);
        m_proc.start(exe, {withWindow ? QStringLiteral("--child-window") : QStringLiteral("--child-nowindow")});
        m_ready = m_proc.waitForStarted(10000) && m_proc.waitForReadyRead(10000) &&
                  m_proc.readLine().trimmed() == "ready";
    }
    ~RunningCopy() { stop(); }
    bool ready() const { return m_ready; }
    qint64 pid() const { return m_proc.processId(); }
    // Closing the input ends the child's read loop, so it exits normally; kill() is only the
    // fallback after 5 seconds. Does nothing if the child has already ended.
    void stop()
    {
        if (m_proc.state() == QProcess::NotRunning)
            return;
        m_proc.closeWriteChannel();
        if (!m_proc.waitForFinished(5000))
            m_proc.kill();
        m_proc.waitForFinished(5000);
    }
    // SIGKILL gives the child no chance to clean up, as in a crash. Call it only while the child
    // runs: processId() is 0 otherwise, and kill() with 0 signals the caller's own process group.
    void killHard()
    {
        ::kill(pid_t(m_proc.processId()), SIGKILL);
        m_proc.waitForFinished(5000);
    }

private:
    QProcess m_proc;
    bool m_ready = false;
};

bool alreadyRunning(const QString &ownExe)
{
    Tfappinfo info;
    info.OwnExeName = ownExe;
    info.WaitMs = 0;
    return info.IsAlreadyRunning();
}

} // namespace

// Qt Test runs the slots in order and feeds each test from its _data slot. The temporary folder is
// shared, so tests keep apart by subfolder: /a for answer(), /c for the killed copy.
class TstAppInfo : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void answer_data();
    void answer();
    void copyThatEndedIsNotCounted();
    void ownWindowIsListedButNotCounted();
    void fileKey_data();
    void fileKey();
};

void TstAppInfo::answer_data()
{
    QTest::addColumn<QString>("runningName"); // empty: no copy runs
    QTest::addColumn<bool>("showsWindow");
    QTest::addColumn<QString>("display");     // empty: this test's desktop
    QTest::addColumn<QString>("ownName");
    QTest::addColumn<bool>("expected");
    QTest::newRow("nothing running") << QString() << true << QString() << "leistungsbogen" << false;
    QTest::newRow("same name, other folder") << "leistungsbogen" << true << QString() << "leistungsbogen" << true;
    QTest::newRow("A to Z in other case") << "Leistungsbogen" << true << QString() << "LEISTUNGSBOGEN" << true;
    // Only A to Z are folded: "LBÖGEN" becomes "lbÖgen", which differs from "lbögen". In the next
    // row "LBögen" becomes "lbögen" and matches.
    QTest::newRow("umlaut in other case") << "lbögen" << true << QString() << "LBÖGEN" << false;
    QTest::newRow("umlaut in same case") << "lbögen" << true << QString() << "LBögen" << true;
    QTest::newRow("renamed copy") << "leistungsbogen-kopie" << true << QString() << "leistungsbogen" << false;
    QTest::newRow("copy without main window") << "leistungsbogen" << false << QString() << "leistungsbogen" << false;
    QTest::newRow("copy on another desktop") << "leistungsbogen" << true << ":77" << "leistungsbogen" << false;
}

void TstAppInfo::answer()
{
    QFETCH(QString, runningName);
    QFETCH(bool, showsWindow);
    QFETCH(QString, display);
    QFETCH(QString, ownName);
    QFETCH(bool, expected);
    // Destroyed at the end of each row, even when a check returns early, so no child lives on to
    // be counted in the next row.
    std::unique_ptr<RunningCopy> copy;
    if (!runningName.isEmpty()) {
        copy = std::make_unique<RunningCopy>(dir.path() + QStringLiteral("/a"), runningName, showsWindow, display);
        QVERIFY(copy->ready());
    }
    // The asking copy lies in another folder.
    QCOMPARE(alreadyRunning(dir.path() + QStringLiteral("/b/") + ownName), expected);
}

void TstAppInfo::copyThatEndedIsNotCounted()
{
    RunningCopy copy(dir.path() + QStringLiteral("/c"), QStringLiteral("leistungsbogen"), true);
    QVERIFY(copy.ready());
    // Build the path while the child runs, as pid() gives 0 once it has ended.
    const QString marker = MainWindowMarkerFolder() + QLatin1Char('/') + QString::number(copy.pid());
    QVERIFY(QFile::exists(marker));
    QVERIFY(alreadyRunning(QStringLiteral("/x/leistungsbogen")));
    // A crash leaves the marker file behind, but nobody holds it any more.
    copy.killHard();
    QVERIFY(QFile::exists(marker));
    QVERIFY(!alreadyRunning(QStringLiteral("/x/leistungsbogen")));
    // The killed child could not remove its marker, so the test does.
    QFile::remove(marker);
}

void TstAppInfo::ownWindowIsListedButNotCounted()
{
    QVERIFY(PublishMainWindow(QStringLiteral("Stundennachweis")));
    TAppInfo info;
    bool before = false, after = false;
    info.OnBeforeUpdateList = [&](QObject *, bool &) { before = true; };
    info.OnAfterUpdateList = [&](QObject *) { after = true; };
    // Activating fills the list at once: both callbacks must have fired by the next line.
    info.setActive(true);
    QVERIFY(before && after);
    QVERIFY(info.Active());
    bool found = false;
    for (int i = 0; i < info.WindowList().Count(); ++i) {
        TWindowItem &item = info.WindowList().Items(i);
        // Other programs on the desktop may be listed too.
        if (item.ProcessId != quint32(QCoreApplication::applicationPid()))
            continue;
        found = true;
        QCOMPARE(item.WindowCaption, QStringLiteral("Stundennachweis"));
        QCOMPARE(item.WindowClassName, QStringLiteral("TFmain"));
        QCOMPARE(item.GetExeName(), QCoreApplication::applicationFilePath());
    }
    QVERIFY(found);
    // A cancelled refresh keeps the list as it was.
    info.OnBeforeUpdateList = [](QObject *, bool &cancel) { cancel = true; };
    const QDateTime last = info.WindowList().LastUpdate;
    // Lets the clock move on, so that a refresh that wrongly went ahead would show as a changed
    // LastUpdate.
    QTest::qWait(5);
    info.UpdateList();
    QCOMPARE(info.WindowList().LastUpdate, last);
    info.setActive(false);

    // The window is still published here and the path is this program's own, so only leaving out
    // the own process can give false.
    QVERIFY(!alreadyRunning(QCoreApplication::applicationFilePath()));
    WithdrawMainWindow();
    QVERIFY(!QFile::exists(MainWindowMarkerFolder() + QLatin1Char('/') + QString::number(QCoreApplication::applicationPid())));
}

void TstAppInfo::fileKey_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("key");
    QTest::newRow("folder dropped") << "/opt/LB/Leistungsbogen" << "leistungsbogen";
    // "RGER" and "P" are lowered, while "Ä" stays as it is.
    QTest::newRow("only A to Z lowered") << "/x/ÄRGER-Prog" << "Ärger-prog";
    QTest::newRow("bare name") << "LB" << "lb";
}

void TstAppInfo::fileKey()
{
    QFETCH(QString, path);
    QFETCH(QString, key);
    QCOMPARE(ProgramFileKey(path), key);
}

int main(int argc, char **argv)
{
    // Must come before qExec(), which would take the switch for a test argument. Other arguments
    // go on to Qt Test.
    if (argc == 2 && (qstrcmp(argv[1], "--child-window") == 0 || qstrcmp(argv[1], "--child-nowindow") == 0)) {
        QCoreApplication app(argc, argv);
        return runChild(qstrcmp(argv[1], "--child-window") == 0);
    }
    QCoreApplication app(argc, argv);
    TstAppInfo t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_appinfo.moc"
