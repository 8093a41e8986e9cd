#pragma once
// The base of the report forms: the report `bericht` with the form's page set-up and the preview event.
// A form adds its datasets, bands and handlers; it is never shown itself.
#include "reports/engine/ReportEngine.h"

#include <QObject>
#include <memory>

namespace lb {

// Page set-up of a report form. Every form prints on A4 with a first-page header and a last-page
// footer, also when it has no rows.
struct ReportPageSetup {
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsMm{10, 10, 10, 10};
    qreal fontPoints = 10;
};

class TReportForm : public QObject {
    Q_OBJECT
public:
    ~TReportForm() override;

    // The preview event: shows the report in a new preview window; returns when that window has closed.
    void berichtPreview();

    std::unique_ptr<Report> bericht;

protected:
    TReportForm(const QString &name, const ReportPageSetup &setup, QObject *parent);
};

} // namespace lb
