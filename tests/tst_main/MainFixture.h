#pragma once
// A program folder with both databases, the main data module connected, a scripted prompter, a
// registry store of its own, users of the user database and recording window openers: what the
// main window needs to be created in a test. Shared by the main-window and administration suites.
#include "core/data/Account.h"
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/app/Gettime.h"
#include "core/data/IniFile.h"
#include "core/app/Main.h"
#include "core/controls/Modal.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"
#include "core/data/Registry.h"
#include "core/data/SData.h"
#include "core/app/SLogon.h"
#include "core/data/UserAdmin.h"
#include "core/app/WindowRegistry.h"
#include "support/TestFolder.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace mainfixture {

inline const char *const kOpenerNames[] = {
    lb::WindowName::Customers,      lb::WindowName::ProjectManager,     lb::WindowName::OwnRecords,
    lb::WindowName::Employees,      lb::WindowName::ToDo,               lb::WindowName::EmployeeTime,
    lb::WindowName::HoursArchive,   lb::WindowName::CustomerStatistics, lb::WindowName::HourTypes,
    lb::WindowName::OpenHoursReport, lb::WindowName::HoursReport,       lb::WindowName::DesignFilterReport,
};

struct Env {
    lbtest::TestFolder folder;
    QTemporaryDir registry;
    lb::ScriptedPrompter prompter;
    QStringList opened; // names of the windows the openers were asked for

    explicit Env(const QString &description = {})
    {
        QVERIFY2(folder.ok(), qPrintable(folder.error()));
        QStandardPaths::setTestModeEnabled(true);
        lb::Registry::SetBaseFolder(registry.path());
        lb::IniFile ini(lb::ProgramIni());
        ini.WriteString(QStringLiteral("db"), QStringLiteral("main"), folder.workDb());
        if (!description.isEmpty())
            ini.WriteString(QStringLiteral("db"), QStringLiteral("Beschreibung"), description);
        QVERIFY(ini.Save());
        lb::SData = new lb::TSData;
        lb::Data = new lb::TData;
        lb::Data->DataModuleCreate();
    }
    ~Env()
    {
        delete lb::Fmain;
        delete lb::Fgettime;
        delete lb::SLogon;
        if (lb::Data)
            lb::Data->Disconnect();
        delete lb::Data;
        delete lb::SData;
        for (const char *name : kOpenerNames)
            lb::UnregisterWindowOpener(QLatin1String(name));
        lb::SetModalRunner({});
        lb::Registry::SetBaseFolder({});
        lb::PdfFolder.clear();
    }

    QSqlDatabase userDb() const { return lb::SData->SecureDB(); }
    QSqlDatabase workDb() const { return lb::Data->LBconnection(); }

    // A user of this system account (so the automatic logon finds it) with these rights.
    void addUser(const QString &initials, bool admin, const QList<int> &rights = {},
                 const QString &account = lb::WindowsUserName())
    {
        QString err;
        lb::UserAdmin::NewUser u;
        u.login = initials.toLower();
        u.realName = QStringLiteral("Name von ") + initials;
        u.initials = initials;
        u.account = account;
        u.admin = admin;
        QVERIFY2(lb::UserAdmin::addUser(userDb(), u, &err), qPrintable(err));
        if (!rights.isEmpty())
            QVERIFY2(lb::UserAdmin::grant(userDb(), initials, rights, &err), qPrintable(err));
    }
    void setPdfFolder(const QString &folderPath)
    {
        lb::Registry(QLatin1String(lb::ProgramRegistryKey)).WriteString(QStringLiteral("PDFpath"), folderPath);
    }
    // Openers for every hooked window that only record that they were asked.
    void registerOpeners()
    {
        for (const char *name : kOpenerNames)
            lb::RegisterWindowOpener(QLatin1String(name), [this, name] { opened << QLatin1String(name); });
    }
    // The main window with a PDF folder already chosen (unless told otherwise) and no other copy running.
    lb::TFmain *start(const QStringList &arguments = {}, bool withPdfFolder = true)
    {
        if (withPdfFolder)
            setPdfFolder(folder.path());
        return new lb::TFmain(arguments, [] { return false; });
    }
};

} // namespace mainfixture
