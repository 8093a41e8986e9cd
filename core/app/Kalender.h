#pragma once
// The shared date picker: the caller may preset the calendar, runs it modally and reads DateText.
#include "ui_Kalender.h"

#include <QPointer>
#include <QDialog>

namespace lb {

class TKalenderform : public QDialog, public ::Ui::TKalenderform {
    Q_OBJECT
public:
    explicit TKalenderform(QWidget *owner = nullptr);

    // The chosen date as German short date text (dd.mm.yyyy); empty after cancel.
    QString DateText;

    void BTOKClick();
    void BTAbbruchClick();
    void reject() override; // the window's close button and Escape cancel too

protected:
    void showEvent(QShowEvent *event) override;
};

// Set by the caller that created the picker.
extern QPointer<TKalenderform> Kalenderform;

} // namespace lb
