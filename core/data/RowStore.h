#pragma once
// The rows of a statement as a dataset keeps them. A QVariant for every value takes 32 bytes and a text
// of its own 40 to 60 more, several times what the values themselves take in a long list. Here a value
// takes a type byte and 8 bytes (the number, or where its text lies); texts lie as the engine sent them
// (UTF-8) in large blocks, and a text repeated down a column lies there once. value() gives back the
// QVariant that was stored: the same type, a null of the same type, a text's null or empty alike.
#include <QByteArray>
#include <QHash>
#include <QMetaType>
#include <QVariant>

#include <memory>
#include <vector>

namespace lb {

class RowStore {
public:
    void reset(int columns); // no rows, `columns` values a row
    int size() const { return m_rows; }
    int columns() const { return m_columns; }
    int addRow(); // a row of invalid values at the end; gives its index

    // The value at (row, column); an index outside gives an invalid QVariant.
    QVariant value(int row, int column) const;
    void set(int row, int column, const QVariant &v);
    // As set() with the value the engine's library gave, without a QVariant in between.
    void setNull(int row, int column, QMetaType type);
    void setInt(int row, int column, int v);
    void setInt64(int row, int column, qint64 v);
    void setDouble(int row, int column, double v);
    void setUtf8(int row, int column, const char *data, qsizetype size);   // read as QString::fromUtf8
    void setLatin1(int row, int column, const char *data, qsizetype size); // read as QString::fromLatin1
    // A column whose texts hardly repeat (date-times): not looked up for sharing.
    void unshared(int column);
    // The rows are all there: what served to find repeated texts goes.
    void finish() { m_seen = {}; }

    void clear();
    void swap(RowStore &other) noexcept;
    size_t bytes() const; // what the rows take, blocks of texts included

private:
    enum Tag : quint8 { Null, Bool, Int, Int64, Double, Utf8, Latin1, Utf16, Other };
    static constexpr int PageRows = 1024;
    struct Page {
        std::unique_ptr<quint8[]> tags;
        std::unique_ptr<quint64[]> cells;
        int capacity = 0; // rows
    };
    void put(int row, int column, Tag tag, quint64 slot);
    bool placeText(const char *data, qsizetype size, quint64 *slot);
    const char *textAt(quint64 slot, qsizetype *size) const;
    void putOther(int row, int column, const QVariant &v);

    struct Seen {
        QHash<QByteArray, quint64> texts; // keys lie in the blocks
        int unshared = 0;
        int lookups = 0, hits = 0;
        bool off = false;
    };

    int m_columns = 0;
    int m_rows = 0;
    std::vector<Page> m_pages;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::vector<qsizetype> m_blockSizes;
    int m_current = -1;        // the block small texts go to
    qsizetype m_used = 0;      // bytes used in it
    std::vector<QVariant> m_others;
    std::vector<Seen> m_seen;  // by column, while the rows are read
};

} // namespace lb
