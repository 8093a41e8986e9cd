#pragma once
// The frame the small modal pickers share (form PickerDialog.ui): tool-window border, the picker's own form
// in the slot `body`, "OK" (Button1, default) and "Abbruch" (Button2) below it, a two-panel status bar for
// the pickers that sort, and centring on the screen. Lists read through a query on LBconnection.
#include "core/controls/DbGrid.h"

#include <QDialog>
#include <functional>

class QLabel;
class QPushButton;
class QStatusBar;

namespace lb {

class PickerDialog : public QDialog {
    Q_OBJECT
public:
    PickerDialog(const QString &objectName, const QString &caption, QWidget *parent);

    QPushButton *Button1, *Button2;
    // Hidden until the picker shows it (showStatus): panel 0 the sort, panel 1 a fixed hint.
    QStatusBar *Status;
    QLabel *StatusPanel0, *StatusPanel1;

    // Loads the list (an error is shown and ends the pick) and runs the dialog modally; true on OK.
    bool loadAndRun(const std::function<void()> &load);

protected:
    // Sets the picker's form (a uic class) up in the slot above the buttons. The form is drawn at the size
    // the dialog opens with.
    template <typename Form>
    void setupBody(Form &form)
    {
        form.setupUi(m_body);
        resize(m_body->size());
    }
    // A query on the work-record connection.
    Dataset *makeQuery(const char *name);
    // Binds a grid of the picker's form read-only to `ds`, its current row marked even without focus.
    static void bindGrid(DBGrid *grid, Dataset *ds, const QList<GridColumn> &columns);
    // Shows the status bar with `hint` in panel 1.
    void showStatus(const QString &hint);

    // Runs when OK is pressed, before the dialog closes with OK; an error keeps the dialog open.
    virtual void okClicked() {}
    // Runs every time the dialog is shown (after centring, when wanted).
    virtual void shown() {}
    void setCentred(bool on) { m_centred = on; }

    void showEvent(QShowEvent *e) override;

private:
    QWidget *m_body;
    bool m_centred = true;
};

} // namespace lb
