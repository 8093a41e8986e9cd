#pragma once
// The work-record subsystem's side of the entry points that other subsystems call through
// core/app/Globals.h; RegisterRecordWindows fills them in.
#include "core/app/Globals.h"

namespace lb::records {

bool CreateWorkRecord(Dataset &std, int ProjectId, int KdNr, int ToDoId, QWidget *owner);
QWidget *OpenOwnedWorkRecord(int id, QWidget *owner);
QWidget *NewOwnedWorkRecord(int ProjectId, int KdNr, int ToDoId, QWidget *owner);
bool DeleteWorkRecordAsked(int id);
bool ChooseHoursReport(int presetKdNr, HoursReportChoice *out, QWidget *owner);
bool ChooseNewProject(int presetKdNr, NewProjectChoice *out, QWidget *owner);
bool ChooseNewToDo(NewToDoChoice *out, QWidget *owner);
void CreateWorkRecordInSharedWindow(int ProjectId, int KdNr, int ToDoId);
bool ShowWorkRecordWithNavigator(int id);
void ShowProjectWorkRecord(int projectId, int recordId);
void ImportTimeEntries(int projectId, int kdNr, QWidget *owner);

// The openers of the employee-time window, the customer monthly statistics and the hours archive.
void RegisterStatisticsWindows();

} // namespace lb::records
