/*
 * Turns a text file of time entries into work records for one employee. maBoxChange keeps
 * EmployeeId in step with the box, and SpeedButton1Click shows the chosen file and remembers its
 * path. Button1Click needs both before it hands the path to ImportTimeEntryFile, which takes the
 * file by its path and not from the text on show. CustomerKdNr and ProjectId go into the import
 * target as they stand, so the opener sets them before the user can start the import.
 */
#include "records/Stdimport.h"

#include "core/controls/SafeConnect.h"
#include "core/data/Data.h"
#include "core/data/Dataset.h"
#include "core/data/Employees.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"
#include "core/data/Registry.h"
#include "records/TimeEntryImport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStatusBar>
#include <QStyle>

namespace lb {

Tfstdimport::Tfstdimport(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    Button1->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    StatusPanel = new QLabel(Status);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel0"));
    StatusPanel->setFixedWidth(150);
    Status->addWidget(StatusPanel);

    QSqlDatabase db = Data->LBconnection();
    QMA = new Dataset(db, this);
    QMA->setObjectName(QStringLiteral("QMA"));
    QMA->setSql(EmployeeNamesSql(EmployeeScope::Active));

    SafeConnect(maBox, &QComboBox::currentIndexChanged, this, [this] { maBoxChange(); });
    SafeConnect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    SafeConnect(Button1, &QToolButton::clicked, this, [this] { Button1Click(); });
    // Comes last because it opens QMA, which needs its SQL first.
    FormCreate();
}

void Tfstdimport::FormCreate()
{
    QMA->Open();
    // The first name added to an empty box becomes current and would signal a change. maBoxChange
    // would then search QMA and move the row this loop is stepping through.
    const QSignalBlocker quiet(maBox);
    for (QMA->First(); !QMA->Eof(); QMA->Next())
        maBox->addItem(QMA->FieldByName(QStringLiteral("MName")).AsString());
    // Without a stored choice nobody is preselected: records must not land on a guessed employee.
    const int index = Registry(QLatin1String(ProgramRegistryKey)).ReadInteger(QLatin1String(EmployeeIndexValue), -1);
    maBox->setCurrentIndex(index >= 0 && index < maBox->count() ? index : -1);
    // The blocked signals told nobody about the selection, so EmployeeId is brought in line here.
    maBoxChange();
}

void Tfstdimport::maBoxChange()
{
    // Cleared first, so that an empty choice or a name not found leaves 0, which Button1Click
    // refuses.
    EmployeeId = 0;
    if (maBox->currentIndex() >= 0 && QMA->Locate(QStringLiteral("MName"), maBox->currentText()))
        EmployeeId = QMA->FieldByName(QStringLiteral("id")).AsInteger();
}

void Tfstdimport::SpeedButton1Click()
{
    // Works on a copy: after a cancelled choice or an unreadable file the previous ImportFileName
    // still stands.
    QString path = ImportFileName;
    if (!prompter().askOpenFile(QStringLiteral("Importdatei öffnen"), QLatin1String(FileFilter), path) || path.isEmpty())
        return;
    QByteArray bytes;
    QString error;
    switch (ReadTimeEntryFile(path, &bytes, &error)) {
    case FileRead::Missing:
        error = QStringLiteral("Die Datei %1 ist nicht vorhanden.").arg(QDir::toNativeSeparators(path));
        [[fallthrough]];
    case FileRead::Refused:
        prompter().error(error);
        return;
    case FileRead::Read:
        break;
    }
    Importfile->setText(QFileInfo(path).fileName());
    ImportFileName = path;
    Protokoll->setPlainText(TimeEntryFileView(bytes));
}

void Tfstdimport::showStatus(const QString &text, bool now)
{
    StatusPanel->setText(text);
    // The import keeps the event loop busy, so without an immediate repaint the new text would
    // appear only after the import.
    if (now)
        Status->repaint();
}

bool Tfstdimport::Button1Click()
{
    if (ImportFileName.isEmpty() || !QFileInfo::exists(ImportFileName))
        return false;
    Protokoll->clear();
    if (EmployeeId == 0) {
        prompter().warning(QStringLiteral("Bitte wählen Sie zuerst den Mitarbeiter, dem die Leistungsbogen gehören."));
        return false;
    }
    // Stored before the import starts, so the choice is kept even when the import fails.
    Registry(QLatin1String(ProgramRegistryKey)).WriteInteger(QLatin1String(EmployeeIndexValue), maBox->currentIndex());

    TimeEntryTarget target;
    target.employeeId = EmployeeId;
    target.kdNr = CustomerKdNr;
    target.projectId = ProjectId;
    target.type = Data->StandardType;
    // The status bar follows the entries, a few times a second: painting it for each entry would cost more
    // than storing them.
    QElapsedTimer shown;
    shown.start();
    const TimeEntryFileImport import = ImportTimeEntryFile(Data->LBconnection(), ImportFileName, target, [&](const TimeEntry &e) {
        if (shown.elapsed() >= 100) {
            showStatus(e.dateText, true);
            shown.restart();
        }
    });
    if (import.missing)
        return false;
    if (!import.message.isEmpty()) {
        Protokoll->setPlainText(import.message);
        prompter().error(import.message);
        return false;
    }
    // The last entries usually fall inside the 100 ms pause, so the final date is shown here.
    if (!import.entries.isEmpty())
        showStatus(import.entries.last().dateText, true);
    Protokoll->setPlainText(TimeEntryImportLog(import));
    prompter().information(TimeEntryImportSummary(import));
    // A file without entries still gets its log and summary but counts as false.
    return !import.entries.isEmpty();
}

} // namespace lb
