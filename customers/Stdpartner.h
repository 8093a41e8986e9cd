#pragma once
// Contact picker "Ansprechpartner wählen": the contacts of one customer by name.
// Callers outside customers/ use lb::PickContact.
#include "core/controls/PickerDialog.h"
#include "core/app/Pickers.h"
#include "ui_Stdpartner.h"

namespace lb {

class TFStdpartner : public PickerDialog, public Ui::TFStdpartner {
    Q_OBJECT
public:
    explicit TFStdpartner(QWidget *parent = nullptr);

    // Runs the picker on the contacts of `kdNr`; on OK stores the chosen name in `partner`, returns true.
    static bool Pick(int kdNr, QString *partner, QWidget *parent = nullptr);

    // The list (the widgets come from the form and the picker frame).
    Dataset *PartnerSQL;

    // Fills the list with the display names ("Vorname Name") of the customer's contacts, ordered by name.
    // Throws DbError.
    void LoadForCustomer(int kdNr);
    // Column "Partner" of the current row; empty when the list is empty or closed.
    QString PartnerSQLPartner() const;

    void TabelleDblClick();
};

} // namespace lb
