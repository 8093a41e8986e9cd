#pragma once
// The radio-button group box of the new-record dialog's form (records/Stdneu.ui names this header).
#include <QGroupBox>
#include <QList>

class QRadioButton;

namespace lb {

// A group box of radio buttons with one chosen item; the items are its radio buttons in the order of the form.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget *parent = nullptr);
    QList<QRadioButton *> Items() const;
    int ItemIndex() const;    // -1 when none is chosen
    void SetItemIndex(int index);
};

} // namespace lb
