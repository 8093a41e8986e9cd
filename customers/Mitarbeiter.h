#pragma once
// The employees window "Mitarbeiter bearbeiten": employees listed, created and edited on the shared
// dataset Data->System_MA. A new employee receives a number range of its own, from which its work
// records and the projects it leads draw their numbers.
#include "ui_Mitarbeiter.h"

#include <QPointer>
#include <QWidget>

class QCloseEvent;

namespace lb {

class Dataset;

class TFMitarbeiter : public QWidget, public Ui::TFMitarbeiter {
    Q_OBJECT
public:
    explicit TFMitarbeiter(QWidget *parent = nullptr);

    // Numbers in one employee's range, and the start of the first range.
    static constexpr int RangeSize = 100000;
    static constexpr int FirstRangeStart = 100000;

    Dataset *nrsql; // the highest range end of all employees

    void FormCreate();
    void tbfilterClick();
    // New employee with the range after the highest range end of all employees (active or not).
    void ToolButton1Click();
    void ToolButton2Click();
    // Proposes the initials from first name and surname while they are empty.
    void edKuerzelEnter();
    // Stores pending edits; false (the window stays open) when they are refused.
    bool FormCloseQuery();
    // Stores the row when it is being edited; false when a control refused its typed text.
    bool PostIfEditing();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The one employees window while it is open.
extern QPointer<TFMitarbeiter> FMitarbeiter;

} // namespace lb
