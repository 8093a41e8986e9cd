/*
 * Lays a report's bands out into pages of drawing operations, which can then be shown, printed or
 * written without the data. A Report holds bands, their items and a data source; Prepare hands it
 * to a Layouter, whose run() walks the rows, detects group changes, keeps the sums and sends each
 * band through printChain, measure, place and emitPart. The vertical position and the current page
 * are shared by these steps, so bands must be printed in their order on paper. Page numbers are
 * filled in last, when the page count is known.
 */
#include "reports/engine/ReportEngine.h"

#include "core/data/Dataset.h"
#include "core/data/DisplayFormat.h"
#include "reports/engine/ReportPicture.h"
#include "reports/engine/TextMeasure.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace lb {

// ---------------------------------------------------------------------------------------------
// Pages

QSizeF ReportPage::sizePx() const
{
    QSizeF mm = pageSize.size(QPageSize::Millimeter);
    // Page sizes are taken as upright, so landscape swaps width and height before the change to
    // pixels.
    if (orientation == QPageLayout::Landscape)
        mm.transpose();
    return mm * PxPerMm;
}

PreparedPtr ComposePages(const QList<PreparedPtr> &parts, const QString &title)
{
    auto out = std::make_shared<PreparedReport>();
    out->title = title;
    // Pages are taken over as laid out, so each part keeps the page numbers and the page total of
    // its own run. Null parts are skipped.
    for (const PreparedPtr &p : parts)
        if (p)
            out->pages += p->pages;
    return out;
}

// ---------------------------------------------------------------------------------------------
// Data

int DatasetData::count()
{
    return m_ds && m_ds->Active() ? m_ds->RecordCount() : 0;
}

void DatasetData::setRow(int index)
{
    // Rows count from 0 and record numbers from 1, so row 0 is record 1. The record number is
    // checked as well because other code may have moved the dataset since the last call.
    if (index == m_row && m_ds->RecNo() == index + 1)
        return;
    m_ds->setRecNo(index + 1);
    m_row = index;
}

QVariant DatasetData::value(const QString &field)
{
    return m_ds->value(field);
}

TableData::TableData(const QStringList &columns, QVector<QVariantList> rows) : m_rows(std::move(rows))
{
    // Names are stored in lower case to match value(), which looks them up that way. If two
    // columns differ only in case, the later one wins.
    for (int i = 0; i < columns.size(); ++i)
        m_columns.insert(columns.at(i).toLower(), i);
}

QVariant TableData::value(const QString &field)
{
    const int c = m_columns.value(field.toLower(), -1);
    // An unknown column or a position outside the table gives an invalid value, and so does a row
    // shorter than the column list.
    if (c < 0 || m_row < 0 || m_row >= m_rows.size())
        return {};
    return m_rows.at(m_row).value(c);
}

// ---------------------------------------------------------------------------------------------
// Design

ReportBand::ReportBand(Report *report, BandType type, const QString &name, qreal height)
    : Type(type), objectName(name), Height(height), Font(report->Font), m_report(report)
{
}

ReportItem *ReportBand::item(const QString &name) const
{
    for (const auto &i : Items)
        if (i->objectName == name)
            return i.get();
    return nullptr;
}

ReportItem *ReportBand::addItem(ItemKind kind, const QString &name, qreal left, qreal top, qreal width, qreal height)
{
    auto item = std::make_unique<ReportItem>(kind, name);
    item->Left = left;
    item->Top = top;
    item->Width = width;
    item->Height = height;
    // The font is copied here, so a later change to the band's font does not reach items that were
    // already added.
    item->Font = Font;
    Items.push_back(std::move(item));
    return Items.back().get();
}

ReportItem *ReportBand::addLabel(const QString &name, qreal left, qreal top, const QString &caption)
{
    ReportItem *i = addItem(ItemKind::Label, name, left, top);
    i->Caption = caption;
    return i;
}

ReportItem *ReportBand::addDataText(const QString &name, qreal left, qreal top, qreal width, const QString &field,
                                    const QString &mask)
{
    ReportItem *i = addItem(ItemKind::DataText, name, left, top, width);
    i->DataField = field;
    i->Mask = mask;
    return i;
}

ReportItem *ReportBand::addSum(const QString &name, qreal left, qreal top, qreal width, const QString &field,
                               const QString &mask)
{
    ReportItem *i = addDataText(name, left, top, width, field, mask);
    // A sum is a data text of another kind: the same field and mask, but textOf prints the
    // collected total instead of the current value.
    i->Kind = ItemKind::Sum;
    i->Alignment = Qt::AlignRight;
    return i;
}

