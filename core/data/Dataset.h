#pragma once
// Datasets: a table or a statement with a current row, states browse/edit/insert, events,
// filters, master-detail links, look-up and calculated fields. Every window and rule is written on it.
//
// Tables are read as a key set: opening reads only the keys in order (4 or 8 bytes a key); rows are fetched
// in pages around the position, so a table of a million rows opens without copying it into memory.
// A table in the order of its key alone is read in windows of keys along that order, around the row
// wanted, and further windows as moving reaches a window's end; the whole key set is read only when a
// row's number or the count is asked for (RecordCount, RecNo, valueAt of a grid).
// Statements (queries) are read completely; they are lists.
// A dataset set to read on first use (look-up sources, lists, the shared datasets of the data module)
// opens without reading: its rows, and a table's description, are read when something first needs them.
// Look-up fields read their values by key from the source and keep them in a bounded store of the
// source, which forgets them when a table the source reads is written through the program.
// Failures throw lb::DbError and leave the dataset in the state it had.
#include "core/data/DbError.h"
#include "core/data/RowStore.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <algorithm>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace lb {

class Dataset;
class RowReader;

// The keys of a table's rows in a dataset's order, in blocks, so a key set of millions needs no single
// large allocation and no copy while it grows: 4 bytes a key while every key fits 32 bits, else 8.
class KeyList {
public:
    qsizetype size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    qint64 operator[](qsizetype i) const
    {
        return m_isWide ? m_wide[size_t(i >> Shift)][i & Mask] : m_narrow[size_t(i >> Shift)][i & Mask];
    }
    void set(qsizetype i, qint64 key);
    void push_back(qint64 key);
    void insert(qsizetype pos, qint64 key);
    void erase(qsizetype pos);
    qsizetype indexOf(qint64 key) const; // -1 when not there
    void clear();
    void swap(KeyList &other) noexcept;
    size_t bytes() const;

private:
    static constexpr int Shift = 13;
    static constexpr qsizetype BlockSize = qsizetype(1) << Shift;
    static constexpr qsizetype Mask = BlockSize - 1;
    void widen();
    std::vector<std::unique_ptr<qint32[]>> m_narrow;
    std::vector<std::unique_ptr<qint64[]>> m_wide;
    bool m_isWide = false;
    qsizetype m_size = 0;
};

enum class FieldKind { String, Memo, Integer, Float, Bool, DateTime, Other };
enum class FieldOrigin { Data, Lookup, Calculated };

struct FieldDef {
    QString name;           // as the database spells it
    FieldKind kind = FieldKind::Other;
    int width = 0;          // text(n): at most n characters; 0 = no limit
    // Integer fields: the values the column holds.
    qint64 minimum = std::numeric_limits<qint64>::min();
    qint64 maximum = std::numeric_limits<qint64>::max();
    FieldOrigin origin = FieldOrigin::Data;
    // Look-up: value of `lookupResult` in the row of `lookupSource` whose `lookupKey` equals this row's `keyField`.
    QString keyField, lookupKey, lookupResult;
    QPointer<Dataset> lookupSource;
    QString displayFormat;  // display mask used by grids and controls (e.g. "#,##0.00", "dd/mm/yyyy")
    QString displayLabel;   // column caption; the name when empty
    int displayWidth = 0;   // grid column width in characters; 0 = automatic
    bool visible = true;
};

// A handle on one field of a dataset's current row (or its edit buffer).
class Field {
public:
    Field(Dataset *ds, int index) : m_ds(ds), m_index(index) {}
    const FieldDef &def() const;
    QString FieldName() const { return def().name; }
    QVariant Value() const;
    bool IsNull() const;
    QString AsString() const;   // null -> ""; dates in German form (dd.MM.yyyy[ HH:mm])
    int AsInteger() const;      // null -> 0
    double AsFloat() const;     // null -> 0
    bool AsBoolean() const;     // null -> false; any non-zero number is true
    QDateTime AsDateTime() const; // null -> invalid
    // Assigning needs state edit or insert; a value that does not fit the field's kind, or a text longer
    // than its width, throws and leaves the field as it was.
    void SetValue(const QVariant &v);
    void SetAsString(const QString &s) { SetValue(s); }
    void SetAsInteger(int v) { SetValue(v); }
    void SetAsFloat(double v) { SetValue(v); }
    void SetAsBoolean(bool v) { SetValue(v ? 1 : 0); }
    void SetAsDateTime(const QDateTime &v);
    void Clear() { SetValue(QVariant()); }

private:
    Dataset *m_ds;
    int m_index;
};

