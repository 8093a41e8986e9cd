#pragma once
// The window layer's progress of long commands: a modal progress dialog with "Abbrechen".
#include "core/data/Progress.h"

#include <QPointer>

class QProgressDialog;
class QWidget;

namespace lb {

class ProgressDialog : public Progress {
public:
    // Owned by `parent`, else by the owner of the prompter's dialogs (the active modal dialog or window).
    // Shown only once the command has run for half a second, so short runs do not flash a window.
    explicit ProgressDialog(const QString &title, QWidget *parent = nullptr);
    ~ProgressDialog() override;
    bool step(int done, int total, const QString &what) override;

    QProgressDialog *dialog() const;

private:
    QPointer<QProgressDialog> m_dialog;
};

// Makes ProgressDialog the progress of every long command (a ScriptedProgress still takes precedence).
void installProgressDialog();

} // namespace lb
