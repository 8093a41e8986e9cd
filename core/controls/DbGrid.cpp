#include "core/controls/DbGrid.h"

#include "core/data/Prompter.h"
#include "core/data/TextWidth.h"

#include <algorithm>

#include <QColor>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QResizeEvent>
#include <QSet>
#include <QStyle>
#include <QStyledItemDelegate>

namespace lb {

namespace {

bool isEditing(const Dataset *ds)
{
    return ds && ds->editing();
}

// Cell editors take no more characters than the field holds.
class GridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *w = QStyledItemDelegate::createEditor(parent, option, index);
        const auto *model = qobject_cast<const DatasetModel *>(index.model());
        const FieldDef *d = model ? model->columnDef(index.column()) : nullptr;
        if (auto *le = qobject_cast<QLineEdit *>(w); le && d && d->width > 0 &&
                                                      (d->kind == FieldKind::String || d->kind == FieldKind::Memo))
            le->setMaxLength(d->width);
        return w;
    }
};

int defaultChars(const FieldDef *d, const GridColumn &c)
{
    int chars = 10;
    if (d) {
        switch (d->kind) {
        case FieldKind::String: chars = d->width > 0 ? qMin(d->width, 30) : 20; break;
        case FieldKind::Memo: chars = 30; break;
        case FieldKind::Integer: chars = 8; break;
        case FieldKind::Float: chars = 10; break;
        case FieldKind::Bool: chars = 4; break;
        case FieldKind::DateTime: {
            const QString mask = c.format.isEmpty() ? d->displayFormat : c.format;
            chars = mask.isEmpty() ? 10 : int(mask.size());
            break;
        }
        case FieldKind::Other: break;
        }
    }
    return qMax(chars, int(c.caption.size()) + 1);
}

