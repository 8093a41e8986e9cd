/*
 * Gives each report form its Report and copies the page set-up into it, so that a derived
 * constructor finds `bericht` ready for its bands and only has to attach datasets and handlers.
 */
#include "reports/ReportForm.h"

#include "reports/engine/ReportHelpers.h"

namespace lb {

TReportForm::TReportForm(const QString &name, const ReportPageSetup &setup, QObject *parent) : QObject(parent)
{
    setObjectName(name);
    bericht = std::make_unique<Report>();
    Report &r = *bericht;
    r.objectName = QStringLiteral("bericht");
    r.PageSize = QPageSize(QPageSize::A4);
    r.Orientation = setup.orientation;
    r.MarginsMm = setup.marginsMm;
    r.Font = ReportFont(setup.fontPoints);
    r.FirstPageHeader = true;
    r.LastPageFooter = true;
    r.PrintIfEmpty = true;
}

TReportForm::~TReportForm() = default;

void TReportForm::berichtPreview()
{
    bericht->Preview();
}

} // namespace lb
