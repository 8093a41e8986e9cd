#pragma once
// The to-do window "ToDo - Liste": to-do items created, numbered, assigned, filtered, closed and given a
// history, on the data module's to-do datasets; work records are made for an item and its linked work
// records opened. One instance, held in fToDo (core/app/Globals.h).
#include "core/app/Globals.h"
#include "ui_ToDo.h"

#include <QWidget>

namespace lb {

class Dataset;

class TfToDo : public QWidget, public Ui::TfToDo {
    Q_OBJECT
public:
    explicit TfToDo(QWidget *parent = nullptr);

    // Creates the window on first use, else shows the existing one again.
    static void Open();

    // Items of filterbox, in their order.
    enum Filter { MyActive, MyDone, AllActive, AllDone, Everything };

    int CurrentEmployeeId = 0; // System_MA.id of the logged-on user; 0 when there is none

    Dataset *getTDnr; // scratch: the user's employee record
    Dataset *stunden; // the work records linked to the current item

    void FormCreate();
    void FormShow();
    void FormActivate();
    void filterboxChange();
    void tdNeuClick();
    void bterledigtClick();
    void SpeedButton1Click();
    void ToolButton2Click();
    void DBGrid4DblClick();
    void btBogenakualisierenClick();
    // Stores pending edits of the item and its history without asking; false when one was refused.
    bool FormClose();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setupForm();
    void bindFields();
    void connectHandlers();
};

} // namespace lb
