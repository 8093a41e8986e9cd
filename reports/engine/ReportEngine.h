#pragma once
// The banded report engine. A report is a list of bands (title, page header, column header, detail,
// child, group header and footer, summary, page footer) holding items placed in design pixels at 96 dpi.
// Prepare() lays the report out once against one fixed measuring device and keeps every page as a
// display list; the output functions (ReportOutput.h) replay those lists on a PDF writer, a printer or
// the preview, so the pages look the same everywhere and turning pages never lays out again.
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

class QTextDocument;

namespace lb {

class Dataset;
class ReportPicture;

// ---------------------------------------------------------------------------------------------
// Prepared pages

struct PageOp {
    enum Kind : quint8 { Text, Line, Rect, Picture, Document };
    Kind kind = Text;
    QPointF p1, p2;     // Text: baseline start (p1); Line: from p1 to p2
    QRectF rect;        // Rect: outline; Picture, Document: target (documents are clipped to it)
    QString text;
    QFont font;         // point size as designed; replay adapts it to the device
    QColor color = Qt::black;
    qreal penWidth = 1;
    std::shared_ptr<const ReportPicture> picture;
    std::shared_ptr<const QTextDocument> document;
};

struct ReportPage {
    QPageSize pageSize{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QVector<PageOp> ops;
    QSizeF sizePx() const; // in design pixels
};

struct PreparedReport {
    QString title;
    QVector<ReportPage> pages;
};
using PreparedPtr = std::shared_ptr<const PreparedReport>;

// Joins the pages of several prepared reports (each keeps its own page numbers and page size).
PreparedPtr ComposePages(const QList<PreparedPtr> &parts, const QString &title);

// ---------------------------------------------------------------------------------------------
// Data

// Rows a report walks through; random access, so group footers can print with their group's last row.
class ReportData {
public:
    virtual ~ReportData() = default;
    virtual int count() = 0;
    virtual void setRow(int index) = 0; // 0-based
    virtual QVariant value(const QString &field) = 0;
};

// An open dataset; the report moves its current row.
class DatasetData : public ReportData {
public:
    explicit DatasetData(Dataset *ds) : m_ds(ds) {}
    int count() override;
    void setRow(int index) override;
    QVariant value(const QString &field) override;

private:
    Dataset *m_ds;
    int m_row = -1;
};

// Rows held in memory.
class TableData : public ReportData {
public:
    TableData(const QStringList &columns, QVector<QVariantList> rows);
    int count() override { return int(m_rows.size()); }
    void setRow(int index) override { m_row = index; }
    QVariant value(const QString &field) override;

private:
    QHash<QString, int> m_columns;
    QVector<QVariantList> m_rows;
    int m_row = -1;
};

// ---------------------------------------------------------------------------------------------
// Design

enum class BandType { Title, PageHeader, ColumnHeader, Detail, Child, GroupHeader, GroupFooter, Summary, PageFooter };

enum FrameSide { FrameNone = 0, FrameTop = 1, FrameBottom = 2, FrameLeft = 4, FrameRight = 8, FrameAll = 15 };

enum class ItemKind {
    Label,      // fixed caption
    DataText,   // a field or an expression through a display mask
    Memo,       // fixed lines of text (word-wrapped when asked)
    Line,       // from (Left, Top) to (Left + Width, Top + Height)
    Shape,      // rectangle outline
    Picture,    // bitmap or vector picture
    RichText,   // formatted document, fixed size, clipped
    PageNumber, // Caption with %1 = page, %2 = pages
    PrintDate,  // Caption + the print date through Mask
    Sum         // sum of a field or expression over the rows of its group (or the whole report)
};

class Report;

class ReportItem {
public:
    ReportItem(ItemKind kind, const QString &name) : Kind(kind), objectName(name) {}

    ItemKind Kind;
    QString objectName;
    qreal Left = 0, Top = 0, Width = 0, Height = 0; // design pixels within the band; Width 0: as wide as the text
    QFont Font;                                     // the band's font when added
    Qt::Alignment Alignment = Qt::AlignLeft;
    QColor Color = Qt::black;
    int Frame = FrameNone;                          // FrameSide flags, drawn around the item
    qreal PenWidth = 1;
    bool Enabled = true;                            // false: not printed
    bool WordWrap = false;
    bool AutoStretch = false; // grows downwards with its text, grows the band and splits across pages

    QString Caption;   // Label; prefix/format of PageNumber and PrintDate
    QStringList Lines; // Memo
    QString DataField; // DataText, Sum: field of the report's data
    std::function<QVariant()> Expression; // DataText, Sum: instead of DataField
    QString Mask;      // display mask (core/DisplayFormat.h)

    std::shared_ptr<const ReportPicture> Picture;
    bool AutoSize = true; // Picture: sized to the picture
    bool Center = true;   // Picture: centred in its frame when not sized to it
    bool Stretch = false; // Picture: scaled to the frame

    std::shared_ptr<QTextDocument> Document; // RichText