ReportItem *ReportBand::addLine(const QString &name, qreal x1, qreal y1, qreal x2, qreal y2)
{
    // Width and height hold the distance to the end point, so a line from (10, 20) to (110, 20)
    // has width 100 and height 0. They are negative for a line drawn to the left or upwards.
    return addItem(ItemKind::Line, name, x1, y1, x2 - x1, y2 - y1);
}

Report::Report()
{
    Font = QFont(QStringLiteral("Arial"));
    Font.setPointSizeF(10);
}

Report::~Report() = default;

void Report::setDataset(Dataset *ds)
{
    m_data = ds ? std::make_shared<DatasetData>(ds) : nullptr;
}

void Report::setData(std::shared_ptr<ReportData> data)
{
    m_data = std::move(data);
}

QVariant Report::value(const QString &field) const
{
    return m_data ? m_data->value(field) : QVariant();
}

ReportBand *Report::addBand(BandType type, const QString &name, qreal height)
{
    m_bands.push_back(std::make_unique<ReportBand>(this, type, name, height));
    return m_bands.back().get();
}

ReportBand *Report::addChildBand(ReportBand *parent, const QString &name, qreal height)
{
    ReportBand *child = addBand(BandType::Child, name, height);
    child->Font = parent->Font;
    // The new child goes to the end of the parent's chain, so children print in the order in which
    // they were added.
    ReportBand *last = parent;
    while (last->ChildBand)
        last = last->ChildBand;
    last->ChildBand = child;
    return child;
}

ReportBand *Report::addGroupHeader(const QString &name, qreal height, const QString &field)
{
    ReportBand *b = addBand(BandType::GroupHeader, name, height);
    b->GroupField = field;
    return b;
}

ReportBand *Report::addGroupFooter(ReportBand *header, const QString &name, qreal height)
{
    ReportBand *b = addBand(BandType::GroupFooter, name, height);
    // Both links are needed: run() goes from header to footer to print it, and from footer to
    // header to find the group level of its sums.
    b->HeaderBand = header;
    header->FooterBand = b;
    return b;
}

ReportBand *Report::band(const QString &name) const
{
    for (const auto &b : m_bands)
        if (b->objectName == name)
            return b.get();
    return nullptr;
}

ReportItem *Report::item(const QString &name) const
{
    for (const auto &b : m_bands)
        if (ReportItem *i = b->item(name))
            return i;
    return nullptr;
}

QSizeF Report::pageSizePx() const
{
    ReportPage p;
    p.pageSize = PageSize;
    p.orientation = Orientation;
    return p.sizePx();
}

qreal Report::contentWidth() const
{
    return pageSizePx().width() - (MarginsMm.left() + MarginsMm.right()) * PxPerMm;
}

// ---------------------------------------------------------------------------------------------
// Layout

namespace {

// Tolerance for comparing positions, so that rounding in added heights does not push a band that
// just fits onto the next page.
constexpr qreal Eps = 0.01;

bool isStretching(const ReportItem &i)
{
    return i.AutoStretch && i.isText();
}

// One item's content for one print of its band.
struct PlacedItem {
    ReportItem *item = nullptr;
    TextBlock block;     // text items
    QSizeF size;         // resolved size of the item (auto width, stretched height)
    int firstLine = 0;   // stretching items: first line not yet printed
};

// One print of a band, possibly in several parts when it splits across pages.
struct BandPrint {
    ReportBand *band = nullptr;
    qreal height = 0;
    QVector<PlacedItem> items;
    bool fixedDone = false; // fixed items are printed with the first part only
    bool splittable() const
    {
        for (const PlacedItem &p : items)
            if (isStretching(*p.item))
                return true;
        return false;
    }
};

struct PageNumberSlot {
    int page;
    QPointF origin;
    ReportItem *item;
};

class Layouter {
public:
    Layouter(Report &report, const ReportProgress &progress) : R(report), m_progress(progress) {}

    PreparedPtr run();

private:
    // Flow
    void startPage();
    void endPage(bool last);
    void newPage()
    {
        endPage(false);
        startPage();
    }
    bool decide(ReportBand *b);
    void printChain(ReportBand *head, bool fixedBand);
    void place(BandPrint &bp, bool fixedBand);

