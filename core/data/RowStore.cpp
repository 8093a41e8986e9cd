/*
 * Keeps the rows of a result compactly: a tag byte and a 64-bit slot per value, in pages of up to
 * 1024 rows. Numbers sit in the slot itself, a text's slot tells where its bytes lie in the
 * blocks, and what fits neither goes to m_others as a QVariant with its index in the slot. The
 * setters end in put(), and value() turns tag and slot back into a QVariant. reset() has to fix
 * the column count before addRow() makes rows for the setters to fill. Overwriting a value does
 * not reclaim its old text or QVariant.
 */
#include "core/data/RowStore.h"

#include <QString>

#include <algorithm>
#include <bit>
#include <cstring>

namespace lb {

namespace {
// Where a text lies: its length, its block and its place in the block.
constexpr int OffsetBits = 16, BlockBits = 20, LengthBits = 28;
constexpr qsizetype BlockSize = qsizetype(1) << OffsetBits;
constexpr qsizetype OwnBlock = BlockSize / 8; // a longer text gets a block of its own
constexpr quint64 MaxBlocks = quint64(1) << BlockBits;
// A length has to fit the 28 bits left above block and offset, so 268435455 bytes at the most.
constexpr qsizetype MaxLength = (qsizetype(1) << LengthBits) - 1;

quint64 textSlot(qsizetype size, quint64 block, quint64 offset)
{
    // Size 5 in block 2 at offset 10 becomes 5 << 36 | 2 << 16 | 10. The parts are not masked
    // here, so placeText() has to keep them in range.
    return (quint64(size) << (OffsetBits + BlockBits)) | (block << OffsetBits) | offset;
}
} // namespace

void RowStore::reset(int columns)
{
    // clear() zeroes m_columns as well, so the new count is set after it.
    clear();
    m_columns = std::max(0, columns);
}

void RowStore::clear()
{
    // The old pages and blocks go with this local at the end of the scope, vector capacity
    // included.
    RowStore empty;
    swap(empty);
}

void RowStore::swap(RowStore &other) noexcept
{
    std::swap(m_columns, other.m_columns);
    std::swap(m_rows, other.m_rows);
    m_pages.swap(other.m_pages);
    m_blocks.swap(other.m_blocks);
    m_blockSizes.swap(other.m_blockSizes);
    std::swap(m_current, other.m_current);
    std::swap(m_used, other.m_used);
    m_others.swap(other.m_others);
    // The keys in m_seen point into the blocks, so both have to change hands together; the char
    // arrays keep their addresses.
    m_seen.swap(other.m_seen);
}

size_t RowStore::bytes() const
{
    size_t n = 0;
    // 9 bytes a value over the page's whole capacity, whether its rows are used or not.
    for (const Page &p : m_pages)
        n += size_t(p.capacity) * size_t(m_columns) * (sizeof(quint8) + sizeof(quint64));
    for (const qsizetype b : m_blockSizes)
        n += size_t(b);
    // Heap memory behind a QVariant in m_others is not counted, nor are the lookup tables in
    // m_seen.
    return n + m_others.size() * sizeof(QVariant);
}

int RowStore::addRow()
{
    // Row 1030 is row 6 of page 1.
    const int p = m_rows / PageRows, r = m_rows % PageRows;
    const size_t columns = size_t(m_columns);
    if (p == int(m_pages.size())) {
        // The first page grows with the rows, so a list of a few rows stays small.
        Page page;
        page.capacity = p == 0 ? 16 : PageRows;
        page.tags.reset(new quint8[size_t(page.capacity) * columns]);
        page.cells.reset(new quint64[size_t(page.capacity) * columns]);
        m_pages.push_back(std::move(page));
    } else if (r == m_pages[size_t(p)].capacity) {
        // Happens to the first page alone, as later ones start at full size: 16 doubles to 32, 64
        // and so on and meets 1024 exactly.
        Page &page = m_pages[size_t(p)];
        const int capacity = std::min(PageRows, page.capacity * 2);
        std::unique_ptr<quint8[]> tags(new quint8[size_t(capacity) * columns]);
        std::unique_ptr<quint64[]> cells(new quint64[size_t(capacity) * columns]);
        std::copy_n(page.tags.get(), size_t(r) * columns, tags.get());
        std::copy_n(page.cells.get(), size_t(r) * columns, cells.get());
        page.tags.swap(tags);
        page.cells.swap(cells);
        page.capacity = capacity;
    }
    Page &page = m_pages[size_t(p)];
    // new leaves the arrays uninitialised; Null with slot 0 reads back as an invalid QVariant.
    std::fill_n(page.tags.get() + size_t(r) * columns, columns, quint8(Null));
    std::fill_n(page.cells.get() + size_t(r) * columns, columns, quint64(0));
    return m_rows++;
}

void RowStore::put(int row, int column, Tag tag, quint64 slot)
{
    Q_ASSERT(row >= 0 && row < m_rows && column >= 0 && column < m_columns);
    // A build without assertions drops the value silently.
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return;
    Page &page = m_pages[size_t(row / PageRows)];
    const size_t at = size_t(row % PageRows) * size_t(m_columns) + size_t(column);
    page.tags[at] = tag;
    page.cells[at] = slot;
}

QVariant RowStore::value(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return {};
    const Page &page = m_pages[size_t(row / PageRows)];
    const size_t at = size_t(row % PageRows) * size_t(m_columns) + size_t(column);
    const quint64 slot = page.cells[at];
    switch (Tag(page.tags[at])) {
    case Null:
        // For a typed null the slot holds the type id; 0 is no type.
        return slot ? QVariant(QMetaType(int(slot))) : QVariant();
    case Bool:
        return QVariant(slot != 0);
    case Int:
        return QVariant(int(qint64(slot)));
    case Int64:
        return QVariant(qlonglong(slot));
    case Double:
        return QVariant(std::bit_cast<double>(slot));
    case Utf8: {
        qsizetype size = 0;
        const char *data = textAt(slot, &size);
        return QString::fromUtf8(data, size);
    }
    case Latin1: {
        qsizetype size = 0;
        const char *data = textAt(slot, &size);
        return QString::fromLatin1(data, size);
    }
    case Utf16: {
        qsizetype size = 0;
        const char *data = textAt(slot, &size);
        // The text may start at an odd address in its block, so its bytes are copied rather than
        // read as QChars. size counts bytes: 6 bytes are 3 characters.
        QString s(size / 2, Qt::Uninitialized);
        std::memcpy(s.data(), data, size_t(size));
        return s;
    }
    case Other:
        return m_others[size_t(slot)];
    }
    return {};
}

void RowStore::set(int row, int column, const QVariant &v)
{
    if (!v.isValid()) {
        put(row, column, Null, 0);
        return;
    }
    if (v.isNull()) {
        setNull(row, column, v.metaType());
        return;
    }
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        put(row, column, Bool, v.toBool() ? 1 : 0);
        return;
    case QMetaType::Int:
        setInt(row, column, v.toInt());
        return;
    case QMetaType::LongLong:
        setInt64(row, column, v.toLongLong());
        return;
    case QMetaType::Double:
        setDouble(row, column, v.toDouble());
        return;
    case QMetaType::QString: {
        const QString s = v.toString();
        // A text slot of length 0 reads back as empty, not null, so a null QString is kept whole
        // by putOther().
        if (s.isNull())
            break; // apart from an empty one
        // Below U+0100 one byte a character is enough: "Müller" takes 6 bytes instead of 12. A
        // single "€" (U+20AC) puts the whole text in UTF-16.
        const bool latin1 = std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c.unicode() < 0x100; });
        quint64 slot = 0;
        if (latin1) {
            const QByteArray bytes = s.toLatin1();
            if (placeText(bytes.constData(), bytes.size(), &slot)) {
                put(row, column, Latin1, slot);
                return;
            }
        } else if (placeText(reinterpret_cast<const char *>(s.utf16()), s.size() * 2, &slot)) {
            put(row, column, Utf16, slot);
            return;
        }
        break;
    }
    default:
        break;
    }
    putOther(row, column, v);
}

