#pragma once
// The frame the small modal pickers share: tool-window border, "OK" (Button1, default) and "Abbruch"
// (Button2), a list over a query on LBconnection, an optional two-panel status bar and centring on the screen.
#include "core/controls/DbGrid.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLayout;
class QPushButton;
class QStatusBar;

namespace lb {

class PickerDialog : public QDialog {
    Q_OBJECT
public:
    PickerDialog(const QString &objectName, const QString &caption, QWidget *parent);

    QPushButton *Button1, *Button2;

    // Loads the list (an error is shown and ends the pick) and runs the dialog modally; true on OK.
    bool loadAndRun(const std::function<void()> &load);

protected:
    // A query on the work-record connection.
    Dataset *makeQuery(const char *name);
    // A read-only grid over `ds`, its current row marked even without focus.
    DBGrid *makeGrid(const char *name, Dataset *ds, const QList<GridColumn> &columns);
    // A status bar "Status" with panel 0 (the sort) and panel 1 (a fixed hint).
    QStatusBar *makeStatus(const QString &hint, QLabel **panel0, QLabel **panel1);
    // The list left, OK and Abbruch above a stretch right.
    void layOutListAndButtons(QWidget *list);
    // The list part left, the side column right, the status bar below both.
    void layOutWithStatus(QLayout *list, QLayout *side, QStatusBar *status);

    // Runs when OK is pressed, before the dialog closes with OK.
    virtual void okClicked() {}
    // Runs every time the dialog is shown (after centring, when wanted).
    virtual void shown() {}
    void setCentred(bool on) { m_centred = on; }

    void showEvent(QShowEvent *e) override;

private:
    bool m_centred = true;
};

} // namespace lb