    // Content
    BandPrint measure(ReportBand *b);
    QString textOf(ReportItem &i);
    void emitPart(BandPrint &bp, qreal y, qreal partHeight, const QVector<int> &lineEnds);
    void emitText(const TextBlock &block, qreal x, qreal y, const QFont &font, const QColor &color, int fromLine,
                  int toLine, qreal shift);
    void emitFrame(int sides, const QRectF &r, qreal pen);
    qreal minFirstPart(const BandPrint &bp) const;

    // Groups and sums
    QVariant groupKey(ReportBand *header);
    void resetSums(int fromLevel);
    void addToSums();

    Report &R;
    ReportProgress m_progress;
    ReportData *m_data = nullptr;
    std::shared_ptr<PreparedReport> m_out;
    ReportPage *m_page = nullptr;
    QSizeF m_pagePx;
    qreal m_left = 0, m_top = 0, m_width = 0;
    qreal m_y = 0, m_bodyStart = 0, m_bottom = 0;
    QVector<BandPrint> m_footer;
    QVector<PageNumberSlot> m_pageNumbers;
    QDateTime m_printTime;

    ReportBand *m_title = nullptr, *m_pageHeader = nullptr, *m_columnHeader = nullptr, *m_detail = nullptr,
               *m_summary = nullptr, *m_pageFooter = nullptr;
    QVector<ReportBand *> m_groups;
    QHash<ReportItem *, double> m_sums;
    QHash<ReportItem *, int> m_sumLevel; // group level whose header resets the sum; -1: the whole report
};

PreparedPtr Layouter::run()
{
    m_out = std::make_shared<PreparedReport>();
    m_out->title = R.ReportTitle;
    // Taken before the handler runs, so that BeforePrint already finds the data on its first row.
    m_data = R.data();
    m_printTime = R.PrintDateTime.isValid() ? R.PrintDateTime : QDateTime::currentDateTime();
    m_pagePx = R.pageSizePx();
    m_left = R.MarginsMm.left() * PxPerMm;
    m_top = R.MarginsMm.top() * PxPerMm;
    m_width = R.contentWidth();

    int rows = m_data ? m_data->count() : 0;
    if (rows > 0)
        m_data->setRow(0);
    if (R.BeforePrint) {
        R.BeforePrint(R);
        // The handler may have (re)opened the data, as a report that loads its query afresh does.
        rows = m_data ? m_data->count() : 0;
        if (rows > 0)
            m_data->setRow(0);
    }
    // Rich text is laid out on the measuring device at its item's width, like all other text.
    for (const auto &b : R.bands())
        for (const auto &i : b->Items)
            if (i->Kind == ItemKind::RichText && i->Document) {
                QTextDocument *doc = i->Document.get();
                // A document laid out for another device would keep that device's line breaks, so
                // it is marked dirty as a whole to force a new layout. A document already on the
                // measuring device is spared this work.
                if (doc->documentLayout()->paintDevice() != MeasureDevice()) {
                    doc->documentLayout()->setPaintDevice(MeasureDevice());
                    doc->markContentsDirty(0, doc->characterCount());
                }
                doc->setTextWidth(i->Width);
            }

    for (const auto &b : R.bands()) {
        ReportBand *band = b.get();
        // Where several bands share one of these types, the first one added is used and the later
        // ones do not print.
        auto first = [&](ReportBand *&slot) {
            if (!slot)
                slot = band;
        };
        switch (band->Type) {
        case BandType::Title: first(m_title); break;
        case BandType::PageHeader: first(m_pageHeader); break;
        case BandType::ColumnHeader: first(m_columnHeader); break;
        case BandType::Detail: first(m_detail); break;
        case BandType::Summary: first(m_summary); break;
        case BandType::PageFooter: first(m_pageFooter); break;
        // Groups nest in the order in which their headers were added, the outermost first; the
        // index in this list is the group's level.
        case BandType::GroupHeader: m_groups << band; break;
        case BandType::Child:
        case BandType::GroupFooter: break;
        }
    }
    // This needs the finished group list, hence a second loop. A sum in the footer of the second
    // group gets level 1; a sum in any other kind of band gets -1 and runs through the whole
    // report.
    for (const auto &b : R.bands()) {
        int level = -1;
        if (b->Type == BandType::GroupFooter && b->HeaderBand)
            level = int(m_groups.indexOf(b->HeaderBand));
        for (const auto &i : b->Items)
            if (i->Kind == ItemKind::Sum) {
                m_sumLevel.insert(i.get(), level);
                m_sums.insert(i.get(), 0);
            }
    }

    // The result then has no pages at all, so callers must expect an empty page list.
    if (rows == 0 && !R.PrintIfEmpty)
        return m_out;

    startPage();
    QVariantList previous;
    int lastPercent = -1;
    for (int row = 0; row < rows; ++row) {
        m_data->setRow(row);
        QVariantList keys;
        for (ReportBand *g : std::as_const(m_groups))
            keys << groupKey(g);
        // Finds the outermost group whose key changed; the first row opens all groups. From (A, 1)
        // to (A, 2) the level is 1. From (A, 2) to (B, 2) it is 0, and the inner group starts anew
        // although its own key is the same.
        int changed = row == 0 ? 0 : -1;
        for (int g = 0; changed < 0 && g < keys.size(); ++g)
            if (keys.at(g) != previous.at(g))
                changed = g;
        if (changed >= 0 && !m_groups.isEmpty()) {
            if (row > 0) {
                // The footers belong to the group that has just ended, so the data steps back to
                // its last row while they print, the innermost first. It must return to the new
                // row before the headers print.
                m_data->setRow(row - 1);
                for (int g = int(m_groups.size()) - 1; g >= changed; --g)
                    if (m_groups.at(g)->FooterBand)
                        printChain(m_groups.at(g)->FooterBand, false);
                m_data->setRow(row);
            }
            // The reset has to come after the old footers have printed their totals and before the
            // new row is added.
            resetSums(changed);
            for (int g = changed; g < m_groups.size(); ++g)
                printChain(m_groups.at(g), false);
        }
        previous = keys;
        // Adding comes before printing, so a sum placed in the detail band shows a running total
        // that includes the current row.
        addToSums();
        if (m_detail)
            printChain(m_detail, false);
        // The wide constant keeps the product from overflowing with very many rows. The progress
        // call is made only when the whole percent changes: with 1000 rows, rows 1 to 9 give 0 and
        // row 10 gives 1.
        const int percent = int((row + 1) * 100LL / rows);
        if (m_progress && percent != lastPercent) {
            lastPercent = percent;
            m_progress(percent, int(m_out->pages.size()) - 1);
        }
    }
    if (rows > 0) {
        // No further row triggers the footers of the last groups, so they are closed here, before
        // the summary.
        m_data->setRow(rows - 1);
        for (int g = int(m_groups.size()) - 1; g >= 0; --g)
            if (m_groups.at(g)->FooterBand)
                printChain(m_groups.at(g)->FooterBand, false);
    }
    if (m_summary)
        printChain(m_summary, false);
    endPage(true);

    // Page numbers need the page count.
    const int total = int(m_out->pages.size());
    for (const PageNumberSlot &s : std::as_const(m_pageNumbers)) {
        // "%1" is the page and "%2" the page count: "Seite %1 von %2" on the second of five pages
        // gives "Seite 2 von 5". An empty caption prints the bare page number.
        QString text = s.item->Caption.isEmpty() ? QStringLiteral("%1") : s.item->Caption;
        text.replace(QLatin1String("%1"), QString::number(s.page + 1)).replace(QLatin1String("%2"), QString::number(total));
        const TextBlock block = LayoutText(text, s.item->Font, s.item->Width, s.item->Alignment, false);
        ReportPage &page = m_out->pages[s.page];
        for (const TextLine &l : block.lines) {
            PageOp op;
            op.kind = PageOp::Text;
            // Text operations are placed by their baseline, hence the added ascent.
            op.p1 = QPointF(s.origin.x() + l.x, s.origin.y() + l.y + l.ascent);
            op.text = l.text;
            op.font = s.item->Font;
            op.color = s.item->Color;
            page.ops << op;
        }
    }
    if (m_progress)
        m_progress(100, total);
    return m_out;
}

void Layouter::startPage()
{
    ReportPage page;
    page.pageSize = R.PageSize;
    page.orientation = R.Orientation;
    m_out->pages << page;
    // Adding a page may move the list's storage, so the pointer is taken again for each page.
    m_page = &m_out->pages.last();
    m_y = m_top;

    // The footer's room is fixed when the page starts; it prints when the page ends.
    m_footer.clear();
    qreal footerHeight = 0;
    // The footer's handlers run and its texts are fixed here too, so a sum in the page footer
    // shows its value at the start of the page.
    if (m_pageFooter && decide(m_pageFooter)) {
        for (ReportBand *b = m_pageFooter; b; b = b->ChildBand) {
            if (b != m_pageFooter && !decide(b))
                continue;
            m_footer << measure(b);
            footerHeight += m_footer.last().height;
        }
    }
    // Lower edge of the room for bands. With a page height of 1000, a bottom margin of 50 and a
    // footer of 60 it lies at 890.
    m_bottom = m_pagePx.height() - R.MarginsMm.bottom() * PxPerMm - footerHeight;

    const int index = int(m_out->pages.size()) - 1;
    if (m_pageHeader && (R.FirstPageHeader || index > 0))
        printChain(m_pageHeader, true);
    if (index == 0 && m_title)
        printChain(m_title, true);
    if (m_columnHeader)
        printChain(m_columnHeader, true);
    // Marks the end of the fixed bands. A position still here means that the page has no body
    // content yet, and place() and printChain use this to avoid blank pages.
    m_bodyStart = m_y;
}

void Layouter::endPage(bool last)
{
    // The footer's room was already set aside in startPage, so it stays empty on the last page.
    if (last && !R.LastPageFooter)
        return;
    qreal y = m_bottom;
    for (BandPrint &bp : m_footer) {
        emitPart(bp, y, bp.height, {});
        y += bp.height;
    }
}

bool Layouter::decide(ReportBand *b)
{
    if (!b->Enabled)
        return false;
    // The handler may change captions or switch items on and off, so it has to run before
    // measure(). Returning false leaves the band out this time.
    return !b->BeforePrint || b->BeforePrint(*b);
}

void Layouter::printChain(ReportBand *head, bool fixedBand)
{
    // A head band that is left out takes its children with it, while a child that is left out
    // drops only itself.
    if (!decide(head))
        return;
    QVector<BandPrint> chain{measure(head)};
    for (ReportBand *c = head->ChildBand; c; c = c->ChildBand)
        if (decide(c))
            chain.append(measure(c));
    // A band and its children belong together (a record's time line and its description): they start
    // on a new page rather than being torn apart, unless together they are taller than a page.
    if (!fixedBand && chain.size() > 1 && m_y > m_bodyStart + Eps) {
        qreal total = 0;
        for (const BandPrint &bp : std::as_const(chain))
            total += bp.height;
        // With a body of 800 and 50 left, a chain of 120 moves to a new page. A chain of 900 would
        // not fit there either, so it starts here and is broken band by band in place().
        if (total > m_bottom - m_y + Eps && total <= m_bottom - m_bodyStart + Eps)
            newPage();
    }
    for (BandPrint &bp : chain)
        place(bp, fixedBand);
}

qreal Layouter::minFirstPart(const BandPrint &bp) const
{
    qreal need = 0;
    for (const PlacedItem &p : bp.items) {
        // A stretching item needs room for its next unprinted line, a fixed item for its full
        // height. Fixed items no longer count once the first part is out.
        if (isStretching(*p.item)) {
            if (p.firstLine < p.block.lines.size())
                need = qMax(need, p.item->Top + p.block.lines.at(p.firstLine).height);
        } else if (!bp.fixedDone) {
            need = qMax(need, p.item->Top + p.size.height());
        }
    }
    return need;
}

void Layouter::place(BandPrint &bp, bool fixedBand)
{
    // Fixed bands are printed from within startPage, so a page break here would call startPage
    // again without end. They print in full even if they overrun the body.
    if (fixedBand) {
        emitPart(bp, m_y, bp.height, {});
        m_y += bp.height;
        return;
    }
    // On a page without body content the forced break is skipped, as it would leave an empty page
    // behind.
    if (bp.band->ForceNewPage && m_y > m_bodyStart + Eps)
        newPage();
    // Each pass prints what fits or moves to a new page. A fresh page is never left without
    // printing something, which is what ends the loop.
    for (;;) {
        const qreal avail = m_bottom - m_y;
        const bool freshPage = m_y <= m_bodyStart + Eps;
        if (bp.height <= avail + Eps) {
            emitPart(bp, m_y, bp.height, {});
            m_y += bp.height;
            return;
        }
        if (!bp.splittable()) {
            if (!freshPage) {
                newPage();
                continue;
            }
            // Taller than any page: printed as far as it goes.
            emitPart(bp, m_y, bp.height, {});
            m_y += bp.height;
            return;
        }
        // If not even the first lines and the fixed items fit, the band moves as a whole instead
        // of leaving a fragment behind.
        if (minFirstPart(bp) > avail + Eps && !freshPage) {
            newPage();
            continue;
        }
        // Split: every stretching item prints the lines that fit, at least one on a fresh page.
        QVector<int> ends(bp.items.size(), 0);
        bool progress = false;
        for (int k = 0; k < bp.items.size(); ++k) {
            PlacedItem &p = bp.items[k];
            if (!isStretching(*p.item))
                continue;
            int end = p.firstLine;
            // Line positions count from the top of the whole text, so the first unprinted line
            // serves as zero. If that line is at 60, a line at 90 prints 30 below the item's top.
            const qreal base = p.firstLine < p.block.lines.size() ? p.block.lines.at(p.firstLine).y : 0;
            while (end < p.block.lines.size()) {
                const TextLine &l = p.block.lines.at(end);
                if (p.item->Top + (l.y - base) + l.height > avail + Eps)
                    break;
                ++end;
            }
            // A line taller than the page would otherwise stay unprinted on every new page, and
            // the loop would not end.
            if (end == p.firstLine && freshPage && end < p.block.lines.size())
                ++end;
            ends[k] = end;
            progress = progress || end > p.firstLine;
        }
        if (!progress && !freshPage) {
            newPage();
            continue;
        }
        // The part gets all the remaining height, so a band frame reaches down to the end of the
        // body.
        emitPart(bp, m_y, avail, ends);
        // What remains prints on the next page from the items' tops.
        bp.fixedDone = true;
        qreal rest = 0;
        for (int k = 0; k < bp.items.size(); ++k) {
            PlacedItem &p = bp.items[k];
            if (!isStretching(*p.item))
                continue;
            p.firstLine = ends[k];
            if (p.firstLine >= p.block.lines.size())
                continue;
            // With a text height of 150 and the next line at 90, 60 remain. With a top of 5 and a
            // gap of 3 below the item, the rest of the band needs 68.
            const qreal remaining = p.block.height - p.block.lines.at(p.firstLine).y;
            const qreal gap = qMax<qreal>(0, bp.band->Height - p.item->Top - p.item->Height);
            rest = qMax(rest, p.item->Top + remaining + gap);
        }
        bp.height = rest;
        newPage();
        // The rest is 0 when all lines fitted and only the space below them was too much. The band
        // is then done, and the next one begins on the new page.
        if (rest <= 0)
            return;
    }
}

QString Layouter::textOf(ReportItem &i)
{
    switch (i.Kind) {
    case ItemKind::Label:
        return i.Caption;
    case ItemKind::Memo:
        return i.Lines.join(QLatin1Char('\n'));
    case ItemKind::DataText: {
        // An expression takes precedence over the data field; with neither data nor expression an
        // invalid value goes to the formatter.
        const QVariant v = i.Expression ? i.Expression() : (m_data ? m_data->value(i.DataField) : QVariant());
        return FormatValue(v, i.Mask);
    }
    case ItemKind::Sum:
        return FormatValue(m_sums.value(&i), i.Mask);
    case ItemKind::PrintDate:
        return i.Caption + FormatValue(m_printTime, i.Mask.isEmpty() ? QStringLiteral("dd/mm/yyyy") : i.Mask);
    // Page numbers get no text here, because the page count is known only after the last page.
    default:
        return {};
    }
}

BandPrint Layouter::measure(ReportBand *b)
{
    BandPrint bp;
    bp.band = b;
    bp.height = b->Height;
    for (const auto &ptr : b->Items) {
        ReportItem &i = *ptr;
        if (!i.Enabled)
            continue;
        PlacedItem p;
        p.item = &i;
        p.size = QSizeF(i.Width, i.Height);
        if (i.isText()) {
            // A stretching item wraps even if WordWrap is off, since it grows by lines. A width of
            // 0 means that the item takes the width of its text, so there is nothing to wrap at.
            const bool wrap = (i.WordWrap || i.AutoStretch) && i.Width > 0;
            p.block = LayoutText(textOf(i), i.Font, i.Width, i.Alignment, wrap);
            if (i.Width <= 0)
                p.size.setWidth(p.block.width);
            if (i.Height <= 0)
                p.size.setHeight(p.block.height);
            if (i.AutoStretch) {
                p.size.setHeight(qMax(i.Height, p.block.height));
                // The space below the item is kept as the band grows. In a band of height 20, an
                // item at 2 with height 15 leaves a gap of 3; with 45 of text the band becomes 50
                // high. The item needing the most room decides.
                const qreal gap = qMax<qreal>(0, b->Height - i.Top - i.Height);
                bp.height = qMax(bp.height, i.Top + p.size.height() + gap);
            }
        } else if (i.Kind == ItemKind::Picture && i.Picture && i.AutoSize) {
            // The picture's own size applies to the item alone. The band's height does not follow
            // it, so the design must leave enough room.
            p.size = i.Picture->size();
        }
        bp.items << p;
    }
    return bp;
}

void Layouter::emitFrame(int sides, const QRectF &r, qreal pen)
{
    if (sides == FrameNone)
        return;
    auto line = [&](QPointF a, QPointF b) {
        PageOp op;
        op.kind = PageOp::Line;
        op.p1 = a;
        op.p2 = b;
        op.penWidth = pen;
        m_page->ops << op;
    };
    // A full frame is one rectangle operation; partial frames are made of single lines.
    if (sides == FrameAll) {
        PageOp op;
        op.kind = PageOp::Rect;
        op.rect = r;
        op.penWidth = pen;
        m_page->ops << op;
        return;
    }
    if (sides & FrameTop)
        line(r.topLeft(), r.topRight());
    if (sides & FrameBottom)
        line(r.bottomLeft(), r.bottomRight());
    if (sides & FrameLeft)
        line(r.topLeft(), r.bottomLeft());
    if (sides & FrameRight)
        line(r.topRight(), r.bottomRight());
}

void Layouter::emitText(const TextBlock &block, qreal x, qreal y, const QFont &font, const QColor &color,
                        int fromLine, int toLine, qreal shift)
{
    for (int n = fromLine; n < toLine; ++n) {
        const TextLine &l = block.lines.at(n);
        // Blank lines need no operation, as the positions of the following lines already include
        // their height.
        if (l.text.isEmpty())
            continue;
        PageOp op;
        op.kind = PageOp::Text;
        // The shift brings the first line of a continued part up to the item's top.
        op.p1 = QPointF(x + l.x, y + l.y - shift + l.ascent);
        op.text = l.text;
        op.font = font;
        op.color = color;
        m_page->ops << op;
    }
}

// Prints one part of a band at `y`. `lineEnds` (per item) limits stretching items to the lines before
// it; empty means everything left.
void Layouter::emitPart(BandPrint &bp, qreal y, qreal partHeight, const QVector<int> &lineEnds)
{
    emitFrame(bp.band->Frame, QRectF(m_left, y, m_width, partHeight), 1);
    const int pageIndex = int(m_out->pages.size()) - 1;
    for (int k = 0; k < bp.items.size(); ++k) {
        PlacedItem &p = bp.items[k];
        ReportItem &i = *p.item;
        const qreal x = m_left + i.Left;
        const qreal top = y + i.Top;
        if (isStretching(i)) {
            const int end = lineEnds.isEmpty() ? int(p.block.lines.size()) : lineEnds.at(k);
            // This item ended on an earlier page, so neither text nor frame is repeated. The
            // second condition lets an item without any lines still draw its frame the first time.
            if (p.firstLine >= p.block.lines.size() && p.firstLine > 0)
                continue;
            const qreal shift = p.firstLine < p.block.lines.size() ? p.block.lines.at(p.firstLine).y : 0;
            emitText(p.block, x, top, i.Font, i.Color, p.firstLine, end, shift);
            if (i.Frame != FrameNone) {
                // If lines remain, the frame ends where the next unprinted line would begin. In
                // the last part it covers the stretched height less what earlier pages have shown.
                const qreal h = end < p.block.lines.size() ? p.block.lines.at(end).y - shift
                                                           : qMax(p.size.height(), p.block.height) - shift;
                emitFrame(i.Frame, QRectF(x, top, p.size.width(), h), i.PenWidth);
            }
            continue;
        }
        if (bp.fixedDone)
            continue;
        switch (i.Kind) {
        case ItemKind::Label:
        case ItemKind::DataText:
        case ItemKind::Memo:
        case ItemKind::Sum:
        case ItemKind::PrintDate: {
            int end = int(p.block.lines.size());
            // With a height of 30 and lines of 12, the third line would end at 36 and is dropped,
            // so two lines print. The first line is kept even if it is too tall.
            if (i.Height > 0 && i.WordWrap) // fixed blocks show the lines that fit
                while (end > 1 && p.block.lines.at(end - 1).y + p.block.lines.at(end - 1).height > i.Height + 0.5)
                    --end;
            emitText(p.block, x, top, i.Font, i.Color, 0, end, 0);
            emitFrame(i.Frame, QRectF(QPointF(x, top), p.size), i.PenWidth);
            break;
        }
        case ItemKind::Line: {
            PageOp op;
            op.kind = PageOp::Line;
            op.p1 = QPointF(x, top);
            op.p2 = QPointF(x + i.Width, top + i.Height);
            op.penWidth = i.PenWidth;
            op.color = i.Color;
            m_page->ops << op;
            break;
        }
        case ItemKind::Shape: {
            PageOp op;
            op.kind = PageOp::Rect;
            op.rect = QRectF(x, top, i.Width, i.Height);
            op.penWidth = i.PenWidth;
            op.color = i.Color;
            m_page->ops << op;
            break;
        }
        case ItemKind::Picture: {
            if (!i.Picture)
                break;
            // Without other settings the picture prints in its own size from the item's top left
            // corner. AutoSize overrides both Stretch and Center, and Stretch overrides Center.
            QRectF target(QPointF(x, top), i.Picture->size());
            if (!i.AutoSize) {
                const QRectF frame(x, top, i.Width, i.Height);
                if (i.Stretch)
                    target = frame;
                else if (i.Center)
                    target.moveCenter(frame.center());
            }
            PageOp op;
            op.kind = PageOp::Picture;
            op.rect = target;
            op.picture = i.Picture;
            m_page->ops << op;
            emitFrame(i.Frame, target, i.PenWidth);
            break;
        }
        case ItemKind::RichText: {
            if (i.Document) {
                // The operation shares the document instead of copying it, so the document must
                // not be changed while the prepared pages are in use.
                PageOp op;
                op.kind = PageOp::Document;
                op.rect = QRectF(x, top, i.Width, i.Height);
                op.document = i.Document;
                m_page->ops << op;
            }
            emitFrame(i.Frame, QRectF(x, top, i.Width, i.Height), i.PenWidth);
            break;
        }
        case ItemKind::PageNumber:
            // Only the place is noted here; run() adds the text after the last page.
            m_pageNumbers << PageNumberSlot{pageIndex, QPointF(x, top), &i};
            break;
        }
    }
}

QVariant Layouter::groupKey(ReportBand *header)
{
    if (header->GroupExpression)
        return header->GroupExpression();
    return m_data ? m_data->value(header->GroupField) : QVariant();
}

void Layouter::resetSums(int fromLevel)
{
    for (auto it = m_sumLevel.constBegin(); it != m_sumLevel.constEnd(); ++it)
        if (it.value() >= fromLevel)
            m_sums[it.key()] = 0;
}

void Layouter::addToSums()
{
    for (auto it = m_sums.begin(); it != m_sums.end(); ++it) {
        ReportItem *i = it.key();
        // As in textOf, an expression comes before the field, so a sum can add up computed values.
        const QVariant v = i->Expression ? i->Expression() : (m_data ? m_data->value(i->DataField) : QVariant());
        bool ok = false;
        const double d = v.toDouble(&ok);
        // Values that do not convert to a number, such as an invalid value, are skipped and leave
        // the total as it is.
        if (ok)
            it.value() += d;
    }
}

} // namespace

PreparedPtr Report::Prepare(const ReportProgress &progress)
{
    // Each call uses a new Layouter, so sums, groups and page numbers start afresh when a report
    // is prepared again.
    Layouter layouter(*this, progress);
    return layouter.run();
}

PreparedPtr CompositeReport::Prepare(const ReportProgress &progress)
{
    QList<PreparedPtr> parts;
    int pagesBefore = 0;
    const int n = int(Reports.size());
    for (int k = 0; k < n; ++k) {
        ReportProgress partProgress;
        if (progress)
            partProgress = [&, k](int percent, int pages) {
                // Each report gets an equal share of the progress, whatever its length: the second
                // of two reports at 50 percent gives (100 + 50) / 2 = 75. The page count includes
                // the reports already finished.
                progress(int((k * 100 + percent) / qMax(1, n)), pagesBefore + pages);
            };
        // The reports are laid out one after the other in list order, each with its own page size,
        // margins and data.
        PreparedPtr p = Reports.at(k)->Prepare(partProgress);
        pagesBefore += int(p->pages.size());
        parts << p;
    }
    return ComposePages(parts, ReportTitle);
}

} // namespace lb
