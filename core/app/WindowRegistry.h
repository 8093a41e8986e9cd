#pragma once
// Hooks through which the main window opens the windows of the other subsystems. A subsystem
// registers an opener under its window's name; the main window's menu item for a window without an
// opener stays disabled. An opener does everything the command does after the rights check of the
// main window: create the window on first use (or show the existing one), or run the report.
// Each subsystem registers its openers in its one registration function (core/app/Globals.h), which
// the program's start-up calls.
#include <QObject>
#include <QString>
#include <functional>

class QWidget;

namespace lb {

namespace WindowName {
inline constexpr char Customers[] = "TFAdr";                // customer window
inline constexpr char ProjectManager[] = "TFProjektManager"; // project manager
inline constexpr char OwnRecords[] = "TFeigeneSTD";         // own-records list
inline constexpr char Employees[] = "TFMitarbeiter";        // employees
inline constexpr char ToDo[] = "TfToDo";                    // to-do window
inline constexpr char EmployeeTime[] = "TFMAzeit";          // employee-time window
inline constexpr char HoursArchive[] = "TfStundenarchiv";   // hours archive
inline constexpr char CustomerStatistics[] = "TFMonatStatistik";
inline constexpr char HourTypes[] = "TFstdtypen";
inline constexpr char OpenHoursReport[] = "TbeOffeneStunden"; // open hours per customer, previewed
// The hours report: the new-record dialog as "Stunden-Bericht drucken", customer of the open
// customer window preset, then the project statement or the hours without project.
inline constexpr char HoursReport[] = "Stundenbericht";
inline constexpr char DesignFilterReport[] = "TFstddesignfilter"; // "Bericht nach GmbH"
} // namespace WindowName

using WindowOpener = std::function<void()>;

// Registers (or replaces) the opener of `name`; an empty function removes it.
void RegisterWindowOpener(const QString &name, WindowOpener opener);
void UnregisterWindowOpener(const QString &name);
bool HasWindowOpener(const QString &name);
// Runs the opener of `name`; false when none is registered.
bool OpenRegisteredWindow(const QString &name);

// Emits changed() whenever an opener is registered or removed.
class WindowOpeners : public QObject {
    Q_OBJECT
public:
    static WindowOpeners *instance();
signals:
    void changed();
};


// Shows `window` as a child window of the main window (activating it when it is one already);
// without a main window (tests, tools) as a window of its own. `centred` places a new child in the
// middle of the main window's work area.
void ShowChildWindow(QWidget *window, bool centred = false);
// Closes a window shown that way: through its frame when the main window adopted it, so the frame goes too.
void CloseChildWindow(QWidget *window);

// Runs `handler` (guarded: an error is shown) whenever `window` becomes the active window: the
// activation of its frame in the main window's work area, or of the window itself when it has none.
void OnWindowActivated(QWidget *window, std::function<void()> handler);

} // namespace lb
