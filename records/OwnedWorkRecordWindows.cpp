// Work-record windows that belong to another window (declared in core/app/Globals.h): the customer window
// opens one per record, beside the shared window `fstd`.
#include "core/app/Globals.h"
#include "records/RecordEntryPoints.h"
#include "core/app/WindowRegistry.h"
#include "core/data/Data.h"
#include "core/data/Prompter.h"
#include "records/Stdwindow.h"
#include "records/WorkRecordRules.h"

#include <optional>

namespace lb {

namespace {

// A new window on the whole table (opened on `recordId` when set), shown, closed with `owner`; null when the
// table is empty (it closed itself then), unless it is made for a new record: that one stays open on an
// empty table.
Tfstd *ownedWindow(QWidget *owner, bool forNewRecord = false, int recordId = 0)
{
    auto *w = new Tfstd(nullptr, {}, forNewRecord, recordId);
    if (w->isClosing())
        return nullptr;
    if (owner) {
        QPointer<Tfstd> window(w);
        QObject::connect(owner, &QObject::destroyed, w, [window] {
            if (window && !window->isClosing())
                CloseChildWindow(window);
        });
    }
    ShowChildWindow(w);
    return w;
}

} // namespace

QWidget *records::OpenOwnedWorkRecord(int id, QWidget *owner)
{
    Tfstd *w = ownedWindow(owner, false, id);
    if (!w)
        return nullptr;
    if (w->std->currentKey() != QVariant(qint64(id))) // gone: it shows the first record
        prompter().plain(QStringLiteral("not found!"));
    return w;
}

QWidget *records::NewOwnedWorkRecord(int ProjectId, int KdNr, int ToDoId, QWidget *owner)
{
    QPointer<Tfstd> w = ownedWindow(owner, true);
    if (!w)
        return nullptr;
    if (!records::CreateWorkRecord(*w->std, ProjectId, KdNr, ToDoId, w)) {
        CloseChildWindow(w);
        return nullptr;
    }
    return w;
}

bool records::DeleteWorkRecordAsked(int id)
{
    QSqlDatabase db = Data->LBconnection();
    // Gone meanwhile, or closed: a closed record is not deleted, as in the work-record window.
    const std::optional<WorkRecordHead> record = ReadWorkRecordHead(db, id);
    if (!record || record->closed)
        return false;
    if (!MayDeleteWorkRecord(record->createdBy)) {
        prompter().plain(NoDeleteRightMessage);
        return false;
    }
    if (prompter().askYesNo(DeleteWorkRecordQuestion(record->nr, record->customerName)) != Answer::Yes)
        return false;
    return DeleteWorkRecord(db, id, true);
}

} // namespace lb