// The row titles of a grid: empty but for the current row's mark. The header would measure the titles of its
// first and last hundred rows for its width each time a title changes, which is at every move of the current row:
// the two kinds of title among them are measured instead, which gives the same width.
class RowHeader : public QHeaderView {
public:
    RowHeader(QWidget *parent) : QHeaderView(Qt::Vertical, parent)
    {
        // As the view's own row header.
        setSectionsClickable(true);
        setHighlightSections(true);
    }
    QSize sizeHint() const override
    {
        const auto *rows = qobject_cast<const DatasetModel *>(model());
        const int n = count();
        if (!rows || n == 0 || hiddenSectionCount() > 0)
            return QHeaderView::sizeHint();
        constexpr int kMeasured = 100; // as the header counts them at either end
        const int current = rows->currentRow();
        QSize hint(0, 0);
        if (const int plain = current == 0 ? 1 : 0; plain < n)
            hint = hint.expandedTo(sectionSizeFromContents(plain));
        if (current >= 0 && current < n && (current < kMeasured || current >= n - kMeasured))
            hint = hint.expandedTo(sectionSizeFromContents(current));
        return hint;
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// DatasetModel

DatasetModel::DatasetModel(QObject *parent) : QAbstractTableModel(parent) {}

void DatasetModel::setDataset(Dataset *ds)
{
    DisconnectAll(m_conns);
    m_ds = ds;
    if (ds) {
        // Structure signals come even while the dataset's controls are disabled: the row count must stay true.
        m_conns << connect(ds, &Dataset::opened, this, &DatasetModel::reset)
                << connect(ds, &Dataset::closed, this, &DatasetModel::reset)
                << connect(ds, &Dataset::rowsChanged, this, &DatasetModel::onRowsChanged)
                << connect(ds, &Dataset::stateChanged, this, &DatasetModel::onStateChanged)
                << connect(ds, &Dataset::currentChanged, this, &DatasetModel::onCurrentChanged)
                << connect(ds, &Dataset::valueChanged, this, [this] { rowChanged(currentRow()); })
                << connect(ds, &QObject::destroyed, this, [this] {
                       m_ds = nullptr;
                       reset();
                   });
    }
    reset();
}

void DatasetModel::setColumns(const QList<GridColumn> &columns)
{
    m_wanted = columns;
    reset();
}

void DatasetModel::setHighlightCurrentRow(bool on)
{
    m_highlight = on;
    rowChanged(currentRow());
}

void DatasetModel::resolveColumns()
{
    QList<GridColumn> cols = m_wanted;
    const bool active = m_ds && m_ds->Active();
    if (cols.isEmpty() && active)
        for (int i = 0; i < m_ds->FieldCount(); ++i)
            if (m_ds->fieldDef(i).visible)
                cols << GridColumn{m_ds->fieldDef(i).name, {}, 0, {}, 0};
    QStringList before, after;
    for (const GridColumn &c : std::as_const(m_columns))
        before << c.field;
    m_fieldIdx.clear();
    for (const GridColumn &c : std::as_const(cols)) {
        m_fieldIdx << (active ? m_ds->FieldIndex(c.field) : -1);
        after << c.field;
    }
    m_columns = cols;
    if (before != after)
        emit columnsChanged();
}

int DatasetModel::liveRowCount() const
{
    if (!m_ds || !m_ds->Active())
        return 0;
    return m_ds->RecordCount() + (m_ds->state() == Dataset::State::Insert ? 1 : 0);
}

int DatasetModel::liveInsertRow() const
{
    return m_ds && m_ds->state() == Dataset::State::Insert ? m_ds->RecNo() - 1 : -1;
}

int DatasetModel::datasetRow(int row) const
{
    if (m_insertRow < 0 || row < m_insertRow)
        return row;
    return row == m_insertRow ? -1 : row - 1;
}

int DatasetModel::currentRow() const
{
    if (!m_ds || !m_ds->Active())
        return -1;
    if (m_ds->state() == Dataset::State::Insert)
        return m_ds->RecNo() - 1;
    return m_ds->RecordCount() > 0 ? m_ds->RecNo() - 1 : -1;
}

void DatasetModel::reset()
{
    beginResetModel();
    resolveColumns();
    m_rowCount = liveRowCount();
    m_insertRow = liveInsertRow();
    endResetModel();
    onCurrentChanged();
}

void DatasetModel::onRowsChanged()
{
    if (liveRowCount() != m_rowCount || liveInsertRow() != m_insertRow) {
        reset();
        return;
    }
    if (m_rowCount > 0) {
        if (columnCount() > 0) // without columns there is no cell to name
            emit dataChanged(index(0, 0), index(m_rowCount - 1, columnCount() - 1));
        emit headerDataChanged(Qt::Vertical, 0, m_rowCount - 1);
    }
    onCurrentChanged();
}

void DatasetModel::onStateChanged()
{
    const int n = liveRowCount(), ins = liveInsertRow();
    if (ins >= 0 && m_insertRow < 0 && n == m_rowCount + 1) {
        beginInsertRows({}, ins, ins);
        m_rowCount = n;
        m_insertRow = ins;
        endInsertRows();
    } else if (ins < 0 && m_insertRow >= 0 && n == m_rowCount - 1) {
        beginRemoveRows({}, m_insertRow, m_insertRow);
        m_rowCount = n;
        m_insertRow = -1;
        endRemoveRows();
    } else if (ins < 0 && m_insertRow >= 0 && n == m_rowCount && currentRow() == m_insertRow) {
        m_insertRow = -1; // posted: the stored row took the new row's place
        rowChanged(currentRow());
    } else if (n != m_rowCount || ins != m_insertRow) {
        reset();
        return;
    } else {
        rowChanged(currentRow());
    }
    onCurrentChanged();
}

void DatasetModel::rowChanged(int row, const QList<int> &roles)
{
    if (row < 0 || row >= m_rowCount || m_columns.isEmpty())
        return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1), roles);
    emit headerDataChanged(Qt::Vertical, row, row);
}

