/*
 * Lists the hardware rows of one project in an editable grid and hands the same project to
 * preview, print and PDF output. The constructor prepares the dataset without opening it;
 * OpenProject then sets the filter and loads the rows. ProjectTitle, CustomerName and
 * ProjectNumber are used only for the printed headings and must be filled in before an output
 * button is used.
 */
#include "projects/Projekthardware.h"

#include "core/app/Globals.h"
#include "core/controls/DbGrid.h"
#include "core/controls/SafeConnect.h"
#include "core/data/Data.h"
#include "core/data/Dataset.h"

#include <QIcon>
#include <QStyle>
#include <QToolButton>

namespace lb {

TFprojekthardware::TFprojekthardware(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setupUi(this);
    ToolButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    ToolButton3->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    ToolButton2->setIcon(QIcon(QStringLiteral(":/lb/icons/printer.svg")));

    // The rows are edited in place: the list is the table itself, narrowed to the project.
    Projekthardware = new Dataset(Data->LBconnection(), this);
    Projekthardware->setObjectName(QStringLiteral("Projekthardware"));
    Projekthardware->setTableName(QStringLiteral("projekt_hardware"));
    Projekthardware->setIndexFieldNames(QStringLiteral("Hardware"));
    Projekthardware->setDisplay(QStringLiteral("VK"), {}, 0, QStringLiteral("#,#0.00 €"));
    // A row typed in belongs to the listed project; without its id no list would show it again.
    Projekthardware->OnNewRecord = [this](Dataset &ds) { ds.setValue(QStringLiteral("projektid"), ProjectId); };

    DBGrid1->setDataSource(Projekthardware);
    DBGrid1->setReadOnly(false);
    DBGrid1->setColumns({{QStringLiteral("datum"), QStringLiteral("Datum"), 10, QStringLiteral("dd/mm/yyyy"), 0},
                         {QStringLiteral("Artnr"), QStringLiteral("Artnr"), 9, {}, 0},
                         {QStringLiteral("Hardware"), QStringLiteral("Hardware"), 30, {}, 0},
                         {QStringLiteral("Anzahl"), QStringLiteral("Anzahl"), 6, {}, 0},
                         {QStringLiteral("VK"), QStringLiteral("VK"), 10, {}, 0}});

    // Drops the checked flag of clicked, which the handlers do not take.
    auto on = [this](QToolButton *b, void (TFprojekthardware::*handler)()) {
        SafeConnect(b, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    on(ToolButton1, &TFprojekthardware::ToolButton1Click);
    on(ToolButton2, &TFprojekthardware::ToolButton2Click);
    on(ToolButton3, &TFprojekthardware::ToolButton3Click);
}

// Can be called again for another project. ProjectId is set before the rows open because
// OnNewRecord reads the member at the moment a row is added, not a value captured when the window
// was built. The list is closed first, so it opens afresh under the new filter.
void TFprojekthardware::OpenProject(int projectId)
{
    ProjectId = projectId;
    Projekthardware->Close();
    Projekthardware->setFilter(QStringLiteral("projektid = %1").arg(projectId));
    Projekthardware->setFiltered(true);
    Projekthardware->Open();
}

// Takes the id from the current row, not from ProjectId: with no open list or no rows the result
// is 0, and the output calls receive that 0 as project.
int TFprojekthardware::selectedProjectId() const
{
    if (!Projekthardware->Active() || Projekthardware->IsEmpty())
        return 0;
    return Projekthardware->value(QStringLiteral("projektid")).toInt();
}

// The title and number joined by a blank, for example "Umbau 17" for the title "Umbau" and number
// 17.
QString TFprojekthardware::projectText() const
{
    return ProjectTitle + QLatin1Char(' ') + QString::number(ProjectNumber);
}

void TFprojekthardware::ToolButton1Click()
{
    // The last argument is the only difference between preview (true) and printing (false).
    HardwarelisteDrucken(selectedProjectId(), QStringLiteral("Hardware-Liste"), CustomerName, projectText(), true);
}

void TFprojekthardware::ToolButton2Click()
{
    HardwarelisteDrucken(selectedProjectId(), QStringLiteral("Hardware-Liste"), CustomerName, projectText(), false);
}

void TFprojekthardware::ToolButton3Click()
{
    HardwarelistePDF(selectedProjectId(), QStringLiteral("Hardware-Liste"), CustomerName, projectText());
}

} // namespace lb
