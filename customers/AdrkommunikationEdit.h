#pragma once
// The dialog "Kommunikation zum Ansprechpartner": type and text of the communication entry that
// Data->AdrKommunikation holds in insert. OK and "Abbruch" only close it; the caller posts or cancels.
#include "ui_AdrkommunikationEdit.h"

#include <QDialog>

namespace lb {

class TFadrkommunikationEdit : public QDialog, public ::Ui::TFadrkommunikationEdit {
    Q_OBJECT
public:
    explicit TFadrkommunikationEdit(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *e) override;
};

} // namespace lb