void DatasetModel::onCurrentChanged()
{
    const int row = currentRow();
    if (row != m_lastCurrent) {
        const int old = m_lastCurrent;
        m_lastCurrent = row;
        // Only the highlight moves: the rows' texts stay.
        rowChanged(old, {Qt::BackgroundRole});
        rowChanged(row, {Qt::BackgroundRole});
    }
    emit currentRowChanged(row);
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

GridColumn DatasetModel::column(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    GridColumn c = m_columns[column];
    if (c.caption.isEmpty()) {
        const FieldDef *d = columnDef(column);
        c.caption = d ? (d->displayLabel.isEmpty() ? d->name : d->displayLabel) : c.field;
    }
    return c;
}

QString DatasetModel::columnField(int column) const
{
    const FieldDef *d = columnDef(column);
    return d ? d->name : (column >= 0 && column < m_columns.size() ? m_columns[column].field : QString());
}

const FieldDef *DatasetModel::columnDef(int column) const
{
    const int f = fieldOf(column);
    return f >= 0 && m_ds && m_ds->Active() && f < m_ds->FieldCount() ? &m_ds->fieldDef(f) : nullptr;
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    const FieldDef *d = columnDef(index.column());
    if (!index.isValid() || !d || index.row() >= m_rowCount)
        return {};
    const bool isNumber = d->kind == FieldKind::Integer || d->kind == FieldKind::Float;
    switch (role) {
    case Qt::TextAlignmentRole:
        return isNumber ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        return m_highlight && index.row() == currentRow() ? QVariant(QColor(0xdd, 0xe8, 0xf6)) : QVariant();
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::CheckStateRole:
        break;
    default:
        return {};
    }
    if (role == Qt::CheckStateRole && d->kind != FieldKind::Bool)
        return {};
    const int r = datasetRow(index.row());
    QVariant v;
    try {
        // The new row lives only in the dataset's buffer.
        v = r < 0 ? m_ds->value(d->name) : m_ds->valueAt(r, fieldOf(index.column()));
    } catch (const std::exception &) {
        return {}; // a row that cannot be read paints empty; painting must not throw
    }
    if (role == Qt::CheckStateRole)
        return FieldEditText(*d, v) == QLatin1String("1") ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::EditRole)
        return FieldEditText(*d, v);
    if (d->kind == FieldKind::Bool)
        return {};
    return FieldDisplayText(*d, v, m_columns[index.column()].format);
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole)
            return column(section).caption;
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    if (role == Qt::TextAlignmentRole)
        return Qt::AlignCenter;
    if (role != Qt::DisplayRole)
        return {};
    if (section != currentRow())
        return QString();
    // Row indicator: current row, row being edited, new row.
    switch (m_ds ? m_ds->state() : Dataset::State::Inactive) {
    case Dataset::State::Edit: return QStringLiteral("I");
    case Dataset::State::Insert: return QStringLiteral("*");
    default: return QStringLiteral("▶");
    }
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags; // the root is no cell
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const FieldDef *d = columnDef(index.column());
    if (m_editable && d && d->origin == FieldOrigin::Data && !m_ds->tableName().isEmpty())
        f |= d->kind == FieldKind::Bool ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

bool DatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    m_writeFailed = false;
    const FieldDef *d = columnDef(index.column());
    if (!m_editable || !d || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
        return false;
    const FieldDef def = *d; // the dataset may re-read its fields while we write
    QVariant v;
    if (role == Qt::CheckStateRole) {
        v = value.toInt() == Qt::Checked ? 1 : 0;
    } else if (role == Qt::EditRole) {
        QString error;
        if (!ParseFieldText(def, value.toString(), &v, &error)) {
            m_writeFailed = true;
            ShowError(DbError(error));
            return false;
        }
        // Too long for the field: said with the column's caption, the name the user sees.
        if (error = TextWidthError(v.toString(), def.width, column(index.column()).caption); !error.isEmpty()) {
            m_writeFailed = true;
            ShowError(DbError(error));
            return false;
        }
    } else {
        return false;
    }
    if (!moveToRow(index.row()) || currentRow() != index.row()) {
        m_writeFailed = true;
        return false;
    }
    try {
        if (m_ds->state() == Dataset::State::Browse)
            m_ds->Edit();
        m_ds->setValue(def.name, v);
    } catch (const std::exception &e) {
        m_writeFailed = true;
        ShowError(e);
        rowChanged(currentRow());
        return false;
    }
    return true;
}

