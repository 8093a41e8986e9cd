#pragma once
// The prompter of the window layer: Qt dialogs with German texts.

class QWidget;

namespace lb {

// Makes the Qt-dialog prompter the program's default (a ScriptedPrompter still takes precedence).
void installQtPrompter();
// Parent of its dialogs when no window of the program is active. While one is, the dialogs belong to the
// active modal dialog, else the active window, so they never raise another window above it.
void setPrompterParent(QWidget *parent);
// The owner those dialogs take now (may be null).
QWidget *promptOwner();

} // namespace lb
