#pragma once
// The dialog "Aufschläge einstellen" of the command "Standard": business hours, evening end and the three
// surcharge factors from which the customer's default surcharge windows are made. OK checks all six values
// first; a bad one is named and keeps the dialog open on its field.
#include "customers/CustomerRules.h"
#include "ui_Adraufschlaege.h"

#include <QDialog>

class QLineEdit;

namespace lb {

class Tfadraufschlaege : public QDialog, public ::Ui::Tfadraufschlaege {
    Q_OBJECT
public:
    explicit Tfadraufschlaege(QWidget *owner = nullptr);

    // The values read on OK.
    SurchargeTerms Terms;

    // The values as typed (times as the mask shows them).
    SurchargeInput input() const;
    QLineEdit *edit(SurchargeField field) const;

    void accept() override;

protected:
    void showEvent(QShowEvent *e) override;
};

} // namespace lb
