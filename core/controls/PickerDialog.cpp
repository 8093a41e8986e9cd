/*
 * Gives dialogs with grids over datasets their common frame. loadAndRun() runs the load step and
 * opens the dialog only when that succeeded; showEvent() then centres it if asked and calls
 * shown(). makeQuery() and bindGrid() set up the data.
 */
#include "core/controls/PickerDialog.h"

#include "core/controls/Modal.h"
#include "core/controls/SafeConnect.h"
#include "core/data/Dataset.h"

#include <QScreen>
#include <QShowEvent>
#include <QSqlDatabase>

namespace lb {

PickerDialog::PickerDialog(const QString &objectName, const QString &caption, QWidget *parent) : QDialog(parent)
{
    setObjectName(objectName);
    setupUi(this);
    setWindowTitle(caption);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // A form cannot place widgets in a status bar.
    Status->addWidget(StatusPanel0, 1);
    Status->addWidget(StatusPanel1, 3);

    SafeConnect(Button1, &QPushButton::clicked, this, [this] {
        // Runs before accept(), so an exception here leaves the dialog open.
        okClicked();
        accept();
    });
}

bool PickerDialog::loadAndRun(const std::function<void()> &load)
{
    if (!RunGuarded(load))
        return false;
    return ExecModal(*this) == QDialog::Accepted;
}

Dataset *PickerDialog::makeQuery(const char *name)
{
    // The false takes the connection as it is, without trying to open it. The dialog owns the
    // dataset as its parent.
    auto *ds = new Dataset(QSqlDatabase::database(QStringLiteral("LBconnection"), false), this);
    ds->setObjectName(QLatin1String(name));
    return ds;
}

void PickerDialog::bindGrid(DBGrid *grid, Dataset *ds, const QList<GridColumn> &columns)
{
    grid->setDataSource(ds);
    grid->setColumns(columns);
    grid->datasetModel()->setHighlightCurrentRow(true);
}

void PickerDialog::showStatus(const QString &hint)
{
    StatusPanel1->setText(hint);
    Status->show();
}

void PickerDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A spontaneous event comes from the window system, as after minimizing; acting on it would
    // move the dialog back to the centre and call shown() again.
    if (e->spontaneous())
        return;
    if (m_centred)
        if (QScreen *s = screen())
            move(s->availableGeometry().center() - rect().center());
    shown();
}

} // namespace lb
