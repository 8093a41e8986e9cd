#pragma once
// The dialog "Kommunikation zum Ansprechpartner": type and text of the communication entry that
// Data->AdrKommunikation holds in insert. OK and "Abbruch" only close it; the caller posts or cancels.
#include <QDialog>

class QPushButton;

namespace lb {

class DBEdit;
class DBLookupComboBox;

class TFadrkommunikationEdit : public QDialog {
    Q_OBJECT
public:
    explicit TFadrkommunikationEdit(QWidget *parent = nullptr);

    DBLookupComboBox *editTyp;
    DBEdit *editText;
    QPushButton *Button1, *Button2;

protected:
    void showEvent(QShowEvent *e) override;
};

} // namespace lb
