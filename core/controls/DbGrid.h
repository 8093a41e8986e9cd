#pragma once
// Grids over a dataset: a table model that asks the dataset only for the rows a view shows, and a table view
// that moves the dataset with the selection and the selection with the dataset.
//
// While the dataset inserts, the new row appears at its position (an extra row until it is posted).
// Moving to another row from the grid cancels a new row nobody filled and stores any other pending change.
//
// A grid takes its model into the view only once it is first shown (or asked for its model, selection,
// current cell, headers or column widths): Qt's wiring of a view to a model costs more than the rest of a
// window's controls, and many grids sit on pages the user may never open. Until then the model follows its
// dataset alone; the view starts from the dataset's current row when it attaches.
#include "core/controls/DbControls.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QTableView>

namespace lb {

struct GridColumn {
    QString field;
    QString caption;      // empty: the field's display label, else its name
    int widthChars = 0;   // 0: the field's display width, else a width that suits its kind
    QString format;       // empty: the field's display mask
    int widthPixels = 0;  // set: wins over widthChars (layouts measured in pixels)
};

class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DatasetModel(QObject *parent = nullptr);
    void setDataset(Dataset *ds);
    Dataset *dataset() const { return m_ds; }
    // Columns shown; an empty list shows every visible field of the dataset.
    void setColumns(const QList<GridColumn> &columns);
    GridColumn column(int column) const;            // with the caption resolved
    QString columnField(int column) const;
    const FieldDef *columnDef(int column) const;    // null while closed or for an unknown field
    void setEditable(bool on) { m_editable = on; }
    bool isEditable() const { return m_editable; }
    void setHighlightCurrentRow(bool on);
    // Model row of the dataset's current row (the new row while inserting); -1 when there is none.
    int currentRow() const;
    // Moves the dataset to a model row: a pending new row that nobody filled is dropped, other pending changes
    // are stored. Errors are shown; false when the dataset did not move.
    bool moveToRow(int row);
    // True when the last write through setData was refused.
    bool lastWriteFailed() const { return m_writeFailed; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    void currentRowChanged(int row);
    void columnsChanged();

private:
    int liveRowCount() const;
    int liveInsertRow() const;
    int datasetRow(int row) const;   // -1: the new row
    int fieldOf(int column) const { return column >= 0 && column < m_fieldIdx.size() ? m_fieldIdx[column] : -1; }
    void resolveColumns();
    void reset();
    void onRowsChanged();
    void onStateChanged();
    void onCurrentChanged();
    // `roles` empty: anything in the row may have changed.
    void rowChanged(int row, const QList<int> &roles = {});

    QPointer<Dataset> m_ds;
    QList<QMetaObject::Connection> m_conns;
    QList<GridColumn> m_wanted;   // as set
    QList<GridColumn> m_columns;  // as shown
    QVector<int> m_fieldIdx;
    int m_rowCount = 0;
    int m_insertRow = -1;
    int m_lastCurrent = -1;
    bool m_editable = false;
    bool m_highlight = false;
    bool m_writeFailed = false;
};

class DBGrid;
// The width that shows every column of `grid` whole as it is sized now, with the row header, the frame and a
// vertical scroll bar: a grid's minimum width where a window gives the rest to other fields.
int WidthForAllColumns(const DBGrid *grid);

class DBGrid : public QTableView, public PendingInput {
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);
    void setDataSource(Dataset *ds);
    Dataset *dataSource() const { return m_model->dataset(); }
    Dataset *boundDataset() const override { return dataSource(); }
    void setColumns(const QList<GridColumn> &columns);
    DatasetModel *datasetModel() const { return m_model; }
    // Read-only by default. Editable: typing edits the cell, Insert inserts a row, Ctrl+Del deletes one
    // (after asking), Down on the last row appends one, Esc drops the pending change.
    void setReadOnly(bool on);
    bool isReadOnly() const { return m_readOnly; }
    // Writes the text of an open cell editor.
    bool commit() override;
    // Takes the focus on the current row's first cell that takes input (the first cell when none does).
    void focusCurrentRow();