bool DatasetModel::moveToRow(int row)
{
    if (!m_ds || !m_ds->Active() || row < 0 || row >= m_rowCount)
        return false;
    if (row == currentRow())
        return true;
    try {
        int target = row;
        if (m_ds->state() == Dataset::State::Insert) {
            const int ins = m_insertRow;
            if (!m_ds->Modified()) {
                m_ds->Cancel();
                if (ins >= 0 && row > ins)
                    --target;
            } else {
                if (!CommitControls(m_ds))
                    return false;
                m_ds->Post(); // the stored rows now number as this model did
            }
        } else if (m_ds->state() == Dataset::State::Edit && !CommitControls(m_ds)) {
            return false;
        }
        m_ds->setRecNo(target + 1);
    } catch (const std::exception &e) {
        ShowError(e);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// DBGrid

DBGrid::DBGrid(QWidget *parent) : QTableView(parent), m_model(new DatasetModel(this))
{
    setItemDelegate(new GridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    QTableView::setVerticalHeader(new RowHeader(this));
    // Fixed row heights: the view never measures rows it does not show.
    QHeaderView *rows = QTableView::verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(fontMetrics().height() + 6);
    rows->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('W')) + 8);
    QHeaderView *columns = QTableView::horizontalHeader();
    columns->setSectionsClickable(true);
    columns->setHighlightSections(false);
    setReadOnly(true);

    connect(m_model, &DatasetModel::currentRowChanged, this, &DBGrid::followDataset);
    connect(m_model, &DatasetModel::columnsChanged, this, &DBGrid::applyWidths);
    // New rows (another period, another filter) may need other widths.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_contentWidths.clear();
        fitWidths();
    });
    connect(m_model, &QAbstractItemModel::dataChanged, this, &DBGrid::forgetContentWidths);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this] { m_contentWidths.clear(); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] { m_contentWidths.clear(); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this] { emit rowActivated(); });
    connect(columns, &QHeaderView::sectionClicked, this,
            [this](int section) { emit titleClicked(m_model->columnField(section)); });
}

DBGrid *DBGrid::attached() const
{
    auto *self = const_cast<DBGrid *>(this);
    if (!m_attached) {
        self->m_attached = true;
        self->QTableView::setModel(m_model);
        // The view lays every row out again and repaints itself whole for any change of a title, on a zero
        // timer that fires after the paint that showed the change: the row marks change at every move and read.
        disconnect(m_model, &QAbstractItemModel::headerDataChanged, self, nullptr);
        connect(m_model, &QAbstractItemModel::headerDataChanged, self, &DBGrid::headerChanged);
        self->applyWidths();
        self->followDataset(m_model->currentRow());
        if (const QModelIndex current = QTableView::currentIndex(); current.isValid() && m_rowOnTop)
            self->QTableView::scrollTo(current, PositionAtTop);
    }
    return self;
}

void DBGrid::showEvent(QShowEvent *e)
{
    attached();
    QTableView::showEvent(e);
}

QRect DBGrid::visualRect(const QModelIndex &index) const
{
    return attached()->QTableView::visualRect(index);
}

QModelIndex DBGrid::indexAt(const QPoint &pos) const
{
    return attached()->QTableView::indexAt(pos);
}

void DBGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    attached()->QTableView::scrollTo(index, hint);
}

void DBGrid::setDataSource(Dataset *ds)
{
    disconnect(m_stateConn);
    if (ds)
        m_stateConn = connect(ds, &Dataset::stateChanged, this, [this] {
            // Cancelled or stored elsewhere: an open cell editor holds stale text.
            if (!m_committing && !isEditing(dataSource()))
                dropEditor();
        });
    m_model->setDataset(ds);
    applyWidths();
}

void DBGrid::setColumns(const QList<GridColumn> &columns)
{
    m_model->setColumns(columns);
    applyWidths();
}

void DBGrid::setReadOnly(bool on)
{
    m_readOnly = on;
    m_model->setEditable(!on);
    setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                       : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
}

// Pixels a column's title needs, as its header measures it; measured again only when the title changes.
int DBGrid::titleWidth(int column)
{
    if (m_titles.size() != m_model->columnCount())
        m_titles = QVector<std::pair<QString, int>>(m_model->columnCount(), {QString(), -1});
    const QString title = m_model->headerData(column, Qt::Horizontal).toString();
    std::pair<QString, int> &known = m_titles[column];
    if (known.second < 0 || known.first != title)
        known = {title, qMax(0, QTableView::horizontalHeader()->sectionSizeHint(column))};
    return known.second;
}

// The first rows' cells of a column, as the view shows them.
QVector<DBGrid::SampledCell> DBGrid::sampledCells(int column) const
{
    const int rows = qMin(m_model->rowCount(), kWidthSampleRows);
    QVector<SampledCell> cells;
    cells.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        const QModelIndex index = m_model->index(r, column);
        cells.append({index.data(Qt::DisplayRole).toString(), index.data(Qt::CheckStateRole).toInt()});
    }
    return cells;
}

