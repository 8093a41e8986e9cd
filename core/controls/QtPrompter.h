#pragma once
// The prompter of the window layer: Qt dialogs with German texts.

class QWidget;

namespace lb {

// Makes the Qt-dialog prompter the program's default (a ScriptedPrompter still takes precedence).
void installQtPrompter();
// Parent window for its dialogs.
void setPrompterParent(QWidget *parent);

} // namespace lb
