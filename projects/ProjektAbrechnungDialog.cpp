/*
 * Collects the open work records of a project's list and closes them, alone or together with the
 * project. Both closing buttons check the Rec-Nr first, then take the record ids from a fresh read
 * of the list and pass them to closeRecords or closeProjectWith. The stamps are written through
 * the datasets' connections, not through the datasets, so these are refreshed afterwards to show
 * them. Both datasets are shared with the creator of the dialog: cursor moves, edits and refreshes
 * made here act on the same objects.
 */
#include "projects/ProjektAbrechnungDialog.h"

#include "core/app/Kalender.h"
#include "core/controls/Modal.h"
#include "core/controls/SafeConnect.h"
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/Prompter.h"
#include "core/data/Session.h"
#include "core/data/TextWidth.h"
#include "projects/ProjectClosing.h"

#include <QApplication>
#include <QCalendarWidget>

namespace lb {

const QString TFProjektabrechnung::NoEndDateQuestion =
    QStringLiteral("Es ist kein Datum im Feld \"Projekt-Ende\" eingetragen werden. Soll dieses auf das Heute gesetzt werden?");

const QString TFProjektabrechnung::ListUnreadText =
    QStringLiteral("Die Leistungsbogen des Projekts konnten nicht gelesen werden; es wurde nichts abgerechnet.");

// Both datasets are kept as plain pointers and must outlive the dialog. reloadList may be empty;
// recordsToClose then refreshes the list itself.
TFProjektabrechnung::TFProjektabrechnung(Dataset *projekt, Dataset *prStunden, std::function<void()> reloadList,
                                         QWidget *owner)
    : QDialog(owner), m_projekt(projekt), m_list(prStunden), m_reloadList(std::move(reloadList))
{
    setupUi(this);

    sKundeName->setDataSource(m_projekt, QStringLiteral("KundeName"));
    EditNr->setDataSource(m_projekt, QStringLiteral("Nr"));
    EditBeginn->setDataSource(m_projekt, QStringLiteral("Beginn"));
    EditEnde->setDataSource(m_projekt, QStringLiteral("Ende"));
    EditTitel->setDataSource(m_projekt, QStringLiteral("Titel"));
    for (DBDateEdit *date : {EditBeginn, EditEnde})
        date->setDisplayFormat(QStringLiteral("dd/mm/yyyy"));
    DBGrid2->setDataSource(m_list);
    DBGrid2->setColumns({{QStringLiteral("Nr"), {}, 0, {}, 39},
                         {QStringLiteral("Mitarbeitername"), QStringLiteral("Mitarbeiter"), 0, {}, 88},
                         {QStringLiteral("Datum"), {}, 0, QStringLiteral("dd/mm/yyyy hh:nn"), 115},
                         {QStringLiteral("DauerReal"), QStringLiteral("Dauer"), 0, QStringLiteral("0.00"), 45},
                         {QStringLiteral("recnr"), QStringLiteral("Rec-Nr"), 0, {}, 94},
                         {QStringLiteral("abgerechnet"), QStringLiteral("OK"), 4, {}, 0}});
    DBMemo1->setDataSource(m_list, QStringLiteral("Inhalt"));
    DBMemo1->setReadOnly(true);

    SafeConnect(btSTD, &QPushButton::clicked, this, [this] { btSTDClick(); });
    SafeConnect(BTPR, &QPushButton::clicked, this, [this] { BTPRClick(); });
    connect(BTclose, &QPushButton::clicked, this, &QDialog::reject);
    SafeConnect(getdatum, &QToolButton::clicked, this, [this] { getdatumClick(); });
    SafeConnect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    SafeConnect(Nrinvonbertragen1, &QAction::triggered, this, [this] { Nrinvonbertragen1Click(); });
    SafeConnect(Nrinbisbertragen1, &QAction::triggered, this, [this] { Nrinbisbertragen1Click(); });
    connect(DBGrid2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(DBGrid2->viewport()->mapToGlobal(pos)); });
    // The date button takes no focus: it works on the date edit used last (the end unless the begin).
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // A null widget (the application lost the focus) and widgets of other windows leave the
        // target as it was.
        if (now && now->window() == this && now != getdatum)
            m_dateTarget = now;
    });
    RunGuarded([this] { FormCreate(); });
}