    QRectF rect() const { return QRectF(Left, Top, Width, Height); }
    bool isText() const
    {
        return Kind == ItemKind::Label || Kind == ItemKind::DataText || Kind == ItemKind::Memo ||
               Kind == ItemKind::Sum || Kind == ItemKind::PrintDate;
    }
};

class ReportBand {
public:
    ReportBand(Report *report, BandType type, const QString &name, qreal height);

    BandType Type;
    QString objectName;
    qreal Height;
    QFont Font; // font of items added later; the report's font at creation
    bool Enabled = true;
    int Frame = FrameNone;
    bool ForceNewPage = false; // starts on a new page unless the page holds no band of the body yet
    // Decides before every print whether the band prints; may change its items (Enabled, Caption, ...).
    std::function<bool(ReportBand &)> BeforePrint;
    ReportBand *ChildBand = nullptr; // printed after this band; each child decides for itself

    // Group header: the group changes when the key changes (DataField or Expression).
    QString GroupField;
    std::function<QVariant()> GroupExpression;
    ReportBand *FooterBand = nullptr; // GroupHeader: its footer
    ReportBand *HeaderBand = nullptr; // GroupFooter: its header

    std::vector<std::unique_ptr<ReportItem>> Items;

    Report *report() const { return m_report; }
    ReportItem *item(const QString &name) const; // nullptr when unknown

    ReportItem *addItem(ItemKind kind, const QString &name, qreal left, qreal top, qreal width = 0, qreal height = 0);
    ReportItem *addLabel(const QString &name, qreal left, qreal top, const QString &caption);
    ReportItem *addDataText(const QString &name, qreal left, qreal top, qreal width, const QString &field,
                            const QString &mask = {});
    ReportItem *addLine(const QString &name, qreal x1, qreal y1, qreal x2, qreal y2);
    // A right-aligned sum of a field over the rows of the band's group (or of the report).
    ReportItem *addSum(const QString &name, qreal left, qreal top, qreal width, const QString &field,
                       const QString &mask = {});

private:
    Report *m_report;
};

// Progress of a layout: percent of the rows done, and the number of pages finished so far.
using ReportProgress = std::function<void(int percent, int pagesSoFar)>;

class PrintableReport {
public:
    virtual ~PrintableReport() = default;
    virtual PreparedPtr Prepare(const ReportProgress &progress = {}) = 0;
    virtual QString title() const = 0;

    // Output (ReportActions.cpp). Errors are shown through the prompter; the functions return false then.
    // Preview: shows the pages in a new preview window and returns when that window has been closed.
    void Preview();
    // Print dialog (printer, copies, page range), then prints; false when cancelled or failed.
    bool Print();
    // Prints at once on the named printer (empty: the default printer).
    bool PrintDirect(const QString &printerName = {});
    bool ExportPdf(const QString &file);
};

class Report : public PrintableReport {
public:
    Report();
    ~Report() override;
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;

    QString objectName;
    QString ReportTitle;
    QPageSize PageSize{QPageSize::A4};
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    QMarginsF MarginsMm{10, 10, 10, 10};
    QFont Font;                 // base font of new items (Arial 10 pt)
    bool PrintIfEmpty = true;   // one page with the fixed bands when there are no rows
    bool FirstPageHeader = true;
    bool LastPageFooter = true;
    QDateTime PrintDateTime;    // the date PrintDate items show; now when invalid
    // Runs before every layout, with the data on its first row.
    std::function<void(Report &)> BeforePrint;

    void setDataset(Dataset *ds);
    void setData(std::shared_ptr<ReportData> data);
    ReportData *data() const { return m_data.get(); }
    // Value of a field in the current row (for expressions); invalid without data.
    QVariant value(const QString &field) const;

    ReportBand *addBand(BandType type, const QString &name, qreal height);
    ReportBand *addChildBand(ReportBand *parent, const QString &name, qreal height);
    // Group header keyed by a field; groups nest in the order they are added (outermost first).
    ReportBand *addGroupHeader(const QString &name, qreal height, const QString &field);
    ReportBand *addGroupFooter(ReportBand *header, const QString &name, qreal height);
    ReportBand *band(const QString &name) const;
    ReportItem *item(const QString &name) const; // searched in every band
    const std::vector<std::unique_ptr<ReportBand>> &bands() const { return m_bands; }

    // Design pixels of the page and of the printable width between the margins.
    QSizeF pageSizePx() const;
    qreal contentWidth() const;

    PreparedPtr Prepare(const ReportProgress &progress = {}) override;
    QString title() const override { return ReportTitle; }

private:
    std::vector<std::unique_ptr<ReportBand>> m_bands;
    std::shared_ptr<ReportData> m_data;
};

// Several reports printed as one: their pages in order.
class CompositeReport : public PrintableReport {
public:
    QString ReportTitle;
    QList<PrintableReport *> Reports; // not owned
    PreparedPtr Prepare(const ReportProgress &progress = {}) override;
    QString title() const override { return ReportTitle; }
};

// Design pixels per millimetre (96 dpi).
constexpr qreal PxPerMm = 96.0 / 25.4;

} // namespace lb
