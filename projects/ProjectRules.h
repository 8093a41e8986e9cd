#pragma once
// The rules every project row passes: creation (number from the leader's range, a title the customer
// does not have yet, the customer's rate, begin and end), the insert and save stamps, and the access
// restriction. They work on any dataset over table Projekt, so the project window and tests share them.
#include "core/data/DbError.h"
#include "core/data/Prompter.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace lb {

class Dataset;

namespace ProjectText {
inline const QString TitleMissing = QStringLiteral("Geben Sie einen Titel ein, bevor Sie das Projekt speichern!");
inline const QString AccessRefused = QStringLiteral("Sie haben keine Berechtigung, dieses Projekt zu öffnen");
// The message for a title the customer already has (`title` as typed).
QString TitleUsed(const QString &title);
} // namespace ProjectText

// A project rule said no: nothing was stored. The message goes to the user with its own symbol, not
// as an error.
class ProjectRefused : public DbError {
public:
    ProjectRefused(QString message, MsgKind kind) : DbError(std::move(message)), m_kind(kind) {}
    MsgKind kind() const { return m_kind; }
    void show() const;

private:
    MsgKind m_kind;
};

// What the new-project dialog hands over.
struct NewProject {
    int kdNr = -1;     // Adr.KDNR
    int leaderId = 0;  // System_MA.id of the project leader
    QDate date;        // the dialog date: Beginn
    QString title;
    bool monthly = false; // "Monatsabrechnung": the project ends with the date's month, else with its year
};

// A title that counts as none.
bool ProjectTitleMissing(const QString &title);
// Whether two titles are one: letter case ignored, umlauts included ("Müller" is "MÜLLER").
bool SameProjectTitle(const QString &a, const QString &b);
// Whether customer `kdNr` has a project with this title (compared as SameProjectTitle).
bool ProjectTitleUsed(QSqlDatabase db, int kdNr, const QString &title);
// Last day of the date's month (monthly) or 31 December of its year.
QDate ProjectEndDate(const QDate &date, bool monthly);
// The next number in the range of leader `leaderId`: the highest project number in the range plus one,
// at least the range's start and never below 1. Runs inside a WriteTransaction on `db` (lock table
// Projekt) that stores the number before it commits. DbError when the leader has no range or the range
// is used up.
qint64 DrawProjectNumber(QSqlDatabase db, int leaderId);
// The customer's net hourly rate (Adr.Stdnetto); 0 when none is set.
double CustomerHourlyRate(QSqlDatabase db, int kdNr);

// The pending edits of a project row, taken before a write that may store them and then be refused or
// rolled back: restore() leaves the row as it was before, its edits pending again (or, when there were
// none, the row as stored, not in edit).
class PendingEdits {
public:
    explicit PendingEdits(Dataset &ds);
    // Call after the transaction ended (rolled back); a new row still in insert is dropped.
    void restore();

private:
    Dataset &m_ds;
    QVariant m_key;
    bool m_editing = false;
    QList<QPair<QString, QVariant>> m_values; // data fields of the edit buffer
};

// The orders the project window's work-record list may take (the statement "lb-prstunden.txt" with
// "and projektid=<id> order by <order>"): the default first, then one per column title.
const QStringList &ProjectWorkRecordSorts();

// Adds the project to `projekt` (table Projekt, rules bound) and stores it: the number is drawn, the
// title tested and the row saved in one write transaction, so two programs never take one number or one
// title. Leaves the new project current in edit state. Throws ProjectRefused for a missing or used
// title and DbError when it cannot be numbered or stored; nothing is stored then and the new row is
// dropped.
void AppendNewProject(Dataset &projekt, const NewProject &p);

// Insert stamp: creation date (today) and the user's initials.
void ProjektAfterInsert(Dataset &projekt);
// Save rule: refuses a project without title (ProjectRefused, the row keeps its state); otherwise
// the change stamp.
void ProjektBeforePost(Dataset &projekt);
// Binds both to the events of `projekt`; a window that needs more in those events wraps them.
void BindProjectRules(Dataset &projekt);

// Whether the logged-on user's project access is restricted: right 71 and no administrator.
bool ProjectAccessRestricted();
// Whether the logged-on user may open a project with this Sicherheit text: always, unless the user's
// access is restricted (right 71) and the user is no administrator; then only when the user's initials
// occur in the text, letter case respected.
bool ProjectAccessAllowed(const QString &sicherheit);

} // namespace lb
