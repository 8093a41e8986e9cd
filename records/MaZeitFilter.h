#pragma once
// "Filter setzen": the period, billing state and hour type the employee-time window filters its
// work records by. Created once by that window and kept with its settings between calls.
#include "ui_MaZeitFilter.h"

#include <QDialog>
#include <QPointer>

class QButtonGroup;

namespace lb {

class DateField;

class TFMaZeitFilter : public QDialog, public ::Ui::TFMaZeitFilter {
    Q_OBJECT
public:
    explicit TFMaZeitFilter(QWidget *owner = nullptr);

    QButtonGroup *Abrechnung; // 0 all, 1 billed, 2 open

    // U_Std_Typen.id of the chosen type; 0 for "(alle Typen)".
    int chosenTypeId() const;

    void FormCreate();
    void MonatboxChange();
    void JahrChange();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();

    void accept() override; // a typed date that cannot be read keeps the dialog open
};

// The filter dialog while the employee-time window keeps it.
extern QPointer<TFMaZeitFilter> FMaZeitFilter;

} // namespace lb
