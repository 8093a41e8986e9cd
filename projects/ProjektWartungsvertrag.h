#pragma once
// "Projekt für Wartungsvertrag aufbereiten": the small stay-on-top window that shows the customer number
// while the surcharge calculation (projects/Surcharges.h) runs for one project, and closes itself after.
#include "ui_ProjektWartungsvertrag.h"

#include <QWidget>

namespace lb {

class TFProjektWartungsvertrag : public QWidget, public ::Ui::TFProjektWartungsvertrag {
    Q_OBJECT
public:
    // A window of its own above `owner` (the project window), freed when it closes.
    explicit TFProjektWartungsvertrag(QWidget *owner = nullptr);

    int CustomerKdNr = 0;  // Adr.KDNR of the project's customer
    int ProjectId = 0;     // Projekt.id
    int RoundingStep = 15; // billing step in minutes, set at every run

    // The click of btWartung, which is never shown: the calculation for ProjectId and CustomerKdNr on the main
    // connection; closes the window when done.
    // Throws DbError: the window then stays open and the previous pieces stay.
    void btWartungClick();
};

} // namespace lb