class Dataset : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    // LoGermanPrefix: a text begins with the value as the German order files names (Db::germanFolded).
    enum LocateOption { LoCaseInsensitive = 1, LoPartialKey = 2, LoGermanPrefix = 4 };

    explicit Dataset(QSqlDatabase db, QObject *parent = nullptr);
    Dataset(const QString &connectionName, QObject *parent = nullptr);
    ~Dataset() override;

    // --- source -------------------------------------------------------------
    void setConnection(QSqlDatabase db);
    QSqlDatabase connection() const { return m_db; }
    void setTableName(const QString &table);      // table mode
    QString tableName() const { return m_table; }
    void setKeyField(const QString &name);        // default: the table's primary key
    QString keyField() const { return m_keyField; }
    void setIndexFieldNames(const QString &names); // order of a table, ';'-separated
    QStringList &SQL() { return m_sql; }           // statement mode (lines joined with '\n')
    void setSql(const QString &sql);
    // Named parameters (:name) of the statement; also settable positionally by name order.
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const { return m_params.value(name.toLower()); }
    void clearParams() { m_params.clear(); }

    // --- filter -------------------------------------------------------------
    // A filter text in the program's condition syntax (SQL condition; Jet true/false and #dates# allowed).
    // Setting it does nothing until Filtered is switched on; FindFirst uses it either way.
    void setFilter(const QString &filter);
    QString Filter() const { return m_filter; }
    void setFiltered(bool on);
    bool Filtered() const { return m_filtered; }
    bool FindFirst();   // first row (in order) that matches Filter; false when none

    // --- master-detail ------------------------------------------------------
    // Rows of this dataset are those whose `detailFields` equal the master's `masterFields` (';'-separated).
    void setMaster(Dataset *master, const QString &masterFields, const QString &detailFields);
    Dataset *master() const { return m_master; }

    // --- extra fields -------------------------------------------------------
    void addLookupField(const QString &name, const QString &keyField, Dataset *source, const QString &lookupKey,
                        const QString &lookupResult, int width = 0);
    void addCalcField(const QString &name, FieldKind kind);
    // Display settings for a field (grids, controls); silently ignores unknown names.
    void setDisplay(const QString &field, const QString &label, int widthChars = 0, const QString &format = {});
    void setFieldVisible(const QString &field, bool visible);

    // --- events -------------------------------------------------------------
    std::function<void(Dataset &)> BeforeOpen, AfterOpen, BeforeClose, BeforeInsert, AfterInsert, BeforeEdit,
        AfterEdit, BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete, AfterScroll,
        OnCalcFields, OnNewRecord;

    // --- life ---------------------------------------------------------------
    void Open();
    void Close();
    bool Active() const { return m_state != State::Inactive; }
    void setActive(bool on) { on ? Open() : Close(); }
    State state() const { return m_state; }
    // Open() reads nothing; the rows are read when first needed (by navigation, values, counts, bound
    // controls), so a dataset nobody looks at costs no statement. Look-up sources are set so by
    // addLookupField. A read that fails where no error can be thrown (counts, Eof) leaves the dataset
    // empty until the next try.
    void setReadOnFirstUse(bool on) { m_readOnFirstUse = on; }
    // A linked or filtered table mostly holds a few rows, read whole by one statement before any key is;
    // one known to hold many under its filter (the active customers) reads its keys at once instead.
    void setManyRows(bool on) { m_manyRows = on; }
    bool readOnFirstUse() const { return m_readOnFirstUse; }
    // Whether the rows (a table's key set) are in memory: open and read.
    bool rowsRead() const { return Active() && !m_unread; }
    // Re-reads the rows (keeping the position on the same key where it still exists).
    void Refresh();
    // Re-reads only the current row from the database.
    void RefreshRecord();

    // --- navigation ---------------------------------------------------------
    void First();
    void Last();
    void Next();
    void Prior();
    void MoveBy(int n);
    bool Eof() const;
    bool Bof() const;
    bool IsEmpty() const; // without counting
    int RecordCount() const;
    int RecNo() const; // 1-based, 0 when empty
    void setRecNo(int recNo);
    bool Locate(const QString &fields, const QVariantList &values, int options = 0);
    bool Locate(const QString &field, const QVariant &value, int options = 0)
    {
        return Locate(field, QVariantList{value}, options);
    }
    // Keys a table reads at a time when it reads them in windows (small in tests).
    void setKeyWindow(int keys) { m_keyWindow = std::max(2, keys); }
    // Suspends the change signals bound controls follow (counted).
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // --- editing ------------------------------------------------------------
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    bool Modified() const { return m_modified; }
    bool editing() const { return m_state == State::Edit || m_state == State::Insert; }

    // --- fields -------------------------------------------------------------
    int FieldCount() const;
    const FieldDef &fieldDef(int index) const { return m_defs.at(index); }
    int FieldIndex(const QString &name) const; // -1 when unknown
    Field FieldByName(const QString &name);    // throws for an unknown name
    Field FindField(const QString &name);      // check valid() with FieldIndex first
    Field operator[](const QString &name) { return FieldByName(name); }
    QVariant value(const QString &name) const;        // current row (or buffer)
    void setValue(const QString &name, const QVariant &v);
    // Value of a field of any row (index 0..RecordCount-1), without moving; for grids.
    QVariant valueAt(int row, int field);
    // Row index (0-based) of the first row whose field equals `v` (numbers by value, texts without case), or -1.
    // Indexed once per read of the rows: look-up sources are small lists.
    int indexOfValue(int field, const QVariant &v);
    // Current key value (table mode), invalid when empty.
    QVariant currentKey() const;

    // --- as a look-up source ------------------------------------------------
    // The value of `resultField` in the row whose `keyField` equals `key` (numbers by value, texts without
    // case), among the rows this dataset holds (its filter, its master's row); null when none or while
    // closed. Read by key, not from the rows, and kept in a bounded store until the rows are read again
    // or a table this dataset reads is written through the program.
    QVariant lookupValue(const QString &keyField, const QVariant &key, const QString &resultField);
    // Reads the rows of several keys into that store with one statement (a page of a grid).
    void prefetchLookup(const QString &keyField, const QVariantList &keys);

    // Number of characters a text field takes (0 = no limit).
    int fieldWidth(const QString &name) const;

