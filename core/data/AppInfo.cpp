/*
 * Finds other running copies of the program through locked marker files. PublishMainWindow writes
 * a file named after the process id and keeps its descriptor, and with it the lock, in g_markerFd
 * until WithdrawMainWindow. TAppWindowCollection walks /proc and keeps this user's processes whose
 * marker is locked and whose display matches. Tfappinfo starts a TAppInfo refresh in its
 * constructor and collects program file names after it; IsAlreadyRunning then looks for its own
 * name among them.
 */
#include "core/data/AppInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lb {

namespace {

constexpr int kMaxText = 260;
// Open descriptor of this process's marker, or -1; the lock lasts as long as it stays open.
int g_markerFd = -1;

QString displayKey(QString display, const QString &wayland)
{
    // ":0" and ":0.0" name the same desktop.
    const int colon = display.lastIndexOf(QLatin1Char(':'));
    const int dot = display.lastIndexOf(QLatin1Char('.'));
    // Only a dot behind the last colon starts a screen suffix: ":0.0" becomes ":0", while
    // "host.lan:0" keeps its dot.
    if (colon >= 0 && dot > colon)
        display.truncate(dot);
    if (display.isEmpty() && wayland.isEmpty())
        return QString(QLatin1String(""));
    return display + QLatin1Char('|') + wayland;
}

// DISPLAY/WAYLAND_DISPLAY of another process; a null string when its environment cannot be read.
QString displayOf(quint32 pid)
{
    QFile f(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString display, wayland;
    const QList<QByteArray> vars = f.readAll().split('\0');
    for (const QByteArray &v : vars) {
        // The test is at the start of the entry, so "DISPLAY=" does not match "WAYLAND_DISPLAY=";
        // 8 and 16 are the lengths of the two prefixes.
        if (v.startsWith("DISPLAY="))
            display = QString::fromLocal8Bit(v.mid(8));
        else if (v.startsWith("WAYLAND_DISPLAY="))
            wayland = QString::fromLocal8Bit(v.mid(16));
    }
    return displayKey(display, wayland);
}

// True when the marker file exists, belongs to this user and is locked by a living process;
// `content` receives its text.
bool markerHeld(const QString &path, QByteArray *content)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    bool held = false;
    struct stat st {};
    // Checked on the open descriptor, not on the path, so the answer is about the same file that
    // is tested for a lock next.
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && S_ISREG(st.st_mode)) {
        // The owner holds an exclusive lock, so this attempt fails with EWOULDBLOCK while it
        // lives. A shared lock is asked for so that two copies testing at the same moment do not
        // take each other for the owner.
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
            ::flock(fd, LOCK_UN); // nobody holds it: left behind by a process that ended
        else
            held = errno == EWOULDBLOCK;
    }
    if (held && content) {
        char buf[2 * kMaxText + 4];
        const ssize_t n = ::pread(fd, buf, sizeof buf, 0);
        if (n > 0)
            *content = QByteArray(buf, int(n));
    }
    ::close(fd);
    return held;
}

bool ownedByMe(quint32 pid)
{
    // A process that ended in the meantime has no folder in /proc any more; stat fails and it
    // counts as not owned.
    struct stat st {};
    return ::stat(QStringLiteral("/proc/%1").arg(pid).toLocal8Bit().constData(), &st) == 0 && st.st_uid == ::geteuid();
}

} // namespace

QString ProgramFileKey(const QString &path)
{
    // Without a slash lastIndexOf gives -1 and the whole string is kept; "/opt/lb/Start.EXE" ends
    // as "start.exe".
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    for (QChar &c : name)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return name;
}

QString CurrentDisplay()
{
    return displayKey(qEnvironmentVariable("DISPLAY"), qEnvironmentVariable("WAYLAND_DISPLAY"));
}

