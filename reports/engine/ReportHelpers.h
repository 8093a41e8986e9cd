#pragma once
// Small helpers the report forms share.
#include <QFont>
#include <QSqlDatabase>
#include <initializer_list>

class QObject;

namespace lb {

// Arial at `points`, as the report forms are designed.
QFont ReportFont(qreal points, bool bold = false, bool underline = false);
// `db`, or the work-record connection when `db` is not valid.
QSqlDatabase ReportConnection(QSqlDatabase db);

class Dataset;
class ReportBand;

// The look-up source of employee names: `id`, `MName` ("Name, Vorname") and `Kuerzel`, by name.
Dataset *EmployeeNames(QSqlDatabase db, QObject *parent);

// Labels of a column header: object name, left edge and caption of each.
struct HeaderLabel {
    const char *name;
    qreal left;
    const char *caption;
};
void AddHeaderLabels(ReportBand *band, std::initializer_list<HeaderLabel> labels);

class ReportItem;
// A right-aligned label or data text of `width` whose right edge stands at `right`.
ReportItem *rightLabel(ReportBand *band, const QString &name, qreal right, qreal top, qreal width,
                       const QString &caption);
ReportItem *rightField(ReportBand *band, const QString &name, qreal right, qreal top, qreal width,
                       const QString &field, const QString &mask = {});
// A right-aligned sum of `field` of `width` whose right edge stands at `right`.
ReportItem *rightSum(ReportBand *band, const QString &name, qreal right, qreal top, qreal width, const QString &field,
                     const QString &mask);

// The report's title (ReportTitle at print time) in Arial `points`.
ReportItem *addReportTitle(ReportBand *band, const QString &name, qreal left, qreal top, qreal width, qreal points,
                           bool bold);
// The print date "dd.mm.yyyy", right-aligned, 150 wide, ending at `right`.
ReportItem *addPrintDate(ReportBand *band, const QString &name, qreal right, qreal top);
// The page number ("<prefix><n>"), right-aligned, 150 wide, ending at `right`.
ReportItem *addPageNumber(ReportBand *band, const QString &name, qreal right, qreal top, const QString &prefix = {});
// A word-wrapped data text `height` high that grows with its text (and may split across pages).
ReportItem *addStretchingText(ReportBand *band, const QString &name, qreal left, qreal top, qreal width, qreal height,
                              const QString &field);

} // namespace lb