signals:
    void stateChanged();
    void currentChanged();   // the current row moved or its values were re-read
    void valueChanged(int field);
    void rowsChanged();      // rows were added, removed or re-read
    void opened();
    void closed();

private:
    friend class Field;
    using Row = QVector<QVariant>;

    bool tableMode() const { return !m_table.isEmpty(); }
    void checkActive(const char *what) const;
    void loadFieldDefs();
    // Empties the field list and what is derived from it; gives the fields it held by lower-case name.
    QHash<QString, FieldDef> dropFieldDefs();
    void bindNames(QString &sql, QVariantList &params) const;
    QString baseWhere(QVariantList &params) const;
    QString orderBy() const;
    QString selectColumns() const;
    // Reads the key set anew: a window around `around` (from the start without it) where the order is the
    // key alone, else every key. Gives the position of `around`, or -1; `following`: where a gone
    // `around` stood (-1 when that is not known).
    int readKeys(const QVariant &around = {}, int *following = nullptr);
    void readAllKeys(const QString &where, const QVariantList &params);
    bool keyWindows() const; // the order is the key alone
    bool keysWhole() const { return m_headKnown && m_tailKnown; }
    int held() const; // rows in memory: a table's key window, a statement's rows
    // Up to `limit` keys of the dataset's rows beyond `bound` (excluded unless `inclusive`; from the start or
    // the end while null), going backwards or forwards, nearest first.
    std::vector<qint64> keysBeyond(const QVariant &bound, bool backwards, bool inclusive, int limit) const;
    bool extendKeys(bool forward, int atLeast = 0); // the next window on that side; false: none left
    void keysAtEnd(bool last);                     // the first or the last window
    // Takes `ascending` as the key window, with whether it reaches the first and the last row.
    void takeWindow(const std::vector<qint64> &ascending, bool headKnown, bool tailKnown);
    void readWholeKeys();                          // every key, the position kept on its row
    bool wholeQuietly() const;
    void keyGone(int pos);                         // a row deleted: its key leaves, the position stays in place
    bool readFewRows(const QString &where, const QVariantList &params); // false: more than a page
    void readStatement();
    // Reads what Open() left unread; const so that counts and Eof can read first.
    void readNow() const;
    bool readQuietly() const; // readNow() where nothing may be thrown; false when the read failed
    void needDefs() const;    // a table's field descriptions
    bool defsQuietly() const; // the field descriptions where nothing may be thrown
    const Row *rowAt(int index); // table mode
    // The value of a field in row `index`: a look-up field's by the key in that row; null outside.
    QVariant rowValue(int index, int field);
    QVariant storedValue(int index, int field); // as the row holds it
    QVariant bufferValue(int field);            // of the edit buffer
    void fetchPage(int index);
    Row fetchRowByKey(qint64 key);
    Row readRow(const RowReader &values); // the current row of a select over selectColumns()
    void computeExtras(Row &row);
    void computeStoredExtras(); // the calculated fields of a statement's rows
    void setPosition(int pos, bool fireScroll = true);
    void afterScroll();
    QVariant fieldValue(int index) const;
    void assign(int index, const QVariant &v);
    QVariant convert(int index, const QVariant &v) const;
    void masterChanged();
    void emitCurrent();
    void ensureNoPending();
    void doInsert(bool append);
    void postInsert();
    void postEdit();
    QString prepared(const QString &sql) const;
    int positionOfKey(qint64 key) const;
    // Forward-only select; throws DbError (with `context` after the driver's message).
    // rowsOnly: the rows are taken through a RowReader alone (see Db::runRows).
    QSqlQuery select(const QString &sql, const QVariantList &params, const QString &context = {}, bool rowsOnly = false) const;
    QString keySelect(const QString &where) const; // the key column in the dataset's order
    // Moves to the first key the statement gives that the dataset holds; false when none.
    bool moveToFirstListed(const QString &sql, const QVariantList &params, const QString &context);
    // Look-up fields: the value for `row` (rowIndex: its index, -1 for the buffer), read by key.
    QVariant lookup(int field, const QVariant &key, int rowIndex);
    int lookupKeyColumn(int field) const { return field < m_lookupKeyIndex.size() ? m_lookupKeyIndex[field] : -1; }
    void prefetchLookups(int field, int rowIndex);
    void updateLookupKeys();
    // As a source: the stored rows of one key field, dropped when a table it reads was written.
    struct LookupStore {
        QHash<QString, int> columns;       // result columns by lower-case name
        int keyColumn = -1;
        QHash<QString, Row> rows;          // by key text; empty: no such row
    };
    LookupStore &lookupStore(const QString &keyField);
    void fetchLookupRows(LookupStore &store, const QString &keyField, const QVariantList &keys);
    QStringList sourceTables() const;
    void validateLookups(); // drops the stores when a table they come from was written
    void forgetLookups();
    friend class LookupNotifier;

    QSqlDatabase m_db;
    QString m_table, m_keyField, m_index;
    QStringList m_sql;
    QHash<QString, QVariant> m_params;
    QString m_filter;
    bool m_filtered = false;
    QPointer<Dataset> m_master;
    QStringList m_masterFields, m_detailFields;
    QMetaObject::Connection m_masterConn;

    QVector<FieldDef> m_defs;
    QHash<QString, int> m_byName;
    mutable QHash<QString, int> m_byAsked; // FieldIndex by the spelling asked for
    mutable QString m_columnList;                               // selectColumns(), built once per field list
    mutable QString m_preparedFrom, m_prepared, m_preparedFor, m_preparedDriver; // the last text prepared() made ready
    int m_keyIndex = -1;
    int m_dataFieldCount = 0;
    bool m_defsLoaded = false;
    QVector<FieldDef> m_extraDefs; // look-up and calculated, appended after data fields on open

    State m_state = State::Inactive;
    bool m_readOnFirstUse = false;
    bool m_manyRows = false;
    bool m_unread = false;            // open, rows not read yet
    KeyList m_keys;                   // table mode: the key window
    bool m_headKnown = true, m_tailKnown = true; // the window begins at the first / ends at the last row
    qint64 m_lowKey = 0, m_highKey = 0;          // the window's bounds as read (rows added later aside)
    QSet<qint64> m_placed;                       // keys the program added into a partial window
    int m_keyWindow = 1024;
    RowStore m_rows;                  // statement mode
    QHash<qint64, Row> m_cache;       // table mode page cache
    int m_pos = -1;
    bool m_eof = true, m_bof = true;
    Row m_buffer;                     // edit/insert buffer
    bool m_modified = false;
    int m_savedPos = -1;              // position before insert
    QVariant m_savedKey;              // and its key
    int m_disableCount = 0;
    bool m_scrollPending = false;
    bool m_inCalc = false;
    QHash<int, QHash<QString, int>> m_valueIndex; // indexOfValue's per-field index, cleared on re-read
    QHash<QString, FieldDef> m_pendingDisplay;    // display settings by lower-case field name
    void applyPendingDisplay(FieldDef &d) const;
    QVector<int> m_lookupKeyIndex;                // per field: a look-up's key field, else -1
    QHash<QString, LookupStore> m_lookupStores;   // as a source, by lower-case key field
    quint64 m_lookupEpoch = 0, m_lookupCount = 0; // Db's change counts the stores were checked at
    quint64 m_rowsEpoch = 0, m_rowsCount = 0;     // and a statement's rows were read at
    bool rowsFresh();                             // read rows of a statement no write has passed
    bool m_lookupNotePending = false;
};

