#pragma once
// The frame the small modal pickers share (form PickerDialog.ui): tool-window border, the picker's own form
// in the slot `body`, "OK" (Button1, default) and "Abbruch" (Button2) below it, a two-panel status bar for
// the pickers that sort, and centring on the screen. Lists read through a query on LBconnection.
#include "core/controls/DbGrid.h"
#include "ui_PickerDialog.h"

#include <QDialog>
#include <functional>

namespace lb {

class PickerDialog : public QDialog, public Ui::PickerDialog {
    Q_OBJECT
public:
    PickerDialog(const QString &objectName, const QString &caption, QWidget *parent);

    // Loads the list (an error is shown and ends the pick) and runs the dialog modally; true on OK.
    bool loadAndRun(const std::function<void()> &load);

protected:
    // Sets the picker's form (its uic class, named as the template argument because the picker derives
    // from this frame's form too) up in the slot above the buttons. The form is drawn at the size the
    // dialog opens with.
    template <typename Form>
    void setupBody(Form &form)
    {
        form.setupUi(body);
        resize(body->size());
    }
    // A query on the work-record connection.
    Dataset *makeQuery(const char *name);
    // Binds a grid of the picker's form read-only to `ds`, its current row marked even without focus.
    static void bindGrid(DBGrid *grid, Dataset *ds, const QList<GridColumn> &columns);
    // Shows the status bar, hidden until then, with `hint` in panel 1 (panel 0 is for the sort).
    void showStatus(const QString &hint);

    // Runs when OK is pressed, before the dialog closes with OK; an error keeps the dialog open.
    virtual void okClicked() {}
    // Runs every time the dialog is shown (after centring, when wanted).
    virtual void shown() {}
    void setCentred(bool on) { m_centred = on; }

    void showEvent(QShowEvent *e) override;

private:
    bool m_centred = true;
};

} // namespace lb
