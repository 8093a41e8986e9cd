#pragma once
// To-do picker "ToDo Liste": the active to-do items of one customer. Callers outside customers/ use
// lb::PickTodo.
#include "core/controls/PickerDialog.h"
#include "core/app/Pickers.h"

namespace lb {

class TftodoListe : public PickerDialog {
    Q_OBJECT
public:
    explicit TftodoListe(QWidget *parent = nullptr);

    // Runs the picker on the active to-do items of `kdNr`; on OK stores the chosen ToDo.ID, returns true.
    static bool Pick(int kdNr, int *todoId, QWidget *parent = nullptr);

    // ToDo.ID of the chosen item; 0 until OK, and after OK on an empty list.
    int SelectedId = 0;

    // Components (and Button1 "OK", Button2 "Abbruch").
    Dataset *query;
    DBGrid *DBGrid1;

    // Lists the customer's active to-do items in the table's order. Throws DbError.
    void LoadForCustomer(int KdNr);
    void Button1Click();

protected:
    void okClicked() override { Button1Click(); }
};

} // namespace lb
