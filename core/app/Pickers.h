#pragma once
// The pickers other windows use to choose a customer, a contact, a to-do item or a project.
// Callers set a preset, run the picker modally and read a typed result; they never write SQL for
// it. Each function returns true when the user confirmed with OK (or a double click) and fills
// `out` only then; after Cancel `out` is left as it was. The customer and project subsystems fill them in
// (core/app/EntryPoints.h).
#include "core/app/EntryPoints.h"

#include <QDateTime>
#include <QString>

class QWidget;

namespace lb {

// Customer picker ("Adressliste").
struct CustomerChoice {
    int kdNr = -1;        // Adr.KDNR; 0 when OK was pressed on an empty list
    QString name;         // Adr.Name1; empty when OK was pressed on an empty list
};
// presetKdNr > 0 puts the list on that customer when it is listed; -1 (or 0) presets nothing.
inline bool PickCustomer(int presetKdNr, CustomerChoice *out, QWidget *parent = nullptr)
{
    return LB_ENTRY_POINT(PickCustomer)(presetKdNr, out, parent);
}

// Contact picker ("Ansprechpartner wählen"): the contacts of customer `kdNr` by name.
// `partner` receives the chosen display name ("Vorname Name"); empty when the list was empty.
inline bool PickContact(int kdNr, QString *partner, QWidget *parent = nullptr)
{
    return LB_ENTRY_POINT(PickContact)(kdNr, partner, parent);
}

// To-do picker ("ToDo Liste"): the active to-do items of customer `kdNr`.
// `todoId` receives ToDo.ID of the chosen item; 0 when the list was empty.
inline bool PickTodo(int kdNr, int *todoId, QWidget *parent = nullptr)
{
    return LB_ENTRY_POINT(PickTodo)(kdNr, todoId, parent);
}

// Project picker ("Projekt wählen").
struct ProjectPickRequest {
    int customerKdNr = 0;            // whose projects are listed; 0 or -1 lists nothing
    bool allowCustomerChange = true; // false hides the "Kunde" button (new-record dialog)
};
struct ProjectChoice {
    int projectId = 0;      // Projekt.id; 0 for "Kein Projekt" and for OK on an empty list
    int projectNr = -1;     // Projekt.Nr; -1 for "Kein Projekt", 0 for OK on an empty list
    QString title;          // Projekt.Titel; empty for "Kein Projekt"
    QDateTime begin, end;   // Projekt.Beginn / ende; invalid (the zero date) for "Kein Projekt" or none stored
    int customerKdNr = 0;   // the customer the list showed at OK (changed by the "Kunde" button)
    bool noProject() const { return projectId == 0; }
};
inline bool PickProject(const ProjectPickRequest &request, ProjectChoice *out, QWidget *parent = nullptr)
{
    return LB_ENTRY_POINT(PickProject)(request, out, parent);
}

} // namespace lb
