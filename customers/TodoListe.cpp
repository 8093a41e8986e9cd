/*
 * Lets the user choose one active to-do item of a customer. Pick builds the dialog, fills its list
 * through loadAndRun, and after OK hands out SelectedId, which Button1Click took from the list's
 * current row.
 */
#include "customers/TodoListe.h"
#include "customers/CustomerEntryPoints.h"

#include "core/data/Dataset.h"

namespace lb {

TftodoListe::TftodoListe(QWidget *parent)
    : PickerDialog(QStringLiteral("ftodoListe"), QStringLiteral("ToDo Liste"), parent)
{
    setupBody<Ui::TftodoListe>(*this);
    setCentred(false);
    query = makeQuery("query");
    bindGrid(DBGrid1, query, {{QStringLiteral("titel"), QStringLiteral("Titel"), 40, {}, 0}});
}

void TftodoListe::LoadForCustomer(int KdNr)
{
    query->Close();
    // The whole statement is replaced after Close, so loading another customer starts afresh. KdNr
    // is an int, so it can stand directly in the text.
    query->SQL() = QStringList{QStringLiteral("select id,id_kunde,Titel from todo where aktiv=true"),
                               QStringLiteral("and id_kunde=%1").arg(KdNr), QStringLiteral("order by id")};
    query->Open();
}

void TftodoListe::Button1Click()
{
    SelectedId = query->Active() && !query->IsEmpty() ? query->FieldByName(QStringLiteral("id")).AsInteger() : 0;
}

bool TftodoListe::Pick(int kdNr, int *todoId, QWidget *parent)
{
    TftodoListe dlg(parent);
    if (!dlg.loadAndRun([&] { dlg.LoadForCustomer(kdNr); }))
        return false;
    if (todoId)
        *todoId = dlg.SelectedId;
    return true;
}

bool customers::PickTodo(int kdNr, int *todoId, QWidget *parent)
{
    return TftodoListe::Pick(kdNr, todoId, parent);
}

} // namespace lb
