#pragma once
// The holiday window: the holidays the surcharge calculation treats as Sundays, kept directly in
// a grid with a navigator on the shared dataset Data->Feiertage.
#include "ui_Feiertage.h"

#include <QPointer>
#include <QWidget>

namespace lb {

class TFFeiertage : public QWidget, public ::Ui::TFFeiertage {
    Q_OBJECT
public:
    explicit TFFeiertage(QWidget *parent = nullptr);

    void FormCreate();

protected:
    // Stores a pending edit first (a refused one keeps the window open), then the window frees itself.
    // Data->Feiertage stays open.
    void closeEvent(QCloseEvent *event) override;
};

// The one holiday window while it is open.
extern QPointer<TFFeiertage> FFeiertage;

} // namespace lb