// Stores the new row of `ds` (in insert) with a number drawn as "highest + 1", in one write transaction
// on `lockTable`, so two programs drawing at once cannot take the same number: `fill` draws it and sets
// the row's values inside the transaction, then the row is posted and the transaction committed.
// `notDrawn` and `notStored` are the messages (%1: the reason) when the transaction cannot begin or
// commit. On any failure the new row is dropped and DbError thrown.
void PostNumberedRow(Dataset &ds, const QString &lockTable, const std::function<void()> &fill, const QString &notDrawn,
                     const QString &notStored);

// Holds a dataset's bound controls while work opens, moves or walks it, so they follow the final record
// once; they are let go also when the work fails. A failure of theirs is reported on the normal way out;
// while an earlier failure is on its way, theirs is dropped so the first one is the one reported.
class ControlsHeld {
public:
    explicit ControlsHeld(Dataset &ds) : m_ds(ds) { m_ds.DisableControls(); }
    ~ControlsHeld() noexcept(false)
    {
        if (std::uncaught_exceptions() == m_failures) {
            m_ds.EnableControls();
            return;
        }
        try {
            m_ds.EnableControls();
        } catch (const DbError &) {
        }
    }
    ControlsHeld(const ControlsHeld &) = delete;
    ControlsHeld &operator=(const ControlsHeld &) = delete;

private:
    Dataset &m_ds;
    const int m_failures = std::uncaught_exceptions();
};

} // namespace lb
