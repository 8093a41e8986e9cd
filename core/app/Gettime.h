#pragma once
// The shared time-span dialog: the work-record window presets start, end and day, runs it modally
// and reads them back on OK.
#include <QPointer>
#include <QDialog>

class QCalendarWidget;
class QLabel;
class QPushButton;
class QTimeEdit;

namespace lb {

class TFgettime : public QDialog {
    Q_OBJECT
public:
    explicit TFgettime(QWidget *owner = nullptr);

    QTimeEdit *zeitvon;
    QTimeEdit *zeitbis;
    QCalendarWidget *kalender;
    QLabel *hinweis; // "Zeiten vollständig eingeben!", hidden until a caller shows it
    QPushButton *Button1;
    QPushButton *Button2;
};

// Created at start-up and kept for the whole run; a caller that finds it unset creates it.
extern QPointer<TFgettime> Fgettime;

} // namespace lb
