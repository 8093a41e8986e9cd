#pragma once
// Project statements: the plain statement of a project's work records, the surcharge statement of the
// priced pieces of the last surcharge calculation, and the hours summed per surcharge factor.
#include "reports/ReportForm.h"

#include <QSqlDatabase>
#include <functional>

namespace lb {

class Dataset;

// "25", "12,5", "0": a surcharge factor as percent above the plain rate, shortest German text.
QString SurchargePercent(double factor);
// The sums' text: "ohne" for factor 1, else SurchargePercent + " %".
QString SurchargeSumText(double factor);
// Loads TxtFolder + `file` into `logo` and right-aligns it at `rightEdge`; a missing file shows the
// error and leaves the report without a logo.
void LoadReportLogo(ReportItem *logo, const QString &file, qreal rightEdge);

// The bands both statements share: title with the logo, column header, a row per piece with its date
// span, employee, contact, type and hours, the description with the travel label, the sum with the
// travel count, and the print date. `Projekt1` is the project's head, `Projekt2` the rows.
class TProjectStatement : public TReportForm {
    Q_OBJECT
public:
    ~TProjectStatement() override;

    // Handlers.
    virtual void berichtBeforePrint(); // the travel count starts afresh with every generation
    bool DetailBeforePrint();
    bool StdChildInhaltBeforePrint(); // the travel label under a row whose travel counts
    bool SummaryBand1BeforePrint();   // "(n x Anfahrt)" when any travel counted

    int AnfahrtAnzahl = 0;
    bool AnfahrtMarke = false; // the current row's travel counts

    Dataset *Projekt1, *Projekt2;
    ReportBand *TitleBand1, *ColumnHeaderBand1, *Detail, *StdChildInhalt, *SummaryBand1, *PageFooterBand1;
    ReportItem *Logo, *sDatum, *lDauerA, *einhalt, *Anfahrt, *sAnfahrt;

protected:
    // Where the two statements differ in their shared bands.
    struct Layout {
        qreal titleHeight;
        qreal detailPoints;
        qreal columns[6];        // employee, contact and type: left edge and width of each
        const char *hoursCaption; // the hours column's header, right-aligned at 690 ...
        qreal hoursCaptionWidth;  // ... this wide
        qreal hoursWidth;         // the row's hours, right-aligned at 690
        qreal descriptionLeft;
        qreal travelLeft;         // the travel count in the summary
        const char *sumField;
    };
    TProjectStatement(QSqlDatabase db, const QString &name, const Layout &layout, QObject *parent);

    // The texts of the current row of Projekt2, and whether its travel counts.
    struct RowText {
        QString date, hours;
        bool travel = false;
    };
    virtual RowText rowText() = 0;

    // A head line: `caption` (9 point) at the left and the value (10 point) at 100.
    void addHeadLine(ReportBand *band, const char *labelName, const char *valueName, qreal top,
                     const QString &caption, qreal width, std::function<QVariant()> value);
    // The print-date footer, then the logo; last, as a missing logo shows a message.
    void addFooterAndLogo();
};

class TBeProjektabrechnung : public TProjectStatement {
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

    Dataset *uadr, *System_MA;
    ReportBand *ChildBand1;

protected:
    RowText rowText() override; // every row with travel counts
};

class TBeProjektabrechnung2 : public TProjectStatement {
    Q_OBJECT
public:
    explicit TBeProjektabrechnung2(QSqlDatabase db = QSqlDatabase(), QObject *parent = nullptr);
    ~TBeProjektabrechnung2() override;

    // The head from "lb-projektabrechnung2titel.txt" and the pieces from "lb-projektstd-Aufschlag.txt",
    // read from this connection's own scratch table.
    void OpenProject(int projektId);

    void berichtBeforePrint() override;

    int LetzteNr = -1;
    ReportItem *lAufschlag;

protected:
    RowText rowText() override; // a record cut into pieces counts its travel once
};

class TbWartungssumme : public TReportForm {
    Q_OBJECT
public:
    // Opens `summen` on this connection's scratch table.
    explicit TbWartungssumme(QSqlDatabase db = QSqlDatabase(), QObject *parent = nullptr);
    ~TbWartungssumme() override;

    bool DetailBand1BeforePrint();

    Dataset *summen;
    ReportBand *ColumnHeaderBand1, *DetailBand1;
    ReportItem *lAufschlag, *Summe;
};

} // namespace lb
