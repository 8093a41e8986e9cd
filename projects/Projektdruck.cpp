/*
 * Sets up the print options dialog and translates between its radio groups and plain indexes. An
 * index is a button's position among the direct children of its group, looked up anew on each
 * call, so the order of the buttons in the form defines the values callers see. Getters and
 * setters share this lookup through the helpers below.
 */
#include "projects/Projektdruck.h"

#include "core/data/Rights.h"
#include "core/data/Session.h"

#include <QRadioButton>

namespace lb {

namespace {
QList<QRadioButton *> itemsOf(const QGroupBox *group)
{
    return group->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly);
}

int indexOf(const QGroupBox *group)
{
    const QList<QRadioButton *> items = itemsOf(group);
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->isChecked())
            return i;
    return -1;
}

// An index outside the group leaves the present choice alone; passing -1 therefore does not clear
// it.
void choose(const QGroupBox *group, int index)
{
    const QList<QRadioButton *> items = itemsOf(group);
    if (index >= 0 && index < items.size())
        items[index]->setChecked(true);
}
} // namespace

TFProjektdruck::TFProjektdruck(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    setFixedSize(size());
    // The number is shown, not edited.
    Projektnr->setBackgroundRole(QPalette::Button);
    Projektnr->setAutoFillBackground(true);
    // A line edit paints its field with the Base colour, so that role has to take the button
    // colour.
    QPalette p = Projektnr->palette();
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    Projektnr->setPalette(p);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

void TFProjektdruck::FormCreate()
{
    // The surcharge statement is for users with the surcharge right only.
    if (!session().hasRight(Right::Surcharges))
        delete Typ->findChild<QRadioButton *>(QStringLiteral("TypAbrechnung"));
    // The button above is deleted, not hidden, because itemsOf would still count a hidden one and
    // choose could still check it.
    SetTypIndex(0);
}

void TFProjektdruck::SetPrintProject(int Nr, const QString &Titel_)
{
    Projektnr->setText(QString::number(Nr));
    Titel->setText(Titel_);
}

int TFProjektdruck::ZielIndex() const { return indexOf(Ziel); }
void TFProjektdruck::SetZielIndex(int index) { choose(Ziel, index); }
int TFProjektdruck::TypIndex() const { return indexOf(Typ); }
void TFProjektdruck::SetTypIndex(int index) { choose(Typ, index); }
QList<QRadioButton *> TFProjektdruck::TypItems() const { return itemsOf(Typ); }

} // namespace lb