void RowStore::putOther(int row, int column, const QVariant &v)
{
    m_others.push_back(v);
    put(row, column, Other, quint64(m_others.size() - 1));
}

void RowStore::setNull(int row, int column, QMetaType type)
{
    put(row, column, Null, quint64(quint32(type.id())));
}

void RowStore::setInt(int row, int column, int v)
{
    // Widened with its sign, so -1 comes back as -1 when value() narrows it.
    put(row, column, Int, quint64(qint64(v)));
}

void RowStore::setInt64(int row, int column, qint64 v)
{
    put(row, column, Int64, quint64(v));
}

void RowStore::setDouble(int row, int column, double v)
{
    put(row, column, Double, std::bit_cast<quint64>(v));
}

void RowStore::unshared(int column)
{
    // Needs the column count from reset(); before that the call has no effect.
    if (column < 0 || column >= m_columns)
        return;
    if (m_seen.empty())
        m_seen.resize(size_t(m_columns));
    m_seen[size_t(column)].off = true;
}

void RowStore::setUtf8(int row, int column, const char *data, qsizetype size)
{
    if (column < 0 || column >= m_columns)
        return;
    if (m_seen.empty())
        m_seen.resize(size_t(m_columns));
    Seen &seen = m_seen[size_t(column)];
    // As the shared texts of a read: a short read does not look texts up, and a column that mostly gives
    // new values stops looking once its table is full.
    constexpr int Unshared = 256;
    constexpr int MaxTexts = 1 << 14;
    // The first 256 texts of a column are just counted; the 257th is the first to be looked up.
    const bool lookUp = !seen.off && seen.unshared >= Unshared;
    if (!seen.off && seen.unshared < Unshared)
        ++seen.unshared;
    // True when misses outnumber hits: with 16384 misses and 3000 hits there were 19384 lookups,
    // and 6000 is less. Otherwise the full table stays in use but takes no new texts.
    if (lookUp && seen.texts.size() >= MaxTexts && seen.hits * 2 < seen.lookups) {
        seen.off = true;
        seen.texts = {};
    }
    if (lookUp && !seen.off) {
        ++seen.lookups;
        // A key over the caller's bytes without a copy, good for this lookup alone.
        const auto it = seen.texts.constFind(QByteArray::fromRawData(data, size));
        if (it != seen.texts.constEnd()) {
            ++seen.hits;
            put(row, column, Utf8, *it);
            return;
        }
    }
    quint64 slot = 0;
    if (!placeText(data, size, &slot)) {
        putOther(row, column, QString::fromUtf8(data, size));
        return;
    }
    put(row, column, Utf8, slot);
    if (lookUp && !seen.off && seen.texts.size() < MaxTexts) {
        qsizetype stored = 0;
        // The key that stays has to point at the stored copy, since the caller's buffer need not
        // outlive this call.
        const char *at = textAt(slot, &stored);
        seen.texts.insert(QByteArray::fromRawData(at, stored), slot);
    }
}

