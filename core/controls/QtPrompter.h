#pragma once
// The prompter of the window layer: Qt dialogs with German texts.

class QFileDialog;
class QRect;
class QWidget;

namespace lb {

// Makes the Qt-dialog prompter the program's default (a ScriptedPrompter still takes precedence).
void installQtPrompter();
// Parent of its dialogs when no window of the program is active. While one is, the dialogs belong to the
// active modal dialog, else the active window, so they never raise another window above it.
void setPrompterParent(QWidget *parent);
// The owner those dialogs take now (may be null).
QWidget *promptOwner();
// Sizes a file or folder chooser for a screen whose free area is `available`: a share of it, never beyond
// it, with the side bar's places and the detail list's columns whole (the columns again once a folder's
// list was read).
void fitFileChooser(QFileDialog &dlg, const QRect &available);

} // namespace lb
