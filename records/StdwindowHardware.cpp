// The work-record window's page "Hardware": the material lines of the shown record's project. The lines
// belong to the project, so every record of it shows the same list; the page exists only when the
// external article data are configured.
#include "records/Stdwindow.h"

#include "core/app/Globals.h"
#include "core/controls/SafeConnect.h"
#include "core/data/Data.h"
#include "core/data/Prompter.h"
#include "records/HardwareLines.h"

#include <QPushButton>
#include <QStyle>
#include <QTabWidget>

namespace lb {

void Tfstd::connectHardwarePage()
{
    if (!ArticleDataAvailable()) {
        // Gone for the window's whole life: the setting is read once per run.
        PageControl2->removeTab(PageControl2->indexOf(TabHardware));
        delete TabHardware;
        TabHardware = nullptr;
        Tabelle_hardware = nullptr;
        OrvanoHW = BitBtn2 = BitBtn3 = BitBtn5 = BitBtn4 = nullptr;
        return;
    }
    BitBtn2->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    BitBtn3->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));

    // The lines are read with their id: every change names the line under the cursor, also among equal lines.
    hardware = new Dataset(Data->LBconnection(), this);
    hardware->setObjectName(QStringLiteral("hardware"));
    hardware->setTableName(QStringLiteral("projekt_hardware"));
    hardware->setIndexFieldNames(QStringLiteral("Hardware"));
    hardware->setDisplay(QStringLiteral("vk"), {}, 0, QStringLiteral("#,##0.00 €"));
    // New lines come from the article data: a row typed into the grid would have no project and vanish.
    hardware->BeforeInsert = [](Dataset &) {
        throw DbError(QStringLiteral("Neue Zeilen bitte mit \"Hinzufügen\" aus den Artikeldaten übernehmen."));
    };
    Tabelle_hardware->setDataSource(hardware);
    Tabelle_hardware->setReadOnly(false);
    Tabelle_hardware->setColumns({{QStringLiteral("datum"), QStringLiteral("Datum"), 10, {}, 0},
                                  {QStringLiteral("Artnr"), QStringLiteral("Artnr"), 9, {}, 0},
                                  {QStringLiteral("Anzahl"), QStringLiteral("Anzahl"), 6, {}, 0},
                                  {QStringLiteral("Hardware"), QStringLiteral("Hardware"), 30, {}, 0},
                                  {QStringLiteral("vk"), QStringLiteral("vk"), 10, {}, 0}});

    auto on = [this](QPushButton *b, void (Tfstd::*handler)()) {
        SafeConnect(b, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    on(OrvanoHW, &Tfstd::orvanoHWClick);
    on(BitBtn2, &Tfstd::BitBtn2Click);
    on(BitBtn3, &Tfstd::BitBtn3Click);
    on(BitBtn5, &Tfstd::BitBtn5Click);
    on(BitBtn4, &Tfstd::BitBtn4Click);
}

void Tfstd::LoadHardware()
{
    if (!hardware)
        return;
    // A line being edited is saved first, as moving to another line does; a refused save has been shown
    // and is dropped, since the list now belongs to another record.
    if (!SaveHardwareEdit())
        hardware->Cancel();
    const int project = std->IsEmpty() && std->state() != Dataset::State::Insert
                            ? 0
                            : std->FieldByName(QStringLiteral("ProjektID")).AsInteger();
    hardware->Close();
    hardware->setFilter(QStringLiteral("projektid = %1").arg(project));
    hardware->setFiltered(true);
    hardware->Open();
}

bool Tfstd::SaveHardwareEdit()
{
    if (!hardware || !hardware->Active())
        return true;
    if (!CommitControls(hardware))
        return false;
    if (hardware->state() != Dataset::State::Edit)
        return true;
    const qint64 id = hardware->currentKey().toLongLong();
    try {
        hardware->Post();
        return true;
    } catch (const std::exception &e) {
        bool gone = false;
        RunGuarded([&] { gone = !HardwareLineExists(hardware->connection(), id); });
        if (!gone) {
            ShowError(e);
            return false;
        }
    }
    hardware->Cancel();
    hardwareLineGone();
    return true;
}

void Tfstd::hardwareLineGone()
{
    prompter().warning(QStringLiteral("Diese Zeile wurde inzwischen von einem anderen Benutzer entfernt. Die Liste "
                                      "wird neu gelesen."));
    hardware->Refresh();
}

void Tfstd::orvanoHWClick()
{
    if (!hardware || !SaveHardwareEdit())
        return;
    ArticleChoice article;
    if (!PickArticle(&article, this))
        return;
    const int project = std->FieldByName(QStringLiteral("ProjektID")).AsInteger();
    AddHardwareLine(Data->LBconnection(), project, {article.KuBez1, article.VK0PreisNt, article.ArtNr}, Data->Today());
    hardware->Close();
    hardware->Open();
}

void Tfstd::countHardware(int delta)
{
    if (!hardware || !hardware->Active() || hardware->IsEmpty() || !SaveHardwareEdit() || hardware->IsEmpty())
        return;
    // One statement on the line's id: a count another user stored meanwhile is counted on, not overwritten.
    if (!CountHardwareLine(hardware->connection(), hardware->currentKey().toLongLong(), delta)) {
        hardwareLineGone();
        return;
    }
    hardware->RefreshRecord();
}

void Tfstd::BitBtn2Click()
{
    countHardware(+1);
}

void Tfstd::BitBtn3Click()
{
    countHardware(-1);
}

void Tfstd::BitBtn5Click()
{
    SaveHardwareEdit();
}

void Tfstd::BitBtn4Click()
{
    if (!hardware || !hardware->Active() || hardware->IsEmpty())
        return;
    const qint64 id = hardware->currentKey().toLongLong();
    if (hardware->state() == Dataset::State::Edit)
        hardware->Cancel();
    if (!DeleteHardwareLine(hardware->connection(), id)) {
        hardwareLineGone();
        return;
    }
    hardware->Refresh();
}

} // namespace lb
