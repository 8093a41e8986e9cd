// The project subsystem's registration: its entry points (core/app/Globals.h, core/app/Pickers.h) and the
// openers of its windows.
#include "projects/ProjectEntryPoints.h"

#include "core/app/WindowRegistry.h"
#include "projects/Projekt.h"

namespace lb {

void RegisterProjectWindows()
{
    EntryPoints &e = entryPoints();
    e.ShowProjectById = &projects::ShowProjectById;
    e.ShowProjectByNr = &projects::ShowProjectByNr;
    e.CreateProjectFor = &projects::CreateProjectFor;
    e.CloseProjectWindow = &projects::CloseProjectWindow;
    e.PickProject = &projects::PickProject;

    RegisterWindowOpener(QLatin1String(WindowName::Project), [] { TFprojekt::SharedWindow(); });
    projects::RegisterProjectManagerWindows();
}

} // namespace lb
