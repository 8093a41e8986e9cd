// Program entry: splash, user database, main data module, main window (logon, rights), time dialog,
// then the message loop.
#include "core/app/Application.h"
#include "core/data/Data.h"
#include "core/data/DbError.h"
#include "core/app/Finfo.h"
#include "core/app/Gettime.h"
#include "core/app/Globals.h"
#include "core/app/Main.h"
#include "core/controls/QtPrompter.h"
#include "core/controls/Translations.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"
#include "core/data/SData.h"
#include "core/app/SLogon.h"

#include <QIcon>

#include <memory>

namespace {

// Frees the run's modules in the reverse order of their creation.
struct Modules {
    ~Modules()
    {
        delete lb::Fgettime;
        delete lb::Fmain;
        delete lb::SLogon;
        delete lb::Data;
        delete lb::SData;
        delete lb::Finfo;
    }
};

} // namespace

int main(int argc, char **argv)
{
    lb::Application app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Leistungsbogen"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/lb/icons/program.svg")));
    lb::InitFolders();
    lb::InstallGermanTranslations();
    lb::installQtPrompter();
    lb::RegisterCustomerWindows();
    lb::RegisterReportWindows();
    lb::RegisterProjectWindows();
    Modules modules;

    lb::Finfo = new lb::TFinfo(nullptr);
    lb::Finfo->show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    lb::Finfo->repaint();

    try {
        lb::SData = new lb::TSData;
        lb::Data = new lb::TData;
        // Without a usable work-record database (none configured, or it cannot be opened) the program
        // shows why and ends.
        lb::Data->DataModuleCreate();
        lb::Fmain = new lb::TFmain(QCoreApplication::arguments().mid(1));
    } catch (const std::exception &e) {
        lb::ShowError(e);
        return 1;
    }
    if (lb::Fmain->Halted || lb::Fmain->TerminateRequested)
        return 0;
    lb::Fgettime = new lb::TFgettime;
    delete lb::Finfo;

    lb::setPrompterParent(lb::Fmain);
    lb::Fmain->show();
    const int rc = QApplication::exec();
    lb::setPrompterParent(nullptr);
    return rc;
}