// Pixels a column needs to show its title and the widest of the sampled cells whole, as the view measures cells.
int DBGrid::contentWidth(int column, const QVector<SampledCell> &cells)
{
    int px = titleWidth(column);
    if (cells.isEmpty())
        return px;
    const int grid = showGrid() ? 1 : 0;
    // A cell's size follows from its text and check state alone (the column's alignment and font are the same
    // for all), so each is measured once, also over new rows, as long as the same delegate draws the column.
    if (m_measured.size() != m_model->columnCount())
        m_measured.resize(m_model->columnCount());
    MeasuredCells &measured = m_measured[column];
    QAbstractItemDelegate *delegate = itemDelegateForIndex(m_model->index(0, column));
    constexpr int kMaxMeasured = 2000; // a long session's worth of texts is not kept for good
    if (measured.delegate != delegate || measured.widths.size() > kMaxMeasured) {
        measured.widths.clear();
        measured.delegate = delegate;
    }
    const auto measure = [&](int r) {
        return *measured.widths.insert(cells[r], sizeHintForIndex(m_model->index(r, column)).width());
    };
    // The style lays a cell's text out anew for every measure. Our own delegate sizes a one-line cell as its
    // text's advance plus fixed margins: of the texts not measured before, only the widest of each check state
    // need the style's measure.
    const bool byAdvance = dynamic_cast<GridDelegate *>(delegate) != nullptr;
    const QFontMetricsF metrics(font());
    QVector<int> fresh;        // rows whose text was not measured before, each text once
    QVector<qreal> advances;   // their advance; -1 for a text of several lines, measured in full
    QHash<int, qreal> widest;  // check state -> greatest advance among them
    QSet<SampledCell> seen;
    for (int r = 0; r < cells.size(); ++r) {
        if (auto known = measured.widths.constFind(cells[r]); known != measured.widths.cend()) {
            px = qMax(px, *known + grid);
            continue;
        }
        if (seen.contains(cells[r]))
            continue;
        seen.insert(cells[r]);
        const QString &text = cells[r].first;
        const qreal advance = !byAdvance || text.contains(QLatin1Char('\n')) || text.contains(QChar::LineSeparator)
                                  ? -1
                                  : metrics.horizontalAdvance(text);
        fresh.append(r);
        advances.append(advance);
        if (advance >= 0)
            widest[cells[r].second] = qMax(widest.value(cells[r].second, 0), advance);
    }
    // The texts within a pixel of the widest are measured, each advance once (dates and amounts share theirs).
    // A text of several lines is as wide as its widest line, not the sum.
    QSet<std::pair<int, qreal>> done;
    for (int i = 0; i < fresh.size(); ++i) {
        const int state = cells[fresh[i]].second;
        if (advances[i] >= 0 && (advances[i] < widest.value(state) - 1 || done.contains({state, advances[i]})))
            continue;
        if (advances[i] >= 0)
            done.insert({state, advances[i]});
        px = qMax(px, measure(fresh[i]) + grid);
    }
    return px;
}

void DBGrid::forgetMeasures()
{
    m_contentWidths.clear();
    m_measured.clear();
    m_titles.clear();
}

const QVector<int> &DBGrid::contentWidths()
{
    const int columns = m_model->columnCount();
    if (m_contentWidths.size() != columns || m_sampled.size() != columns) {
        m_contentWidths.resize(columns);
        m_sampled.resize(columns);
        for (int c = 0; c < columns; ++c) {
            m_sampled[c] = sampledCells(c);
            m_contentWidths[c] = contentWidth(c, m_sampled[c]);
        }
    } else if (m_sampleChanged) {
        // A dataset announces its rows changed after every open, move and post; only a column whose shown
        // texts differ is measured again.
        for (int c = 0; c < columns; ++c) {
            QVector<SampledCell> cells = sampledCells(c);
            if (cells == m_sampled[c])
                continue;
            m_contentWidths[c] = contentWidth(c, cells);
            m_sampled[c] = std::move(cells);
        }
    }
    m_sampleChanged = false;
    return m_contentWidths;
}

void DBGrid::forgetContentWidths(const QModelIndex &from, const QModelIndex &, const QList<int> &roles)
{
    if (m_contentWidths.isEmpty() || from.row() >= kWidthSampleRows)
        return; // measured from the first rows alone
    if (roles.contains(Qt::FontRole) || roles.contains(Qt::SizeHintRole))
        forgetMeasures();
    else if (roles.isEmpty() || roles.contains(Qt::DisplayRole) || roles.contains(Qt::EditRole)
             || roles.contains(Qt::CheckStateRole))
        m_sampleChanged = true;
}

