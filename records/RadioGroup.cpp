/*
 * Stores no index of its own: reading and setting the choice both walk the direct child radio
 * buttons, whose order gives the item numbers.
 */
#include "records/RadioGroup.h"

#include <QRadioButton>

namespace lb {

TRadioGroup::TRadioGroup(QWidget *parent) : QGroupBox(parent) {}

QList<QRadioButton *> TRadioGroup::Items() const
{
    return findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly);
}

int TRadioGroup::ItemIndex() const
{
    const QList<QRadioButton *> items = Items();
    for (int i = 0; i < items.size(); ++i)
        if (items[i]->isChecked())
            return i;
    return -1;
}

// An index outside the list, -1 included, leaves the choice unchanged.
void TRadioGroup::SetItemIndex(int index)
{
    const QList<QRadioButton *> items = Items();
    if (index >= 0 && index < items.size())
        items[index]->setChecked(true);
}

} // namespace lb
