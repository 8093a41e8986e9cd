#pragma once
// The shared date picker: the caller may preset the calendar, runs it modally and reads DateText.
#include <QPointer>
#include <QDialog>

class QCalendarWidget;
class QPushButton;

namespace lb {

class TKalenderform : public QDialog {
    Q_OBJECT
public:
    explicit TKalenderform(QWidget *owner = nullptr);

    QCalendarWidget *Kalender;
    QPushButton *BTOK;
    QPushButton *BTAbbruch;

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
