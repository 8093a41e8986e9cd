/*
 * Builds the pieces reports share: the base font, the database connection, an employee name
 * dataset, and preconfigured items placed on a band. The item helpers go through the band's own
 * add functions, then adjust the returned item, so callers can change it further before layout.
 * Several take the right edge of a column instead of its left, which lets headings, values and
 * sums line up on one coordinate.
 */
#include "reports/engine/ReportHelpers.h"

#include "core/data/Data.h"
#include "core/data/Dataset.h"
#include "core/data/Employees.h"
#include "reports/engine/ReportEngine.h"

namespace lb {

QFont ReportFont(qreal points, bool bold, bool underline)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setUnderline(underline);
    return f;
}

QSqlDatabase ReportConnection(QSqlDatabase db)
{
    // The false argument keeps Qt from opening the named connection as a side effect of looking it
    // up.
    return db.isValid() ? db : QSqlDatabase::database(QString::fromLatin1(TData::ConnectionName), false);
}

Dataset *EmployeeNames(QSqlDatabase db, QObject *parent)
{
    auto *ds = new Dataset(db, parent);
    ds->setObjectName(QStringLiteral("System_MA"));
    ds->setSql(EmployeeNamesSql(EmployeeScope::All, EmployeeNameForm::LastFirst));
    return ds;
}

void AddHeaderLabels(ReportBand *band, std::initializer_list<HeaderLabel> labels)
{
    // Captions are decoded as UTF-8 and may hold umlauts; names are read as Latin-1.
    for (const HeaderLabel &l : labels)
        band->addLabel(QString::fromLatin1(l.name), l.left, 2, QString::fromUtf8(l.caption));
}

ReportItem *rightLabel(ReportBand *band, const QString &name, qreal right, qreal top, qreal width,
                       const QString &caption)
{
    // With right = 700 and width = 80 the label starts at 620. The width must be set afterwards
    // because addLabel takes none, and right alignment needs a box to align in.
    ReportItem *l = band->addLabel(name, right - width, top, caption);
    l->Width = width;
    l->Alignment = Qt::AlignRight;
    return l;
}

ReportItem *rightField(ReportBand *band, const QString &name, qreal right, qreal top, qreal width,
                       const QString &field, const QString &mask)
{
    ReportItem *t = band->addDataText(name, right - width, top, width, field, mask);
    t->Alignment = Qt::AlignRight;
    return t;
}

ReportItem *rightSum(ReportBand *band, const QString &name, qreal right, qreal top, qreal width, const QString &field,
                     const QString &mask)
{
    // No alignment is set here, since addSum already right-aligns.
    return band->addSum(name, right - width, top, width, field, mask);
}

ReportItem *addReportTitle(ReportBand *band, const QString &name, qreal left, qreal top, qreal width, qreal points,
                           bool bold)
{
    ReportItem *title = band->addDataText(name, left, top, width, {});
    title->Font = ReportFont(points, bold);
    Report *report = band->report();
    // The title is read when the expression runs, so a ReportTitle changed after this call still
    // prints. The captured pointer is valid as long as the report that owns the band.
    title->Expression = [report] { return QVariant(report->ReportTitle); };
    return title;
}

ReportItem *addPrintDate(ReportBand *band, const QString &name, qreal right, qreal top)
{
    ReportItem *date = band->addItem(ItemKind::PrintDate, name, right - 150, top, 150, 15);
    date->Alignment = Qt::AlignRight;
    date->Mask = QStringLiteral("dd.mm.yyyy");
    return date;
}

ReportItem *addPageNumber(ReportBand *band, const QString &name, qreal right, qreal top, const QString &prefix)
{
    ReportItem *page = band->addItem(ItemKind::PageNumber, name, right - 150, top, 150, 15);
    // The %1 stays in the caption as the placeholder for the page number.
    page->Caption = prefix + QStringLiteral("%1");
    page->Alignment = Qt::AlignRight;
    return page;
}

ReportItem *addStretchingText(ReportBand *band, const QString &name, qreal left, qreal top, qreal width, qreal height,
                              const QString &field)
{
    ReportItem *t = band->addDataText(name, left, top, width, field);
    // addDataText takes no height, so the starting height is set here; AutoStretch lets the item
    // grow beyond it.
    t->Height = height;
    t->WordWrap = true;
    t->AutoStretch = true;
    return t;
}

} // namespace lb
