#pragma once
// Progress of a command that works through many items (projects, lines of a file): the window layer
// shows it with a cancel button, the command asks between two items whether to go on. What was done
// before a cancel stays done; the command then says how far it got.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace lb {

class Progress {
public:
    virtual ~Progress() = default;
    // Before item `done` + 1 of `total`, described by `what`. False when the user cancelled: the command
    // stops before that item.
    virtual bool step(int done, int total, const QString &what) = 0;
};

// The progress of the command titled `title`; never null, ends (the dialog closes) when destroyed.
// Without a window layer it never cancels.
std::unique_ptr<Progress> startProgress(const QString &title);

using ProgressFactory = std::function<std::unique_ptr<Progress>(const QString &title)>;
// The window layer's progress (a dialog); an installed ScriptedProgress takes precedence.
void setDefaultProgressFactory(ProgressFactory factory);

// "%1 von %2 <what>" with "; abgebrochen." or "." after it, as a command reports how far it got.
QString progressSummary(int done, int total, const QString &what, bool cancelled);

// For tests: records every step and cancels at the step that would start item `cancelAt` + 1 (never when
// negative). Installs itself while it lives.
class ScriptedProgress {
public:
    explicit ScriptedProgress(int cancelAt = -1);
    ~ScriptedProgress();
    ScriptedProgress(const ScriptedProgress &) = delete;
    ScriptedProgress &operator=(const ScriptedProgress &) = delete;

    int cancelAt;
    QStringList titles; // of every progress started
    QStringList whats;  // of every step, in order
    QList<int> totals;  // of every step, in order
    bool cancelled = false;

private:
    ScriptedProgress *m_previous = nullptr;
};

} // namespace lb
