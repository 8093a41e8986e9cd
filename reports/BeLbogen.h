#pragma once
// The printed work-record sheet: letterhead, customer, employee, hour type, contact, times, description,
// billed time, optional customer signature and four footer blocks of the customer's firm design.
#include "reports/ReportForm.h"
#include "reports/engine/FirmDesign.h"

#include <QSqlDatabase>

namespace lb {

class Dataset;

class TBeLbogen : public TReportForm {
    Q_OBJECT
public:
    static constexpr qreal DetailHeight = 65;
    static constexpr qreal BlankoDetailHeight = 550; // the blank form's writing area

    // On the work-record database (the "LBconnection" connection when `db` is not given).
    explicit TBeLbogen(QSqlDatabase db = QSqlDatabase(), QObject *parent = nullptr);
    ~TBeLbogen() override;

    // Filters `Query` on the record ("id = %d") and opens it; false when the record has no row
    // (deleted, or its customer, employee or hour type is missing).
    bool OpenRecord(int id);

    // Handlers.
    void berichtBeforePrint();
    bool BDetailBeforePrint();
    bool BrealtimeBeforePrint();
    bool BDetail2BeforePrint();

    Dataset *Query;
    ReportBand *BKopf, *BKopf1, *BDetail, *Brealtime, *BDetail2, *BFuss;
    ReportItem *Kopf, *Logo;
    ReportItem *LKunde, *DKunde, *DBezeichnung, *DDatum, *LMitarbeiter, *DMitarbeitername, *DNr, *LAnsprechpartner,
        *DAnsprechpartner;
    ReportItem *zeit1, *zeit2, *Inhalt;
    ReportItem *LAbzurechnendeZeit, *Ddauerabrechnung;
    ReportItem *Kundenunterschrift;
    ReportItem *MemoF1, *MemoF2, *MemoF3, *MemoF4;

    // The design the last generation used.
    const FirmDesign &design() const { return m_design; }

private:
    void buildQuery();
    void buildReport();

    FirmDesign m_design;
};

} // namespace lb