    // The view's own accessors, each attaching the model first (see above). Calls through a QTableView or
    // QAbstractItemView pointer see the view as it is: without a model until it attaches.
    QAbstractItemModel *model() const { return attached()->QTableView::model(); }
    QItemSelectionModel *selectionModel() const { return attached()->QTableView::selectionModel(); }
    QModelIndex currentIndex() const { return attached()->QTableView::currentIndex(); }
    void setCurrentIndex(const QModelIndex &index) { attached()->QTableView::setCurrentIndex(index); }
    QWidget *indexWidget(const QModelIndex &index) const { return attached()->QTableView::indexWidget(index); }
    QHeaderView *horizontalHeader() const { return attached()->QTableView::horizontalHeader(); }
    QHeaderView *verticalHeader() const { return attached()->QTableView::verticalHeader(); }
    int columnWidth(int column) const { return attached()->QTableView::columnWidth(column); }
    void setColumnWidth(int column, int width) { attached()->QTableView::setColumnWidth(column, width); }
    int rowHeight(int row) const { return attached()->QTableView::rowHeight(row); }
    int rowAt(int y) const { return attached()->QTableView::rowAt(y); }
    int columnAt(int x) const { return attached()->QTableView::columnAt(x); }
    void selectRow(int row) { attached()->QTableView::selectRow(row); }
    QRect visualRect(const QModelIndex &index) const override;
    QModelIndex indexAt(const QPoint &pos) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    // True once the view holds the model.
    bool isAttached() const { return m_attached; }
    // Fits the columns to the rows as they are now. A model reset does this itself; rows read anew in place
    // (as many as before) reach the view as changed values, which keep the widths.
    void fitColumns() { fitWidths(); }
    void reset() override;

signals:
    void rowActivated();                      // double click on a row
    void titleClicked(const QString &field);  // click on a column title

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *e) override;
    void commitData(QWidget *editor) override;
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    static constexpr int kWidthSampleRows = 100;
    int titleWidth(int column);
    // A sampled cell: its text and check state decide its width.
    using SampledCell = std::pair<QString, int>;
    QVector<SampledCell> sampledCells(int column) const;
    int contentWidth(int column, const QVector<SampledCell> &cells);
    // Forgets every measured width: the columns, the font or the style changed.
    void forgetMeasures();
    // The content widths of every column, measured again only after the columns, the sampled rows' texts
    // or the font changed: a window laid out or resized fits them many times over.
    const QVector<int> &contentWidths();
    void forgetContentWidths(const QModelIndex &from, const QModelIndex &to, const QList<int> &roles);
    bool isTextColumn(int column) const;
    void fitWidths();
    // Puts the model into the view unless it is there; returns this grid.
    DBGrid *attached() const;
    void followDataset(int row);
    void applyWidths();
    // A title changed: across the top the view is laid out again; down the side only when the row header's
    // width changes.
    void headerChanged(Qt::Orientation orientation);
    void dropEditor();
    bool handleEditKey(QKeyEvent *e);

    DatasetModel *m_model;
    QMetaObject::Connection m_stateConn;
    bool m_readOnly = true;
    bool m_syncing = false;
    bool m_committing = false;
    bool m_attached = false;
    bool m_rowOnTop = false; // see followDataset
    bool m_fitting = false;
    QVector<int> m_baseWidths; // the widths the columns ask for, before fitting
    QVector<bool> m_setWidths; // the window set the column's width
    QVector<int> m_contentWidths; // empty: to be measured
    QVector<QVector<SampledCell>> m_sampled; // per column, the cells the widths were measured from
    bool m_sampleChanged = false; // cells were announced changed: compare before measuring again
    // Per column, the widths of the cells measured so far, kept over new rows: moving to another customer or
    // period brings back the same dates, hours, names and flags. Valid for the delegate that measured them.
    struct MeasuredCells {
        QPointer<const QAbstractItemDelegate> delegate;
        QHash<SampledCell, int> widths;
    };
    QVector<MeasuredCells> m_measured;
    QVector<std::pair<QString, int>> m_titles; // per column, the title and the width it was measured at
};

} // namespace lb
