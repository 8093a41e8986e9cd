#pragma once
// The project subsystem's side of the entry points that other subsystems call through core/app/Globals.h
// and core/app/Pickers.h; RegisterProjectWindows fills them in.
#include "core/app/Globals.h"
#include "core/app/Pickers.h"

namespace lb::projects {

bool ShowProjectById(int projectId);
bool ShowProjectByNr(int nr);
ProjectCreation CreateProjectFor(int kdNr);
bool CloseProjectWindow();
bool PickProject(const ProjectPickRequest &request, ProjectChoice *out, QWidget *parent);

// The project manager as the opener of WindowName::ProjectManager.
void RegisterProjectManagerWindows();

} // namespace lb::projects
