#pragma once
// To-do picker "ToDo Liste": the active to-do items of one customer. Callers outside customers/ use
// lb::PickTodo.
#include "core/controls/PickerDialog.h"
#include "core/app/Pickers.h"
#include "ui_TodoListe.h"

namespace lb {

class TftodoListe : public PickerDialog, public Ui::TftodoListe {
    Q_OBJECT
public:
    explicit TftodoListe(QWidget *parent = nullptr);

    // Runs the picker on the active to-do items of `kdNr`; on OK stores the chosen ToDo.ID, returns true.
    static bool Pick(int kdNr, int *todoId, QWidget *parent = nullptr);

    // ToDo.ID of the chosen item; 0 until OK, and after OK on an empty list.
    int SelectedId = 0;

    // The list (the widgets come from the form and the picker frame).
    Dataset *query;

    // Lists the customer's active to-do items in the table's order. Throws DbError.
    void LoadForCustomer(int KdNr);
    void Button1Click();

protected:
    void okClicked() override { Button1Click(); }
};

} // namespace lb