QString MainWindowMarkerFolder()
{
    // The user's runtime folder when the session has one that is really the user's own.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat st {};
    QString base;
    if (!runtime.isEmpty() && ::stat(runtime.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid())
        base = QFile::decodeName(runtime);
    else
        base = QDir::tempPath() + QStringLiteral("/leistungsbogen-%1").arg(::geteuid());
    return base + QStringLiteral("/leistungsbogen-hauptfenster");
}

bool PublishMainWindow(const QString &caption, const QString &className)
{
    // The marker is created and locked once; later calls only rewrite its text through the
    // descriptor already held.
    if (g_markerFd < 0) {
        const QString folder = MainWindowMarkerFolder();
        const QByteArray dir = QFile::encodeName(folder);
        // mkdir makes one level at a time, so the parent comes first. Its results are not looked
        // at because both folders may exist already; the loop below decides.
        const QByteArray parent = QFile::encodeName(QFileInfo(folder).absolutePath());
        ::mkdir(parent.constData(), 0700);
        ::mkdir(dir.constData(), 0700);
        // Folders someone else made (in a shared temporary folder) are not trusted.
        for (const QByteArray &d : {parent, dir}) {
            struct stat st {};
            // lstat looks at the entry itself, so a symbolic link fails the folder test.
            if (::lstat(d.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
                return false;
        }
        const QByteArray path = dir + '/' + QByteArray::number(QCoreApplication::applicationPid());
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return false;
        // Blocking: a copy that tests the marker holds it only for a moment.
        if (::flock(fd, LOCK_EX) != 0) {
            ::close(fd);
            return false;
        }
        g_markerFd = fd;
    }
    // Two lines, caption and then class; RefreshWindowList splits them at the line feed.
    const QByteArray text = caption.left(kMaxText).toUtf8() + '\n' + className.left(kMaxText).toUtf8() + '\n';
    // Emptied first, or a shorter text would leave the end of a longer earlier one behind it.
    if (::ftruncate(g_markerFd, 0) != 0 || ::pwrite(g_markerFd, text.constData(), size_t(text.size()), 0) < 0)
        return false;
    return true;
}

void WithdrawMainWindow()
{
    if (g_markerFd < 0)
        return;
    // The file is removed before the descriptor is closed, so no unlocked marker stays visible in
    // between.
    const QByteArray path = QFile::encodeName(MainWindowMarkerFolder()) + '/' +
                            QByteArray::number(QCoreApplication::applicationPid());
    ::unlink(path.constData());
    ::close(g_markerFd);
    g_markerFd = -1;
}

// ---------------------------------------------------------------------------------------------

QString TWindowItem::GetExeName()
{
    if (!ExeName.isEmpty())
        return ExeName;
    char buf[4096];
    // readlink writes no terminating zero; the length n alone says where the path ends.
    const ssize_t n = ::readlink(QStringLiteral("/proc/%1/exe").arg(ProcessId).toLocal8Bit().constData(), buf,
                                 sizeof buf - 1);
    if (n <= 0)
        return ExeName;
    QString path = QFile::decodeName(QByteArray(buf, int(n)));
    // A program file replaced while it runs (an update) still names the same program.
    const QLatin1String deleted(" (deleted)");
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    // Trims spaces and control characters (codes below 33) at both ends; a path made only of these
    // ends up empty.
    int from = 0, to = int(path.size());
    while (from < to && path.at(from).unicode() < 33)
        ++from;
    while (to > from && path.at(to - 1).unicode() < 33)
        --to;
    ExeName = path.mid(from, to - from);
    return ExeName;
}

TWindowItem &TAppWindowCollection::Add()
{
    // The reference returned holds only until the next Add or Clear, since the vector may move its
    // items.
    m_items.emplace_back();
    return m_items.back();
}

void TAppWindowCollection::RefreshWindowList()
{
    Clear();
    const QString folder = MainWindowMarkerFolder() + QLatin1Char('/');
    const QString desktop = CurrentDisplay();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const quint32 pid = entry.toUInt(&numeric);
        // Processes are the numeric folders of /proc; a name such as "sys" leaves numeric false.
        if (!numeric || !ownedByMe(pid))
            continue;
        QByteArray content;
        // Markers are named after the process id, so the /proc entry serves as the file name too.
        if (!markerHeld(folder + entry, &content))
            continue;
        const QString display = displayOf(pid);
        // A null display means the environment could not be read; the desktop is then unknown and
        // the process is left out.
        if (display.isNull() || display != desktop)
            continue;
        const QList<QByteArray> lines = content.split('\n');
        TWindowItem &item = Add();
        item.ProcessId = pid;
        item.Display = display;
        // value() gives an empty array for a missing line, so a marker without text still yields
        // an item.
        item.WindowCaption = QString::fromUtf8(lines.value(0)).left(kMaxText);
        item.WindowClassName = QString::fromUtf8(lines.value(1)).left(kMaxText);
    }
    LastUpdate = QDateTime::currentDateTime();
}

// ---------------------------------------------------------------------------------------------

TAppInfo::TAppInfo(QObject *owner) : QObject(owner), m_timer(new QTimer(this)), m_list(this)
{
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &TAppInfo::UpdateList);
}

TAppInfo::~TAppInfo() = default;

bool TAppInfo::Active() const
{
    return m_timer->isActive();
}

void TAppInfo::setActive(bool on)
{
    if (on) {
        m_timer->start();
        UpdateList();
    } else {
        m_timer->stop();
    }
}

int TAppInfo::UpdateInterval() const
{
    return m_timer->interval();
}

void TAppInfo::setUpdateInterval(int ms)
{
    if (ms != m_timer->interval())
        m_timer->setInterval(ms);
}

void TAppInfo::UpdateList()
{
    bool cancel = false;
    DoBeforeUpdateList(cancel);
    if (cancel)
        return;
    m_list.RefreshWindowList();
    DoAfterUpdateList();
}

void TAppInfo::DoBeforeUpdateList(bool &cancel)
{
    // An unset std::function is skipped, because calling an empty one throws.
    if (OnBeforeUpdateList)
        OnBeforeUpdateList(this, cancel);
}

void TAppInfo::DoAfterUpdateList()
{
    if (OnAfterUpdateList)
        OnAfterUpdateList(this);
}

// ---------------------------------------------------------------------------------------------

Tfappinfo::Tfappinfo(QObject *owner) : QObject(owner), OwnExeName(QCoreApplication::applicationFilePath())
{
    setObjectName(QStringLiteral("fappinfo"));
    // Has no Qt parent: this object deletes it itself, in IsAlreadyRunning or in the destructor.
    AppInfo = new TAppInfo(nullptr);
    AppInfo->setUpdateInterval(1000);
    // Set before setActive(true), which refreshes at once; that first refresh has to reach
    // CollectExeNames.
    AppInfo->OnAfterUpdateList = [this](QObject *sender) { CollectExeNames(sender); };
    AppInfo->setActive(true);
}

Tfappinfo::~Tfappinfo()
{
    delete AppInfo;
}

void Tfappinfo::CollectExeNames(QObject *)
{
    TAppWindowCollection &list = AppInfo->WindowList();
    const quint32 self = quint32(QCoreApplication::applicationPid());
    for (int i = 0; i < list.Count(); ++i) {
        // This copy's own main window is not shown yet while it asks; should it be, it is no other copy.
        if (list.Items(i).ProcessId == self)
            continue;
        // Names are appended on each refresh, so one copy can be listed twice; the test for at
        // least one match is not affected.
        ExeNames << ProgramFileKey(list.Items(i).GetExeName());
    }
}

bool Tfappinfo::IsAlreadyRunning()
{
    if (WaitMs > 0)
        QThread::msleep(static_cast<unsigned long>(WaitMs));
    if (AppInfo)
        AppInfo->setActive(false);
    const QString own = ProgramFileKey(OwnExeName);
    // A program file that cannot be read is listed as an empty name, so an empty name of our own
    // must not be counted as a match.
    const auto count = own.isEmpty() ? 0 : ExeNames.count(own);
    // The window list is gone after the first answer; a second call skips AppInfo and answers from
    // ExeNames again.
    delete AppInfo;
    AppInfo = nullptr;
    return count >= 1;
}

} // namespace lb
