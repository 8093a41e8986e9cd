#pragma once
// Single-instance test. Only one copy of the program may show its main window per user and desktop.
//
// A copy that shows its main window announces it with a marker: a file named after its process id in a
// per-user runtime folder, locked for as long as the process lives (the lock goes with the process, so
// a crashed copy leaves no valid marker). TAppInfo lists the processes of this user on this desktop
// (same DISPLAY and WAYLAND_DISPLAY) that hold such a marker, with their program files from /proc;
// Tfappinfo compares their file names with the program's own (folder ignored, A to Z without case).
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QTimer;

namespace lb {

// One process that shows a main window.
class TWindowItem {
public:
    QString WindowCaption;   // caption of its main window (at most 260 characters)
    QString ExeName;         // its program file; empty until GetExeName fills it
    quint32 ProcessId = 0;
    QString WindowClassName; // class of its main window
    QString Display;         // the desktop it runs on (see CurrentDisplay)

    // The program file of the process (/proc/<pid>/exe); stays empty when it cannot be read,
    // and a later call tries again.
    QString GetExeName();
};

class TAppInfo;

class TAppWindowCollection {
public:
    explicit TAppWindowCollection(TAppInfo *owner) : m_owner(owner) {}
    TAppInfo *owner() const { return m_owner; }
    TWindowItem &Add();
    TWindowItem &Items(int index) { return m_items.at(size_t(index)); }
    int Count() const { return int(m_items.size()); }
    void Clear() { m_items.clear(); }
    // Lists the processes of this user on this desktop that show a main window.
    void RefreshWindowList();
    QDateTime LastUpdate;

private:
    TAppInfo *m_owner;
    std::vector<TWindowItem> m_items;
};

class TAppInfo : public QObject {
    Q_OBJECT
public:
    explicit TAppInfo(QObject *owner = nullptr);
    ~TAppInfo() override;

    // The refresh timer; switching it on refreshes the list at once.
    bool Active() const;
    void setActive(bool on);
    int UpdateInterval() const;
    void setUpdateInterval(int ms);

    std::function<void(QObject *sender, bool &cancel)> OnBeforeUpdateList;
    std::function<void(QObject *sender)> OnAfterUpdateList;

    TAppWindowCollection &WindowList() { return m_list; }
    // One refresh: before-event (may cancel), relist, after-event.
    void UpdateList();

protected:
    virtual void DoBeforeUpdateList(bool &cancel);
    virtual void DoAfterUpdateList();

private:
    QTimer *m_timer;
    TAppWindowCollection m_list;
};

class Tfappinfo : public QObject {
    Q_OBJECT
public:
    // FormCreate: lists the running copies once.
    explicit Tfappinfo(QObject *owner = nullptr);
    ~Tfappinfo() override;

    TAppInfo *AppInfo = nullptr;
    QStringList ExeNames;
    // The program file this copy compares with; the running program's own by default.
    QString OwnExeName;
    // Pause before the answer, in milliseconds.
    int WaitMs = 1000;

    void CollectExeNames(QObject *sender);
    // Yes when another running copy of a program file with the same name shows its main window.
    bool IsAlreadyRunning();
};

// File name part of a path with A to Z in lower case (other letters keep their case).
QString ProgramFileKey(const QString &path);
// DISPLAY and WAYLAND_DISPLAY of this process ("" when neither is set); a screen suffix (":0.0") is dropped.
QString CurrentDisplay();
// Folder of the markers (per user, only the user may enter it).
QString MainWindowMarkerFolder();
// Announces that this process shows its main window, with the window's caption and class; the marker
// lasts until WithdrawMainWindow or the end of the process. False when no marker could be made.
bool PublishMainWindow(const QString &caption, const QString &className = QStringLiteral("TFmain"));
void WithdrawMainWindow();

} // namespace lb
