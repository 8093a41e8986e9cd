#pragma once
// "Aufschlags-Kalkulation für Wartungsvertrag": the pieces of the last surcharge calculation on this
// connection with their work records and employees, beside them the billed hours and net amount per
// factor. Read-only; loaded once. Several may be open; `fprojektwartungstd` holds the last one made.
#include "core/app/Globals.h"
#include "ui_Projektwartungstd.h"

#include <QWidget>

namespace lb {

class Dataset;
class DBGrid;
class DBNavigator;

class Tfprojektwartungstd : public QWidget, public ::Ui::Tfprojektwartungstd {
    Q_OBJECT
public:
    explicit Tfprojektwartungstd(QWidget *parent = nullptr);

    // A new window, stored in fprojektwartungstd, loaded and shown as a child of the main window.
    static Tfprojektwartungstd *ShowNew(int projectId);

    // Reads the pieces (lb-WV_stundenliste.txt, in order of their start) and the sums per factor
    // (lb-wv_summe.txt). `projectId` is not used: the pieces are those of the last calculation.
    void LoadSurchargeDetails(int projectId);

    Dataset *qStundenWartung, *qStundenSummen;

protected:
    void closeEvent(QCloseEvent *event) override;
};

} // namespace lb
