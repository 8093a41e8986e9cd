#pragma once
// The hour types window "Stunden-Typen": every hour type (for all customers and customer-specific ones)
// edited in one grid, and the installation's travel type declared in ProgramIni. It exists at most once,
// held in `Fstdtypen` (core/app/Globals.h).
#include "core/app/Globals.h"
#include "ui_Stdtypen.h"

#include <QWidget>

class QCloseEvent;

namespace lb {

class Dataset;

class TFstdtypen : public QWidget, public Ui::TFstdtypen {
    Q_OBJECT
public:
    explicit TFstdtypen(QWidget *parent = nullptr);

    // The shared window, created and centred when there is none, shown again otherwise.
    static TFstdtypen *Open();

    Dataset *stdtypen; // table U_Std_Typen, all rows

    void FormCreate();
    void stdtypenAfterInsert();
    void SpeedButton1Click();
    // Deletes the selected type after the question, unless work records, archived hours or the program's
    // options still use it (the navigator's delete and Ctrl+Del of the grid).
    void DeleteType();
    // Saves pending edits without a question; false (the window stays open) when they cannot be saved.
    bool FormCloseQuery();

    // Wide enough at first for every grid column and the scroll bar; the user may still make it narrower.
    QSize sizeHint() const override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace lb
