#pragma once
// The dialog "Adresse anlegen": a new customer with name, address, hourly rate and billing cycle. "&Anlegen"
// stores it at once in Data->Adr with the automatic number and, when the user typed a number of their own,
// gives it that number if it is free; the dialog then closes whatever happened, except for an hourly rate that
// is no number: nothing is stored and the dialog stays open on it.
#include "ui_Adrins.h"

#include <QDialog>

namespace lb {

class Tfadrins : public QDialog, public ::Ui::Tfadrins {
    Q_OBJECT
public:
    explicit Tfadrins(QWidget *parent = nullptr);

    // "&Anlegen": stores the customer (nothing without a name); false when the dialog stays open.
    bool Button1Click();

protected:
    void showEvent(QShowEvent *e) override;
};

} // namespace lb