void RowStore::setLatin1(int row, int column, const char *data, qsizetype size)
{
    quint64 slot = 0;
    if (placeText(data, size, &slot))
        put(row, column, Latin1, slot);
    else
        putOther(row, column, QString::fromLatin1(data, size));
}

bool RowStore::placeText(const char *data, qsizetype size, quint64 *slot)
{
    if (size <= 0) {
        *slot = 0;
        // With length 0 textAt() returns before it looks at a block, so none is needed.
        return true;
    }
    // The caller then falls back to putOther(). The limit keeps block numbers within 20 bits and
    // applies even if the current block has room.
    if (size > MaxLength || m_blocks.size() + 1 >= MaxBlocks)
        return false;
    // m_current stays as it is, so small texts go on filling the block they were in.
    if (size > OwnBlock) {
        std::unique_ptr<char[]> block(new char[size_t(size)]);
        std::memcpy(block.get(), data, size_t(size));
        m_blocks.push_back(std::move(block));
        m_blockSizes.push_back(size);
        *slot = textSlot(size, m_blocks.size() - 1, 0);
        return true;
    }
    // A text does not span blocks. With 60000 bytes used, 8000 more would exceed 65536, so a new
    // block starts and 5536 bytes stay unused.
    if (m_current < 0 || m_used + size > BlockSize) {
        m_blocks.emplace_back(new char[size_t(BlockSize)]);
        m_blockSizes.push_back(BlockSize);
        m_current = int(m_blocks.size() - 1);
        m_used = 0;
    }
    std::memcpy(m_blocks[size_t(m_current)].get() + m_used, data, size_t(size));
    *slot = textSlot(size, quint64(m_current), quint64(m_used));
    m_used += size;
    return true;
}

const char *RowStore::textAt(quint64 slot, qsizetype *size) const
{
    *size = qsizetype(slot >> (OffsetBits + BlockBits));
    if (*size == 0)
        return "";
    // Undoes textSlot(). Later texts do not move a block, so the pointer holds until the block is
    // released.
    const quint64 block = (slot >> OffsetBits) & (MaxBlocks - 1);
    const quint64 offset = slot & quint64(BlockSize - 1);
    return m_blocks[size_t(block)].get() + offset;
}

} // namespace lb
