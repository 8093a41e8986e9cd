#pragma once
// Project statements: the plain statement of a project's work records, the surcharge statement of the
// priced pieces of the last surcharge calculation, and the hours summed per surcharge factor.
#include "reports/engine/ReportEngine.h"

#include <QObject>
#include <QSqlDatabase>
#include <memory>

namespace lb {

class Dataset;

// "25", "12,5", "0": a surcharge factor as percent above the plain rate, shortest German text.
QString SurchargePercent(double factor);
// The sums' text: "ohne" for factor 1, else SurchargePercent + " %".
QString SurchargeSumText(double factor);
// Loads TxtFolder + `file` into `logo` and right-aligns it at `rightEdge`; a missing file shows the
// error and leaves the report without a logo.
void LoadReportLogo(ReportItem *logo, const QString &file, qreal rightEdge);

class TBeProjektabrechnung : public QObject {
    Q_OBJECT
public:
    // On the work-record database (the "LBconnection" connection when `db` is not given).
    explicit TBeProjektabrechnung(QSqlDatabase db = QSqlDatabase(), QObject *parent = nullptr);
    ~TBeProjektabrechnung() override;

    // Opens uadr, System_MA, the project (Projekt1) and its rows (Projekt2, from "lb-prabrechnung.txt"
    // without the travel type). False when the project has no rows.
    bool OpenProject(int projektId, int travelTypeId);
    // Name1 of the project's customer.
    QString KundeName() const;

    void berichtBeforePrint();
    bool DetailBeforePrint();
    bool StdChildInhaltBeforePrint();
    bool SummaryBand1BeforePrint();
    void berichtPreview();

    int AnfahrtAnzahl = 0;

    Dataset *uadr, *System_MA, *Projekt1, *Projekt2;
    std::unique_ptr<Report> bericht;
    ReportBand *TitleBand1, *ChildBand1, *ColumnHeaderBand1, *Detail, *StdChildInhalt, *SummaryBand1,
        *PageFooterBand1;
    ReportItem *Logo, *sDatum, *lDauerA, *einhalt, *Anfahrt, *sAnfahrt;
};

class TBeProjektabrechnung2 : public QObject {
    Q_OBJECT
public:
    explicit TBeProjektabrechnung2(QSqlDatabase db = QSqlDatabase(), QObject *parent = nullptr);
    ~TBeProjektabrechnung2() override;

    // The head from "lb-projektabrechnung2titel.txt" and the pieces from "lb-projektstd-Aufschlag.txt",
    // read from this connection's own scratch table.
    void OpenProject(int projektId);

    void berichtBeforePrint();
    bool DetailBeforePrint();
    bool StdChildInhaltBeforePrint();
    bool SummaryBand1BeforePrint();
    void berichtPreview();

    int AnfahrtAnzahl = 0;
    int LetzteNr = -1;
    bool AnfahrtMarke = false;

    Dataset *Projekt1, *Projekt2;
    std::unique_ptr<Report> bericht;
    ReportBand *TitleBand1, *ColumnHeaderBand1, *Detail, *StdChildInhalt, *SummaryBand1, *PageFooterBand1;
    ReportItem *Logo, *sDatum, *lAufschlag, *lDauerA, *einhalt, *Anfahrt, *sAnfahrt;
};

class TbWartungssumme : public QObject {
    Q_OBJECT
public:
    // Opens `summen` on this connection's scratch table.
    explicit TbWartungssumme(QSqlDatabase db = QSqlDatabase(), QObject *parent = nullptr);
    ~TbWartungssumme() override;

    bool DetailBand1BeforePrint();
    void berichtPreview();

    Dataset *summen;
    std::unique_ptr<Report> bericht;
    ReportBand *ColumnHeaderBand1, *DetailBand1;
    ReportItem *lAufschlag, *Summe;
};

} // namespace lb