// Presets the range from the first and last row in the list's current order, which leaves the
// shared list on its last row. With no rows both fields keep their text.
void TFProjektabrechnung::FormCreate()
{
    if (!m_list->Active() || m_list->IsEmpty())
        return;
    m_list->First();
    von->setText(QString::number(m_list->FieldByName(QStringLiteral("Nr")).AsInteger()));
    m_list->Last();
    bis->setText(QString::number(m_list->FieldByName(QStringLiteral("Nr")).AsInteger()));
}

bool TFProjektabrechnung::projectEditing() const
{
    return m_projekt->editing();
}

// Enters edit mode only when the project is not being edited yet, so edits already pending are
// carried on.
void TFProjektabrechnung::editProject()
{
    if (!projectEditing())
        m_projekt->Edit();
}

void TFProjektabrechnung::ReadList(const std::function<void()> &read)
{
    // Only a DbError gets the explanation put before its message; other exceptions pass unchanged.
    try {
        read();
    } catch (const DbError &e) {
        throw DbError(ListUnreadText + QLatin1Char('\n') + e.message());
    }
}

QList<int> TFProjektabrechnung::recordsToClose()
{
    // Only a list read now decides: one that failed to read is no empty list, and one read before may
    // miss records added since.
    ReadList([this] {
        if (m_reloadList)
            m_reloadList();
        else if (m_list->Active())
            m_list->Refresh();
    });
    // Without this check a closed list would look like one with no open records, and
    // closeProjectWith would close the project alone.
    if (!m_list->Active())
        throw DbError(ListUnreadText);
    const int idField = m_list->FieldIndex(QStringLiteral("id")), nrField = m_list->FieldIndex(QStringLiteral("Nr")),
              closedField = m_list->FieldIndex(QStringLiteral("abgerechnet"));
    if (idField < 0 || nrField < 0 || closedField < 0)
        throw DbError(QStringLiteral("Die Liste der Leistungsbogen liefert id, Nr oder abgerechnet nicht."));
    const bool range = teilabrechnung->isChecked();
    // The bounds are inclusive and count only with teilabrechnung ticked: 5 and 9 take the numbers
    // 5 to 9. Empty or non-numeric text becomes 0, so 5 with an empty upper field takes no record.
    const int from = von->text().toInt(), to = bis->text().toInt();
    QList<int> ids;
    for (int row = 0; row < m_list->RecordCount(); ++row) {
        // A null value converts to 0 and so counts as open; any other number means the record is
        // closed already and keeps its stamp.
        if (m_list->valueAt(row, closedField).toInt() != 0)
            continue;
        const int nr = m_list->valueAt(row, nrField).toInt();
        if (!range || (nr >= from && nr <= to))
            ids << m_list->valueAt(row, idField).toInt();
    }
    return ids;
}

void TFProjektabrechnung::closeRecords(const QList<int> &ids)
{
    // With nothing open there is no write, and the list is not refreshed again.
    if (ids.isEmpty())
        return;
    CloseWorkRecords(m_list->connection(), m_projekt->FieldByName(QStringLiteral("id")).AsInteger(), ids,
                     {Data->Today(), session().Initials, edrecnr->text()});
    m_list->Refresh();
}

void TFProjektabrechnung::btSTDClick()
{
    // One Rec-Nr for the records and the project: refused before anything is asked or written.
    CheckTextWidth(m_projekt->connection(), QStringLiteral("Std"), QStringLiteral("Recnr"), edrecnr->text(), QStringLiteral("Rec-Nr"));
    const QList<int> ids = recordsToClose();
    if (abschluss->isChecked())
        closeProjectWith(ids);
    else
        closeRecords(ids);
}

