#include "core/controls/PickerDialog.h"

#include "core/data/Dataset.h"
#include "core/controls/Modal.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSqlDatabase>
#include <QStatusBar>
#include <QVBoxLayout>

namespace lb {

PickerDialog::PickerDialog(const QString &objectName, const QString &caption, QWidget *parent) : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Abbruch"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    connect(Button1, &QPushButton::clicked, this, [this] {
        okClicked();
        accept();
    });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

bool PickerDialog::loadAndRun(const std::function<void()> &load)
{
    try {
        load();
    } catch (const std::exception &e) {
        ShowError(e);
        return false;
    }
    return ExecModal(*this) == QDialog::Accepted;
}

Dataset *PickerDialog::makeQuery(const char *name)
{
    auto *ds = new Dataset(QSqlDatabase::database(QStringLiteral("LBconnection"), false), this);
    ds->setObjectName(QLatin1String(name));
    return ds;
}

DBGrid *PickerDialog::makeGrid(const char *name, Dataset *ds, const QList<GridColumn> &columns)
{
    auto *grid = new DBGrid(this);
    grid->setObjectName(QLatin1String(name));
    grid->setDataSource(ds);
    grid->setColumns(columns);
    grid->datasetModel()->setHighlightCurrentRow(true);
    return grid;
}

QStatusBar *PickerDialog::makeStatus(const QString &hint, QLabel **panel0, QLabel **panel1)
{
    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("Status"));
    status->setSizeGripEnabled(false);
    *panel0 = new QLabel(this);
    (*panel0)->setObjectName(QStringLiteral("StatusPanel0"));
    *panel1 = new QLabel(hint, this);
    (*panel1)->setObjectName(QStringLiteral("StatusPanel1"));
    status->addWidget(*panel0, 1);
    status->addWidget(*panel1, 3);
    return status;
}

void PickerDialog::layOutListAndButtons(QWidget *list)
{
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    buttons->addStretch(1);
    auto *outer = new QHBoxLayout(this);
    outer->addWidget(list, 1);
    outer->addLayout(buttons);
}

void PickerDialog::layOutWithStatus(QLayout *list, QLayout *side, QStatusBar *status)
{
    auto *body = new QHBoxLayout;
    body->addLayout(list, 1);
    body->addLayout(side);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 0);
    outer->addLayout(body, 1);
    outer->addWidget(status);
}

void PickerDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (e->spontaneous())
        return;
    if (m_centred)
        if (QScreen *s = screen())
            move(s->availableGeometry().center() - rect().center());
    shown();
}

} // namespace lb