void DBGrid::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
        forgetMeasures();
    QTableView::changeEvent(e);
}

bool DBGrid::isTextColumn(int column) const
{
    const FieldDef *d = m_model->columnDef(column);
    return d && (d->kind == FieldKind::String || d->kind == FieldKind::Memo);
}

void DBGrid::applyWidths()
{
    if (!m_attached)
        return; // set when the model attaches
    const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('0')); // widths in characters count digits
    forgetMeasures();
    m_baseWidths.clear();
    m_setWidths.clear();
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const GridColumn col = m_model->column(c);
        const FieldDef *d = m_model->columnDef(c);
        int px = col.widthPixels;
        if (px <= 0) {
            int chars = col.widthChars > 0 ? col.widthChars : (d && d->displayWidth > 0 ? d->displayWidth : 0);
            if (chars <= 0)
                chars = defaultChars(d, col);
            px = chars * charWidth + 8;
        }
        m_baseWidths.append(px);
        m_setWidths.append(col.widthPixels > 0 || col.widthChars > 0);
    }
    fitWidths();
}

// Numbers, dates and flags are never cut: their columns take what their title and values need, and at least
// the width the window set. Text columns keep their set width, at least their title's, and share the room the
// view has left, each up to what its values need.
void DBGrid::fitWidths()
{
    if (!m_attached || m_fitting || m_baseWidths.size() != m_model->columnCount())
        return;
    m_fitting = true;
    const int count = m_model->columnCount();
    const QVector<int> wanted = contentWidths();
    QVector<int> widths(count);
    int total = 0;
    for (int c = 0; c < count; ++c) {
        const bool text = isTextColumn(c);
        if (text)
            widths[c] = qMax(m_baseWidths[c], titleWidth(c));
        else if (m_setWidths[c] || m_model->rowCount() == 0)
            widths[c] = qMax(m_baseWidths[c], wanted[c]);
        else // a width that suits the kind: title and values decide
            widths[c] = wanted[c];
        if (QTableView::isColumnHidden(c))
            continue;
        total += widths[c];
    }
    int spare = QTableView::viewport()->width() - total;
    // Hand the spare room out in rounds to the text columns that still cut their values.
    for (int round = 0; round < 8 && spare > 0; ++round) {
        QVector<int> short_;
        for (int c = 0; c < count; ++c)
            if (!QTableView::isColumnHidden(c) && isTextColumn(c) && widths[c] < wanted[c])
                short_.append(c);
        if (short_.isEmpty())
            break;
        const int share = qMax(1, spare / int(short_.size()));
        for (int c : short_) {
            const int add = std::min({share, wanted[c] - widths[c], spare});
            widths[c] += add;
            spare -= add;
        }
    }
    // The view would lay its columns out again on a zero timer, after the paint that already shows them, and
    // paint them a second time: it is done here, once.
    QHeaderView *header = QTableView::horizontalHeader();
    bool changed = false;
    {
        const QSignalBlocker quiet(header);
        for (int c = 0; c < count; ++c) {
            if (header->sectionSize(c) == widths[c])
                continue;
            QTableView::setColumnWidth(c, widths[c]);
            changed = true;
        }
    }
    if (changed) {
        updateGeometries();
        QTableView::viewport()->update();
    }
    m_fitting = false;
}

void DBGrid::reset()
{
    QTableView::reset();
    // The view would lay its rows out on a zero timer, after the paint that shows the new rows, and paint them a
    // second time: it is done now, before the one paint.
    if (m_attached)
        executeDelayedItemsLayout();
}

void DBGrid::headerChanged(Qt::Orientation orientation)
{
    if (orientation == Qt::Horizontal) {
        scheduleDelayedItemsLayout();
        return;
    }
    // The row header repaints its own titles; the view's layout changes only with the header's width.
    const QHeaderView *rows = QTableView::verticalHeader();
    if (rows->isHidden())
        return;
    const int width = qMin(qMax(rows->minimumWidth(), rows->sizeHint().width()), rows->maximumWidth());
    if (width != rows->width())
        updateGeometries();
}

