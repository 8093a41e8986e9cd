#pragma once
// Commands that change projects beyond the one row a window edits: a field the project shares with its
// work records, a record's AB text, every project's net rate, the release, a closing taken back, a project
// deleted with its records. Each is one write transaction; the windows ask the user, call them and show
// what came of it.
#include "core/data/Progress.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>

namespace lb {

class Dataset;

// The fields a project shares with its work records.
enum class SharedProjectField {
    RecNr,    // Projekt.Recnr, Std.Recnr
    Customer, // Projekt.adrKdnr, Std.adrkdnr
};

// Sets `field` of the current project of `projekt` (table Projekt, rules bound, not in insert) to `value`
// and the same column of every one of its work records, closed ones too, in one write transaction: all of
// them or none. The project is saved with its pending edits through its save rule. A Rec-Nr longer than the
// records hold is refused first (DbError). A refusal of the save rule (ProjectRefused) or an error (DbError)
// stores nothing and leaves the edit buffer as it was before.
void SetProjectFieldWithRecords(Dataset &projekt, SharedProjectField field, const QVariant &value);

// Stores `text` (null: none) as the AB text of work record `recordId`. DbError when the text is longer than
// the field holds or cannot be stored.
void SetWorkRecordAbText(QSqlDatabase db, int recordId, const QVariant &text);

// How far EnterProjectNetRates got.
struct NetRateRun {
    int done = 0;  // projects whose rate was entered
    int total = 0; // projects with a customer
    bool cancelled() const { return done < total; }
};

// Enters each project's customer rate (Adr.Stdnetto; none: 0) as the project's Stdnetto, in the order of
// the projects' ids; a project whose customer does not exist is left alone. `reportFile` becomes the list
// of the customers without a rate, a line per project (Windows-1252, CRLF). `progress` is asked before each
// project; a cancel keeps the rates entered so far and the file lists their projects. `entered` is told
// each project's customer and rate once it is entered. One write transaction: the file is written before
// it commits, so a file that cannot be written, or an error, leaves every rate as it was (DbError).
NetRateRun EnterProjectNetRates(QSqlDatabase db, const QString &reportFile, Progress &progress,
                                const std::function<void(const QString &customer, double rate)> &entered = {});

// Deletes project `projectId` and its work records in one write transaction (DbError: neither).
void DeleteProjectWithRecords(QSqlDatabase db, int projectId);

// Releases project `projectId` for closing (freigabe), or takes the release back.
void SetProjectReleased(QSqlDatabase db, int projectId, bool released);

// Takes back the closing of project `projectId` as the project manager does: open again, and left out of
// the project list (Projektliste_ausblenden).
void ReopenClosedProject(QSqlDatabase db, int projectId);

} // namespace lb