void TFProjektabrechnung::BTPRClick()
{
    // One Rec-Nr for the records and the project: refused before anything is asked or written.
    CheckTextWidth(m_projekt->connection(), QStringLiteral("Std"), QStringLiteral("Recnr"), edrecnr->text(), QStringLiteral("Rec-Nr"));
    // The abschluss box is not consulted here, but a ticked teilabrechnung still limits the
    // records.
    closeProjectWith(recordsToClose());
}

void TFProjektabrechnung::closeProjectWith(const QList<int> &ids)
{
    // Read once, so the end date set on Yes and the closing stamp are the same day even if the
    // question stays open past midnight.
    const QDate today = Data->Today();
    ProjectClosing how;
    how.archived = Archiviert->isChecked();
    const QDateTime end = m_projekt->FieldByName(QStringLiteral("Ende")).AsDateTime();
    // A date-time below 1.0 is no date: none, or the zero day 30.12.1899.
    if (!end.isValid() || end.date() < QDate(1899, 12, 31)) {
        switch (prompter().askYesNoCancel(NoEndDateQuestion, true)) {
        case Answer::Yes:
            how.end = today;
            break;
        case Answer::No:
            break;
        default:
            // The records are closed all the same; the project waits for its end date.
            closeRecords(ids);
            return;
        }
    }
    // Pending edits (a date chosen here) and the project's save rule first: a refusal closes nothing.
    editProject();
    // Edit mode was entered above even without pending changes, so the post takes place on every
    // closing. An exception here leaves before CloseProject runs.
    m_projekt->Post();
    // An empty field keeps the Rec-Nr the project has.
    CloseProject(m_projekt->connection(), m_projekt->FieldByName(QStringLiteral("id")).AsInteger(), ids,
                 {today, session().Initials, edrecnr->text()}, how);
    m_projekt->RefreshRecord();
    m_list->Refresh();
    // Reached only when everything above succeeded; after an exception the dialog stays open.
    accept();
}

void TFProjektabrechnung::getdatumClick()
{
    // With no target yet, the end date is the one changed.
    const bool begin = m_dateTarget == EditBeginn;
    const QString field = begin ? QStringLiteral("Beginn") : QStringLiteral("Ende");
    TKalenderform dlg(nullptr);
    const QDateTime preset = m_projekt->FieldByName(field).AsDateTime();
    // A zero-day end date is not preselected, as it stands for no date; a begin date is
    // preselected whenever it is valid.
    if (preset.isValid() && (begin || preset.date() > QDate(1899, 12, 30)))
        dlg.Kalender->setSelectedDate(preset.date());
    ExecModal(dlg);
    // Leaving before editProject keeps a dialog closed without a date from putting the project
    // into edit mode.
    if (dlg.DateText.isEmpty())
        return;
    editProject();
    // The date stays a pending edit until the project is posted, for example by closeProjectWith.
    m_projekt->FieldByName(field).SetAsString(dlg.DateText);
}

void TFProjektabrechnung::SpeedButton1Click()
{
    editProject();
    m_projekt->FieldByName(QStringLiteral("Ende")).SetAsDateTime(WallClock(Data->Today()));
    // Unlike getdatumClick this stores at once, along with any other pending edits of the project.
    m_projekt->Post();
}

void TFProjektabrechnung::Nrinvonbertragen1Click()
{
    if (m_list->Active() && !m_list->IsEmpty())
        von->setText(QString::number(m_list->FieldByName(QStringLiteral("Nr")).AsInteger()));
}

// Takes the number of the list's current row. The two bounds are not compared: with 9 as lower and
// 5 as upper bound, recordsToClose finds no record.
void TFProjektabrechnung::Nrinbisbertragen1Click()
{
    if (m_list->Active() && !m_list->IsEmpty())
        bis->setText(QString::number(m_list->FieldByName(QStringLiteral("Nr")).AsInteger()));
}

} // namespace lb
