/*
 * Shows a text field of the current row as radio buttons and writes a click back to it. An item's
 * index is also its button id in the group, its place in the layout and its place in m_buttons, so
 * setItems() rebuilds them together. refresh() brings the value to the buttons; onClicked() takes
 * a click to the field and calls refresh() when it cannot be written.
 */
#include "core/controls/DbRadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lb {

DBRadioGroup::DBRadioGroup(QWidget *parent) : QGroupBox(parent), DbControl(this), m_group(new QButtonGroup(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(); // the buttons stay together at the top
    connect(m_group, &QButtonGroup::idClicked, this, &DBRadioGroup::onClicked);
}

void DBRadioGroup::setItems(const QStringList &items)
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_items = items;
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], this);
        m_group->addButton(b, i);
        // Inserting at i keeps the buttons above the stretch, which the constructor added first.
        static_cast<QVBoxLayout *>(layout())->insertWidget(i, b);
        m_buttons << b;
    }
    refresh();
}

int DBRadioGroup::itemIndex() const
{
    return m_group->checkedId();
}

void DBRadioGroup::refresh()
{
    m_updating = true;
    const QString value = hasRow() ? fieldValue().toString() : QString();
    // An exact match wins over the scan without case: with the items "a" and "A", a stored "A"
    // checks the second.
    int index = hasRow() ? int(m_items.indexOf(value)) : -1;
    if (index < 0 && hasRow() && !value.isEmpty()) // the column compares without case
        for (int i = 0; i < m_items.size() && index < 0; ++i)
            if (m_items[i].compare(value, Qt::CaseInsensitive) == 0)
                index = i;
    if (index >= 0) {
        m_buttons[index]->setChecked(true);
    } else if (QAbstractButton *checked = m_group->checkedButton()) {
        // An exclusive group keeps one button checked: drop exclusiveness to clear it.
        m_group->setExclusive(false);
        checked->setChecked(false);
        m_group->setExclusive(true);
    }
    m_updating = false;
}

void DBRadioGroup::onClicked(int index)
{
    if (m_updating)
        return;
    if (!canModify() || index < 0 || index >= m_items.size() || !write(m_items[index]))
        refresh(); // shows the stored value again
}

} // namespace lb
