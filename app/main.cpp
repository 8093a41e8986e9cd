// Program entry: splash, user database, main data module, article data module, main window (logon,
// rights), then the message loop.
#include "core/app/Application.h"
#include "core/data/Data.h"
#include "core/data/DbError.h"
#include "core/data/OrvanoDaten.h"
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
#include "StartReport.h"
#include "app/AllWindows.h"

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
        delete lb::OrvanoDaten;
        delete lb::Data;
        delete lb::SData;
        delete lb::Finfo;
    }
};

} // namespace

int main(int argc, char **argv)
{
    lb::Application::UseGermanSystemLocale();
    lb::Application app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Leistungsbogen"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/lb/icons/program.svg")));
    lb::InitFolders();
    lb::InstallGermanTranslations();
    // LB_PROMPTER=console (set by tests that start the program) sends messages to stderr and declines
    // every question, so no message box waits for a click.
    if (qEnvironmentVariable("LB_PROMPTER") != QLatin1String("console"))
        lb::installQtPrompter();
    lb::RegisterAllWindows();
    Modules modules;
    const std::unique_ptr<lb::StartReport> startReport(lb::StartReport::fromEnvironment());

    lb::ShowStartSplash();

    // Any failure up to the shown main window ends the start with its one message; what was built
    // is freed by `modules`.
    try {
        // The user database has told what is wrong with it: the logon would only say it again.
        lb::SData = new lb::TSData;
        if (!lb::SData->connected())
            return 1;
        lb::Data = new lb::TData;
        // Without a usable work-record database (none configured, cannot be opened, older or damaged)
        // the program shows why and ends.
        lb::Data->DataModuleCreate();
        // The external article data: off for the run when no connection file is there or usable.
        lb::OrvanoDaten = new lb::TOrvanoDaten;
        lb::OrvanoDaten->DataModuleCreate();
        lb::Fmain = new lb::TFmain(QCoreApplication::arguments().mid(1), [&startReport] {
            const qint64 begin = lb::StartReport::monotonicNs();
            const bool running = lb::TFmain::DefaultInstanceTest();
            if (startReport)
                startReport->instanceTestNs = lb::StartReport::monotonicNs() - begin;
            return running;
        });
        // Another copy runs, or the logon was cancelled or refused (its message is shown).
        if (lb::Fmain->Halted || lb::Fmain->TerminateRequested)
            return lb::SLogon && lb::SLogon->Failed ? 1 : 0;
        // The time dialog is built when the work-record window first asks for it (bttimeClick): nothing
        // of it shows before.
    } catch (const std::exception &e) {
        lb::ShowError(e);
        return 1;
    }
    delete lb::Finfo;

    lb::setPrompterParent(lb::Fmain);
    lb::Fmain->show();
    const int rc = QApplication::exec();
    lb::setPrompterParent(nullptr);
    return rc;
}