void DBGrid::resizeEvent(QResizeEvent *e)
{
    QTableView::resizeEvent(e);
    if (e->size().width() != e->oldSize().width())
        fitWidths();
}

void DBGrid::dropEditor()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    if (QWidget *editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void DBGrid::followDataset(int row)
{
    if (!m_attached) {
        // Where the row shows once the model attaches: a view with no room for its title row and one row
        // (not laid out yet) that follows its dataset ends up with the current row at its top.
        const int rowHeight = QTableView::verticalHeader()->defaultSectionSize();
        m_rowOnTop = height() < 2 * rowHeight + 2 * frameWidth();
        return;
    }
    if (m_syncing)
        return;
    m_syncing = true;
    const QModelIndex cur = currentIndex();
    if (row < 0 || row >= m_model->rowCount()) {
        selectionModel()->clearCurrentIndex();
        clearSelection();
    } else if (!cur.isValid() || cur.row() != row) {
        if (!m_committing)
            dropEditor(); // its text belonged to the row we left
        const QModelIndex idx = m_model->index(row, cur.isValid() ? cur.column() : 0);
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(idx);
    } else if (!selectionModel()->isRowSelected(row, {})) {
        selectionModel()->select(cur, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    m_syncing = false;
}

void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (m_syncing || !current.isValid() || current.row() == m_model->currentRow())
        return;
    if (!m_model->moveToRow(current.row()))
        // Refused (a row that cannot be stored): put the selection back once this change is through.
        QMetaObject::invokeMethod(
            this, [this] { followDataset(m_model->currentRow()); }, Qt::QueuedConnection);
}

void DBGrid::commitData(QWidget *editor)
{
    m_committing = true;
    QTableView::commitData(editor);
    m_committing = false;
}

void DBGrid::focusCurrentRow()
{
    setFocus(Qt::OtherFocusReason);
    const int row = m_model->currentRow();
    if (row < 0 || row >= m_model->rowCount())
        return;
    int column = -1;
    for (int c = 0; c < m_model->columnCount() && column < 0; ++c)
        if (!isColumnHidden(c) && (m_model->flags(m_model->index(row, c)) & Qt::ItemIsEditable))
            column = c;
    // The same row: the dataset does not move.
    setCurrentIndex(m_model->index(row, std::max(column, 0)));
}

bool DBGrid::commit()
{
    if (state() != QAbstractItemView::EditingState)
        return true;
    QWidget *editor = indexWidget(currentIndex());
    if (!editor)
        return true;
    commitData(editor);
    const bool ok = !m_model->lastWriteFailed();
    closeEditor(editor, ok ? QAbstractItemDelegate::NoHint : QAbstractItemDelegate::RevertModelCache);
    return ok;
}

bool DBGrid::handleEditKey(QKeyEvent *e)
{
    Dataset *ds = dataSource();
    if (m_readOnly || !ds || !ds->Active() || ds->tableName().isEmpty() || state() == QAbstractItemView::EditingState)
        return false;
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    try {
        if (e->key() == Qt::Key_Insert && mods == Qt::NoModifier) {
            ds->Insert();
            return true;
        }
        if (e->key() == Qt::Key_Delete && mods == Qt::ControlModifier) {
            if (m_model->currentRow() >= 0 && prompter().askYesNo(QStringLiteral("Datensatz löschen?")) == Answer::Yes)
                ds->Delete();
            return true;
        }
        if (e->key() == Qt::Key_Escape && isEditing(ds)) {
            ds->Cancel();
            return true;
        }
        if (e->key() == Qt::Key_Down && mods == Qt::NoModifier && m_model->currentRow() == m_model->rowCount() - 1) {
            // A new row nobody filled yet stays the last one.
            if (!(ds->state() == Dataset::State::Insert && !ds->Modified()) && CommitControls(ds))
                ds->Append();
            return true;
        }
    } catch (const std::exception &ex) {
        ShowError(ex);
        return true;
    }
    return false;
}

void DBGrid::keyPressEvent(QKeyEvent *e)
{
    attached();
    if (!handleEditKey(e))
        QTableView::keyPressEvent(e);
}

int WidthForAllColumns(const DBGrid *grid)
{
    int width = 2 * grid->frameWidth() + grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid)
                + qMax(grid->verticalHeader()->sizeHint().width(), grid->verticalHeader()->minimumWidth());
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        width += grid->columnWidth(c);
    return width;
}

} // namespace lb
