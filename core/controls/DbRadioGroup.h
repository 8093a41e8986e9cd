#pragma once
// A group of radio buttons bound to a text field: the items are the texts it offers, the checked item is
// the field's value (none checked when the value is not among them), and a click writes the item's text.
// Its enabled state is the window's alone: without a row it checks nothing and takes no click.
#include "core/controls/DbControls.h"

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

namespace lb {

class DBRadioGroup : public QGroupBox, public DbControl {
    Q_OBJECT
public:
    explicit DBRadioGroup(QWidget *parent = nullptr);
    void setItems(const QStringList &items);
    QStringList items() const { return m_items; }
    // Index of the checked item, -1 when none.
    int itemIndex() const;
    QRadioButton *button(int index) const { return m_buttons.value(index); }
    void refresh() override;

private:
    void onClicked(int index);

    QStringList m_items;
    QList<QRadioButton *> m_buttons;
    QButtonGroup *m_group;
    bool m_updating = false;
};

} // namespace lb
