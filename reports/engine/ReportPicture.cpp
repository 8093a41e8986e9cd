/*
 * Loads pictures of several formats into a form a QPainter can draw, and places them in text
 * documents. Bytes are recognised by content and end either as a QImage or as an SVG renderer. A
 * WMF is first rewritten record by record as an EMF, and an EMF is converted to SVG by the emf2svg
 * library, so both metafile kinds share the SVG path. Failures return null or empty results and
 * put a German text into the optional error string. Small pictures loaded from files are kept in a
 * cache that threads share under a mutex.
 */
#include "reports/engine/ReportPicture.h"

#include "core/data/FileInput.h"

#include "reports/engine/TextMeasure.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QLibrary>
#include <QMutex>
#include <QDateTime>
#include <QPainter>
#include <QRectF>
#include <QStringDecoder>
#include <QSvgRenderer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObjectInterface>
#include <QtEndian>

#include <bit>
#include <climits>
#include <cmath>

#include <emf2svg.h>

namespace lb {

namespace {

constexpr quint32 EmrHeader = 1;
constexpr quint32 EmfSignature = 0x464D4520; // " EMF"
constexpr int EmfHeaderMinSize = 88;
constexpr quint32 PlaceableKey = 0x9AC6CDD7;
// An inch has 2540 hundredths of a millimetre and 96 design pixels, so a pixel is about 26.46 of
// these units.
constexpr qreal HimetricPerPx = 2540.0 / 96.0;

// Reads without a bounds check; callers must have tested the length first. The data need not be
// aligned.
qint32 readI32(const QByteArray &data, qsizetype offset)
{
    return qFromLittleEndian<qint32>(data.constData() + offset);
}

quint16 readU16(const QByteArray &data, qsizetype offset)
{
    return qFromLittleEndian<quint16>(data.constData() + offset);
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// A JPEG whose last scan has no end marker after it, or a BMP shorter than its pixel rows, was cut off:
// Qt still decodes it and fills the missing part with grey.
bool isCutOff(const QByteArray &data, const QByteArray &format)
{
    // The end marker is searched from the last scan on, because an embedded thumbnail can carry an
    // end marker of its own earlier in the file.
    if (format == "jpeg" || format == "jpg") {
        const qsizetype scan = data.lastIndexOf("\xFF\xDA");
        return scan < 0 || data.indexOf("\xFF\xD9", scan) < 0;
    }
    if (format == "bmp" && data.size() >= 54 && data.startsWith("BM")) {
        const quint32 bitsOffset = quint32(readI32(data, 10));
        const quint32 headerSize = quint32(readI32(data, 14));
        // The older, shorter header lays out its fields differently, so the offsets below do not
        // apply and the file is not judged.
        if (headerSize < 40)
            return false;
        const qint64 width = readI32(data, 18);
        // A negative height marks rows stored top-down; the amount of data is the same.
        const qint64 height = qAbs(qint64(readI32(data, 22)));
        const int bitCount = readU16(data, 28);
        const quint32 compression = quint32(readI32(data, 30));
        const quint32 imageSize = quint32(readI32(data, 34));
        qint64 needed = 0;
        // A row of 10 pixels at 24 bits has 240 bits: (240 + 31) / 32 = 8 units of four bytes, so
        // 32 bytes. Compressed data has no computable size, and the header's own figure is used.
        if (compression == 0 || compression == 3) // uncompressed rows, each padded to four bytes
            needed = ((width * bitCount + 31) / 32) * 4 * height;
        else
            needed = imageSize;
        return qint64(bitsOffset) + needed > data.size();
    }
    return false;
}

QString imageReadError(const QImageReader &reader, const QSize &size)
{
    // The limit is in megabytes and 0 means none. Four bytes are assumed per pixel: under a limit
    // of 256, a picture of 9000 × 8000 needs 288,000,000 bytes against 268,435,456 and is reported
    // as too large, which is more useful than the reader's general error.
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    if (size.isValid() && limit > 0 && qint64(size.width()) * size.height() * 4 > limit)
        return QStringLiteral("Das Bild ist zu groß (%1 × %2 Bildpunkte)").arg(size.width()).arg(size.height());
    switch (reader.error()) {
    case QImageReader::UnsupportedFormatError:
        return QStringLiteral("Bildformat wird nicht unterstützt");
    case QImageReader::FileNotFoundError:
    case QImageReader::DeviceError:
        return QStringLiteral("Bilddatei kann nicht gelesen werden");
    default:
        return QStringLiteral("Bilddaten sind beschädigt oder unvollständig");
    }
}

// ---------------------------------------------------------------------------------------------
// Windows metafile to EMF: the records are the same drawing calls with 16-bit instead of 32-bit
// coordinates, so each one becomes its EMF twin; the object table is kept as Windows keeps it
// (a new object takes the lowest free slot).

namespace wmf {

enum : quint16 {
    Eof = 0x0000, SetBkColor = 0x0201, SetBkMode = 0x0102, SetMapMode = 0x0103, SetRop2 = 0x0104,
    SetPolyFillMode = 0x0106, SetStretchBltMode = 0x0107, SetTextColor = 0x0209, SetWindowOrg = 0x020B,
    SetWindowExt = 0x020C, OffsetWindowOrg = 0x020F, ScaleWindowExt = 0x0410, LineTo = 0x0213, MoveTo = 0x0214,
    ExcludeClipRect = 0x0415, IntersectClipRect = 0x0416, Arc = 0x0817, Ellipse = 0x0418, Pie = 0x081A,
    Rectangle = 0x041B, RoundRect = 0x061C, PatBlt = 0x061D, SaveDc = 0x001E, SetPixel = 0x041F,
    OffsetClipRgn = 0x0220, TextOut = 0x0521, Polygon = 0x0324, Polyline = 0x0325, RestoreDc = 0x0127,
    SelectObject = 0x012D, SetTextAlign = 0x012E, Chord = 0x0830, ExtTextOut = 0x0A32, PolyPolygon = 0x0538,
    DibBitBlt = 0x0940, DibStretchBlt = 0x0B41, DibCreatePatternBrush = 0x0142, StretchDib = 0x0F43,
    DeleteObject = 0x01F0, CreatePalette = 0x00F7, CreatePatternBrush = 0x01F9, CreatePenIndirect = 0x02FA,
    CreateFontIndirect = 0x02FB, CreateBrushIndirect = 0x02FC, CreateRegion = 0x06FF,
};

enum ObjectKind { Free, Drawing, Other }; // Other: palettes and regions, which have no EMF twin here

// Reads WMF records from a fixed start and collects EMF records. scanWindow changes nothing in the
// object and may run first; convert is meant for a single call per object, because the output, the
// record count and the object table are not reset.
class Converter {
public:
    Converter(const QByteArray &wmf, qsizetype start) : m_wmf(wmf), m_pos(start) {}

    // Records from the header on; false when the metafile is no metafile.
    bool scanWindow(QRect *window) const;
    QByteArray convert(const QRect &window, const QSize &frameHimetric);

private:
    // One WMF record as offsets into the source; nothing is copied. The word count leaves out the
    // three words of size and function.
    struct Record {
        quint16 function = 0;
        qsizetype params = 0; // offset of the first parameter
        qsizetype words = 0;  // number of parameter words
    };
    bool next(qsizetype &pos, Record *r) const;
    // A parameter beyond the record's end reads as 0, so a short record never picks up values from
    // the one after it.
    qint16 word(const Record &r, qsizetype n) const
    {
        return n < r.words ? qint16(readU16(m_wmf, r.params + 2 * n)) : 0;
    }
    // The low word comes first. Both halves pass through quint16 so that a negative low word does
    // not spill its sign into the high half.
    quint32 dword(const Record &r, qsizetype n) const
    {
        return quint16(word(r, n)) | quint32(quint16(word(r, n + 1))) << 16;
    }

    // Appends one finished EMF record to the output. The body must already be a multiple of four
    // bytes long, as EMF requires; callers with odd-sized data pad it themselves.
    void record(quint32 type, const QByteArray &body);
    static void put(QByteArray &b, qint32 v)
    {
        char le[4];
        qToLittleEndian<qint32>(v, le);
        b.append(le, 4);
    }
    static void put16(QByteArray &b, qint16 v)
    {
        char le[2];
        qToLittleEndian<qint16>(v, le);
        b.append(le, 2);
    }
    static QByteArray ints(std::initializer_list<qint32> values);
    int newObject(ObjectKind kind);
    QByteArray rect(const Record &r, qsizetype first) const; // left, top, right, bottom from reversed words
    void polygon(quint32 type, const Record &r);
    void polyPolygon(const Record &r);
    void text(const Record &r, bool extended);
    void stretchDib(const Record &r, qsizetype dibWord, int srcH, int srcW, int srcY, int srcX, int dstH, int dstW,
                    int dstY, int dstX, quint32 rop);
    QString decode(const QByteArray &bytes) const;

    // A reference, so the bytes must outlive the converter.
    const QByteArray &m_wmf;
    // Offset of the first record. Both passes walk with a copy of it and therefore start at the
    // same place.
    qsizetype m_pos;
    // The records without the EMF header, which needs their total size and count and is put in
    // front at the end.
    QByteArray m_out;
    int m_records = 0;
    // The index is the object number WMF records use; the EMF handle is always that index plus 1.
    QVector<ObjectKind> m_slots;
    QHash<int, int> m_fontCharset; // slot -> character set
    // Stays -1 until a font is selected; decoding then falls back to character set 0.
    int m_currentFontSlot = -1;
    // The highest number of slots ever in use, which the EMF header needs for its handle count.
    int m_maxSlot = 0;
    // The current window, tracked because relative origin changes are written as absolute ones.
    QRect m_window;
};

// Reads the record at `pos` and moves `pos` behind it. Sizes count 16-bit words including the
// three header words, so a size of 5 means 10 bytes and 2 parameters. A size under 3 is refused,
// since it could leave the walk standing still, and so is a record reaching past the data. The
// 64-bit size keeps the doubling from overflowing.
bool Converter::next(qsizetype &pos, Record *r) const
{
    if (pos + 6 > m_wmf.size())
        return false;
    const qint64 size = quint32(readI32(m_wmf, pos)); // in words
    if (size < 3 || pos + size * 2 > m_wmf.size())
        return false;
    r->function = readU16(m_wmf, pos + 4);
    r->params = pos + 6;
    r->words = size - 3;
    pos += size * 2;
    return true;
}

// Takes the first origin and the first extent found, in either order, and stops once it has both.
// An extent is required and must not be zero in either direction; a missing origin leaves the
// rectangle's corner as it was. Negative extents are valid and mean a flipped axis. The rectangle
// may have been changed even when the result is false.
bool Converter::scanWindow(QRect *window) const
{
    qsizetype pos = m_pos;
    Record r;
    bool haveOrg = false, haveExt = false;
    while (next(pos, &r) && r.function != Eof && !(haveOrg && haveExt)) {
        if (r.function == SetWindowOrg && !haveOrg) {
            window->moveTo(word(r, 1), word(r, 0));
            haveOrg = true;
        } else if (r.function == SetWindowExt && !haveExt) {
            window->setSize(QSize(word(r, 1), word(r, 0)));
            haveExt = true;
        }
    }
    return haveExt && window->width() != 0 && window->height() != 0;
}

QByteArray Converter::ints(std::initializer_list<qint32> values)
{
    QByteArray b;
    for (qint32 v : values)
        put(b, v);
    return b;
}

void Converter::record(quint32 type, const QByteArray &body)
{
    QByteArray rec;
    put(rec, qint32(type));
    // The size field covers the type and size fields too, hence the 8.
    put(rec, qint32(8 + body.size()));
    rec += body;
    m_out += rec;
    ++m_records;
}

// Must run for each WMF record that creates an object, even one without an EMF twin. Otherwise
// later objects would land in other slots than the metafile counts on, and selections would pick
// the wrong pen or font.
int Converter::newObject(ObjectKind kind)
{
    int slot = int(m_slots.indexOf(Free));
    if (slot < 0) {
        slot = int(m_slots.size());
        m_slots << Free;
    }
    m_slots[slot] = kind;
    m_maxSlot = qMax(m_maxSlot, slot + 1);
    return slot;
}

// WMF stores parameters last to first: the words 40, 30, 20, 10 become left 10, top 20, right 30,
// bottom 40.
QByteArray Converter::rect(const Record &r, qsizetype first) const
{
    return ints({word(r, first + 3), word(r, first + 2), word(r, first + 1), word(r, first)});
}

// Writes polygon or polyline, which share one layout. The EMF record needs the bounding box ahead
// of the points, so it is gathered while the points are copied; the coordinates stay 16-bit.
void Converter::polygon(quint32 type, const Record &r)
{
    const int count = quint16(word(r, 0));
    // Four points need 1 + 8 = 9 words. A record with fewer is dropped whole, not drawn with zeros
    // for the missing points.
    if (count < 1 || 1 + 2 * count > r.words)
        return;
    QByteArray points;
    int l = INT_MAX, t = INT_MAX, rt = INT_MIN, b = INT_MIN;
    for (int i = 0; i < count; ++i) {
        const qint16 x = word(r, 1 + 2 * i), y = word(r, 2 + 2 * i);
        l = qMin<int>(l, x), rt = qMax<int>(rt, x), t = qMin<int>(t, y), b = qMax<int>(b, y);
        put16(points, x);
        put16(points, y);
    }
    record(type, ints({l, t, rt, b, count}) + points);
}

// The record holds the number of polygons, then the point count of each, then all points in a row.
// EMF keeps that order but widens the counts to 32 bits and adds the bounding box and the total.
void Converter::polyPolygon(const Record &r)
{
    const int polys = quint16(word(r, 0));
    if (polys < 1 || 1 + polys > r.words)
        return;
    QByteArray counts;
    qint64 total = 0;
    for (int i = 0; i < polys; ++i) {
        const qint32 n = quint16(word(r, 1 + i));
        total += n;
        put(counts, n);
    }
    // Polygons of 3 and 4 points need 1 + 2 + 14 = 17 words. The total is 64-bit, so large counts
    // cannot wrap around this test.
    if (1 + polys + 2 * total > r.words)
        return;
    QByteArray points;
    int l = INT_MAX, t = INT_MAX, rt = INT_MIN, b = INT_MIN;
    for (qint64 i = 0; i < total; ++i) {
        const qint16 x = word(r, 1 + polys + 2 * i), y = word(r, 2 + polys + 2 * i);
        l = qMin<int>(l, x), rt = qMax<int>(rt, x), t = qMin<int>(t, y), b = qMax<int>(b, y);
        put16(points, x);
        put16(points, y);
    }
    record(91 /* EMR_POLYPOLYGON16 */, ints({l, t, rt, b, polys, qint32(total)}) + counts + points);
}

// Turns the bytes of a text record into Unicode by the character set of the font selected last.
// Character sets not in the table, including 0, are read as windows-1252.
QString Converter::decode(const QByteArray &bytes) const
{
    const int charset = m_fontCharset.value(m_currentFontSlot, 0);
    if (charset == 2) { // symbol fonts: their codes as the characters they show
        QString s;
        for (const char c : bytes) {
            // Codes without a mapping keep their own value as the character.
            const QChar mapped = SymbolFontChar(uchar(c), false);
            s += mapped.isNull() ? QChar(uchar(c)) : mapped;
        }
        return s;
    }
    static const QHash<int, const char *> codepages = {{161, "windows-1253"}, {162, "windows-1254"},
                                                       {177, "windows-1255"}, {178, "windows-1256"},
                                                       {186, "windows-1257"}, {204, "windows-1251"},
                                                       {238, "windows-1250"}};
    QStringDecoder decoder(codepages.value(charset, "windows-1252"));
    const QString s = decoder.decode(bytes);
    // Bytes the code page does not define would lose text, so the whole string is read as Latin-1
    // instead.
    return decoder.hasError() ? QString::fromLatin1(bytes) : s;
}

// Handles both text records and writes one kind of EMF record. The plain one holds length, string,
// y, x; the extended one y, x, length, options, an optional rectangle, the string and optional
// advances. Strings fill whole words, so an odd length is followed by a padding byte.
void Converter::text(const Record &r, bool extended)
{
    qint32 x = 0, y = 0, options = 0;
    // An empty rectangle, for text that brings none.
    QByteArray clip = ints({0, 0, -1, -1});
    QByteArray bytes;
    QVector<qint32> dx;
    if (extended) {
        y = word(r, 0), x = word(r, 1);
        const int length = quint16(word(r, 2));
        options = quint16(word(r, 3));
        qsizetype at = 4;
        if (options & 0x0006) { // opaque or clipped: a rectangle follows
            clip = ints({word(r, 4), word(r, 5), word(r, 6), word(r, 7)});
            at = 8;
        }
        if (at + (length + 1) / 2 > r.words)
            return;
        bytes = m_wmf.mid(r.params + 2 * at, length);
        at += (length + 1) / 2;
        for (int i = 0; i < length && at + i < r.words; ++i)
            dx << word(r, at + i);
    } else {
        const int length = quint16(word(r, 0));
        // For 5 bytes the string takes words 1 to 3, so y is word 4 and x is word 5.
        const qsizetype after = 1 + (length + 1) / 2;
        if (after + 2 > r.words)
            return;
        bytes = m_wmf.mid(r.params + 2, length);
        y = word(r, after), x = word(r, after + 1);
    }
    const QString s = decode(bytes);
    if (s.isEmpty())
        return;
    // Character advances per byte apply to the characters when the code page is single-byte.
    if (dx.size() != s.size())
        dx.clear();
    const qint32 n = qint32(s.size());
    // The string's offset from the record start: 8 bytes of type and size, 20 of bounds and mode,
    // 8 of scales, 20 of position, length, offset and options, 16 of rectangle and 4 for the
    // offset of the advances.
    const qint32 stringOffset = 76;
    // Rounded up to four bytes: 5 characters take 10 bytes and occupy 12, so the advances start at
    // 76 + 12 = 88.
    const qint32 stringBytes = ((2 * n + 3) / 4) * 4;
    QByteArray body = ints({0, 0, -1, -1, 1 /* GM_COMPATIBLE */});
    const float scale = 1.0f;
    // The record stores scales as floats, so their bit pattern is written, not a converted
    // integer.
    put(body, std::bit_cast<qint32>(scale));
    put(body, std::bit_cast<qint32>(scale));
    body += ints({x, y, n, stringOffset, options}) + clip;
    put(body, dx.isEmpty() ? 0 : stringOffset + stringBytes);
    QByteArray utf16(stringBytes, '\0');
    for (qint32 i = 0; i < n; ++i)
        qToLittleEndian<quint16>(s.at(i).unicode(), utf16.data() + 2 * i);
    body += utf16;
    for (qint32 d : dx)
        put(body, d);
    record(84 /* EMR_EXTTEXTOUTW */, body);
}

// Passes an embedded bitmap on unchanged and only computes where its parts lie. `dibWord` is the
// parameter word at which the bitmap starts. A record too short for a bitmap header or colour
// table is skipped; a record with no bitmap gives a small or negative size and stops at the first
// test.
void Converter::stretchDib(const Record &r, qsizetype dibWord, int srcH, int srcW, int srcY, int srcX, int dstH,
                           int dstW, int dstY, int dstX, quint32 rop)
{
    const qsizetype dibStart = r.params + 2 * dibWord;
    const qsizetype dibSize = 2 * (r.words - dibWord);
    if (dibSize < 40)
        return;
    const QByteArray dib = m_wmf.mid(dibStart, dibSize);
    const quint32 headerSize = quint32(readI32(dib, 0));
    if (headerSize < 40 || headerSize > quint32(dib.size()))
        return;
    const int bitCount = readU16(dib, 14);
    const quint32 compression = quint32(readI32(dib, 16));
    quint32 colors = quint32(readI32(dib, 32));
    // A zero colour count means the full table for the bit depth: 8 bits give 256 entries.
    if (colors == 0 && bitCount <= 8)
        colors = 1u << bitCount;
    // Header plus four bytes per colour: 40 + 1024 = 1064 for a full 8-bit table. With compression
    // 3 and a 40-byte header, three colour masks of four bytes follow the header; longer headers
    // contain them.
    qint64 bmiSize = qint64(headerSize) + 4 * qint64(colors) + (compression == 3 && headerSize == 40 ? 12 : 0);
    if (bmiSize > dib.size())
        return;
    // 8 bytes of type and size and the 18 integers below; the bitmap follows directly, so its
    // pixels start at 80 + bmiSize.
    const qint32 headerBytes = 80;
    QByteArray body = ints({dstX, dstY, dstX + dstW, dstY + dstH, dstX, dstY, srcX, srcY, srcW, srcH,
                            headerBytes, qint32(bmiSize), qint32(headerBytes + bmiSize),
                            qint32(dib.size() - bmiSize), 0 /* DIB_RGB_COLORS */, qint32(rop), dstW, dstH});
    body += dib;
    while (body.size() % 4)
        body.append('\0');
    record(81 /* EMR_STRETCHDIBITS */, body);
}

// Writes the mapping records, translates the metafile record by record and finally builds the
// header. `window` must not be zero in either direction and `frameHimetric` must be at least 1 ×
// 1. Translation ends at the end record or at the first unreadable one; what was translated up to
// there is still returned as a complete EMF.
QByteArray Converter::convert(const QRect &window, const QSize &frameHimetric)
{
    m_window = window;
    const int w = frameHimetric.width(), h = frameHimetric.height();
    // The device is the frame in hundredths of a millimetre; the metafile's window maps onto all of it.
    record(17 /* EMR_SETMAPMODE */, ints({8 /* MM_ANISOTROPIC */}));
    record(10 /* EMR_SETWINDOWORGEX */, ints({window.x(), window.y()}));
    record(9 /* EMR_SETWINDOWEXTEX */, ints({window.width(), window.height()}));
    record(12 /* EMR_SETVIEWPORTORGEX */, ints({0, 0}));
    // Viewport units are hundredths of a millimetre, the same as the frame, so a window of 1000
    // units on a frame 2540 wide draws each unit 2.54 device units wide.
    record(11 /* EMR_SETVIEWPORTEXTEX */, ints({w, h}));

    qsizetype pos = m_pos;
    Record r;
    while (next(pos, &r) && r.function != Eof) {
        switch (r.function) {
        case SetBkColor: record(25, ints({qint32(dword(r, 0))})); break;
        case SetTextColor: record(24, ints({qint32(dword(r, 0))})); break;
        case SetBkMode: record(18, ints({quint16(word(r, 0))})); break;
        case SetRop2: record(20, ints({quint16(word(r, 0))})); break;
        case SetPolyFillMode: record(19, ints({quint16(word(r, 0))})); break;
        case SetStretchBltMode: record(21, ints({quint16(word(r, 0))})); break;
        case SetTextAlign: record(22, ints({quint16(word(r, 0))})); break;
        case SetWindowOrg:
            m_window.moveTo(word(r, 1), word(r, 0));
            record(10, ints({m_window.x(), m_window.y()}));
            break;
        case SetWindowExt:
            m_window.setSize(QSize(word(r, 1), word(r, 0)));
            record(9, ints({m_window.width(), m_window.height()}));
            break;
        case OffsetWindowOrg:
            // Written as an absolute origin: from (100, 50), an offset of (10, -5) gives (110,
            // 45).
            m_window.translate(word(r, 1), word(r, 0));
            record(10, ints({m_window.x(), m_window.y()}));
            break;
        case ScaleWindowExt: // yDenom, yNum, xDenom, xNum
            record(32, ints({word(r, 3), word(r, 2), word(r, 1), word(r, 0)}));
            break;
        case SetMapMode: // the frame mapping stays: the metafile's window is what fills the picture
            break;
        case MoveTo: record(27, ints({word(r, 1), word(r, 0)})); break;
        case LineTo: record(54, ints({word(r, 1), word(r, 0)})); break;
        case ExcludeClipRect: record(29, rect(r, 0)); break;
        case IntersectClipRect: record(30, rect(r, 0)); break;
        case OffsetClipRgn: record(26, ints({word(r, 1), word(r, 0)})); break;
        case Ellipse: record(42, rect(r, 0)); break;
        case Rectangle: record(43, rect(r, 0)); break;
        // The corner's height and width come ahead of the rectangle, which therefore starts at
        // word 2.
        case RoundRect: record(44, rect(r, 2) + ints({word(r, 1), word(r, 0)})); break;
        case Arc:
        case Pie:
        case Chord: {
            const quint32 type = r.function == Arc ? 45 : r.function == Chord ? 46 : 47;
            // The rectangle starts at word 4. The words before it are the end and start points in
            // reverse, so the start point is written first here.
            record(type, rect(r, 4) + ints({word(r, 3), word(r, 2), word(r, 1), word(r, 0)}));
            break;
        }
        case SetPixel: record(15, ints({word(r, 3), word(r, 2), qint32(dword(r, 0))})); break;
        case PatBlt: { // a rectangle in the current brush without outline
            const int height = word(r, 2), width = word(r, 3), y = word(r, 4), x = word(r, 5);
            // Saving and restoring around the rectangle brings back the pen that was selected
            // before.
            record(33, {});
            record(37, ints({qint32(0x80000008) /* NULL_PEN */}));
            // Without an outline a rectangle ends one unit short on the right and bottom, which
            // the added 1 makes up for.
            record(43, ints({x, y, x + width + 1, y + height + 1}));
            record(34, ints({-1}));
            break;
        }
        case SaveDc: record(33, {}); break;
        case RestoreDc: record(34, ints({word(r, 0)})); break;
        case Polygon: polygon(86 /* EMR_POLYGON16 */, r); break;
        case Polyline: polygon(87 /* EMR_POLYLINE16 */, r); break;
        case PolyPolygon: polyPolygon(r); break;
        case TextOut: text(r, false); break;
        case ExtTextOut: text(r, true); break;
        case CreatePenIndirect: {
            const int slot = newObject(Drawing);
            // EMF handle 0 is the metafile itself, so slots are shifted by one. The pen width is
            // the x part of a point, and the colour follows the whole point at word 3.
            record(38, ints({slot + 1, quint16(word(r, 0)), word(r, 1), 0, qint32(dword(r, 3))}));
            break;
        }
        case CreateBrushIndirect: {
            const int slot = newObject(Drawing);
            record(39, ints({slot + 1, quint16(word(r, 0)), qint32(dword(r, 1)), quint16(word(r, 3))}));
            break;
        }
        case DibCreatePatternBrush:
        case CreatePatternBrush: { // a grey fill stands for the pattern
            const int slot = newObject(Drawing);
            record(39, ints({slot + 1, 0, 0x00C0C0C0, 0}));
            break;
        }
        case CreateFontIndirect: {
            const int slot = newObject(Drawing);
            // The five leading font numbers are widened from 16 to 32 bits; the eight single-byte
            // fields after them are the same in both formats.
            QByteArray lf = ints({word(r, 0), word(r, 1), word(r, 2), word(r, 3), word(r, 4)});
            // Padded to eight bytes, so reading and replacing the character set at index 3 works
            // for a short record too.
            const QByteArray flags = m_wmf.mid(r.params + 10, 8).leftJustified(8, '\0');
            // Remembered before it is overwritten below, because decode() needs the original
            // character set for text drawn in this font.
            m_fontCharset[slot] = uchar(flags.at(3));
            lf += flags;
            lf[20 + 3] = 1; // DEFAULT_CHARSET: the text arrives as Unicode
            QByteArray face = m_wmf.mid(r.params + 18, qMin<qsizetype>(32, 2 * r.words - 18));
            // Cut at the first zero byte, as whatever follows the terminator in the fixed field is
            // not part of the name.
            face = face.left(face.indexOf('\0') < 0 ? face.size() : face.indexOf('\0'));
            // Room for 32 UTF-16 characters filled with zeros; at most 31 are copied, which leaves
            // the terminator in place.
            QByteArray name(64, '\0');
            const QString faceName = QString::fromLatin1(face).left(31);
            for (qsizetype i = 0; i < faceName.size(); ++i)
                qToLittleEndian<quint16>(faceName.at(i).unicode(), name.data() + 2 * i);
            record(82 /* EMR_EXTCREATEFONTINDIRECTW */, ints({slot + 1}) + lf + name);
            break;
        }
        case CreatePalette:
        case CreateRegion:
            // Takes up a slot without writing a record, to keep the numbering of later objects
            // right.
            newObject(Other);
            break;
        case SelectObject: {
            const int slot = quint16(word(r, 0));
            // Palettes and regions have no EMF handle, so selecting one must not produce a record.
            if (slot < m_slots.size() && m_slots.at(slot) == Drawing) {
                record(37, ints({slot + 1}));
                // Only fonts have an entry here; selecting a pen or brush leaves the current font
                // as it is.
                if (m_fontCharset.contains(slot))
                    m_currentFontSlot = slot;
            }
            break;
        }
        case DeleteObject: {
            const int slot = quint16(word(r, 0));
            if (slot < m_slots.size()) {
                // The slot is freed for every kind of object, but a delete record goes out only
                // where a create record did.
                if (m_slots.at(slot) == Drawing)
                    record(40, ints({slot + 1}));
                m_slots[slot] = Free;
                m_fontCharset.remove(slot);
            }
            break;
        }
        case StretchDib: // rop, usage, srcH, srcW, srcY, srcX, dstH, dstW, dstY, dstX, DIB
            stretchDib(r, 11, word(r, 3), word(r, 4), word(r, 5), word(r, 6), word(r, 7), word(r, 8), word(r, 9),
                       word(r, 10), dword(r, 0));
            break;
        case DibStretchBlt: // rop, srcH, srcW, srcY, srcX, dstH, dstW, dstY, dstX, DIB
            if (r.words > 10)
                stretchDib(r, 10, word(r, 2), word(r, 3), word(r, 4), word(r, 5), word(r, 6), word(r, 7),
                           word(r, 8), word(r, 9), dword(r, 0));
            break;
        case DibBitBlt: // rop, srcY, srcX, height, width, dstY, dstX, DIB
            if (r.words > 8)
                stretchDib(r, 8, word(r, 4), word(r, 5), word(r, 2), word(r, 3), word(r, 4), word(r, 5), word(r, 6),
                           word(r, 7), dword(r, 0));
            break;
        default: // palettes, regions, escapes and the like change nothing that is drawn here
            break;
        }
    }
    // No palette entries, their nominal offset, and the record's own length of 20 bytes repeated
    // at its end.
    record(14 /* EMR_EOF */, ints({0, 16, 20}));

    // The header, now that sizes and counts are known.
    QByteArray header = ints({0, 0, w, h, 0, 0, w, h, qint32(EmfSignature), 0x10000});
    // 8 bytes of type and size, 40 of bounds, frame, signature and version, 8 of file size and
    // record count, 4 of handle count and 48 of the remaining fields.
    const qint32 headerSize = 108;
    put(header, headerSize + qint32(m_out.size()));
    // The header counts as a record too.
    put(header, m_records + 1);
    const int handles = m_maxSlot + 1; // slot 0 is the metafile itself
    put16(header, qint16(handles));
    put16(header, 0);
    // Describes a device whose pixel is 0.01 mm: a width of 2540 is given as 25 mm and as 25,400
    // micrometres. The lower limit of 1 keeps frames under a millimetre from stating a size of
    // zero.
    header += ints({0, 0, 0, w, h, qMax(1, w / 100), qMax(1, h / 100), 0, 0, 0, qMax(1, w * 10), qMax(1, h * 10)});
    QByteArray result = ints({qint32(EmrHeader), headerSize}) + header;
    return result + m_out;
}

} // namespace wmf

// ---------------------------------------------------------------------------------------------
// Pictures inside text documents

class PictureObjects : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    using QObject::QObject;
    static constexpr int IdProperty = QTextFormat::UserProperty + 1;

    // The layout asks for the size stored in the character format at insertion, so a picture can
    // stand in the text at another size than its own.
    QSizeF intrinsicSize(QTextDocument *, int, const QTextFormat &format) override
    {
        return QSizeF(format.doubleProperty(QTextFormat::ImageWidth),
                      format.doubleProperty(QTextFormat::ImageHeight));
    }
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int, const QTextFormat &format) override
    {
        // An unknown number gives a null pointer and draws nothing.
        if (auto picture = pictures.value(format.intProperty(IdProperty)))
            picture->draw(*painter, rect);
    }

    // Shared ownership keeps each picture alive as long as the document that shows it.
    QHash<int, std::shared_ptr<const ReportPicture>> pictures;
};

// The handler is a direct child of its document, so it is found without a separate table and is
// deleted with the document. Null when no picture was inserted yet.
PictureObjects *pictureObjects(const QTextDocument *doc)
{
    return doc->findChild<PictureObjects *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

ReportPicture::ReportPicture() = default;
ReportPicture::~ReportPicture() = default;

bool ReadFileBytes(const QString &path, QByteArray *data, QString *error)
{
    // Letterheads with embedded pictures and logos are a few megabytes at most; a link to a device or a
    // pipe under a design file's name must not hang or flood the printing.
    constexpr qint64 DesignFileLimit = 64 * 1024 * 1024;
    QString reason;
    switch (ReadLimitedFile(path, DesignFileLimit, data, &reason)) {
    case FileRead::Read:
        return true;
    case FileRead::Missing:
        setError(error, QStringLiteral("Datei nicht gefunden"));
        return false;
    case FileRead::Refused:
        break;
    }
    setError(error, reason);
    return false;
}

bool IsEmf(const QByteArray &data)
{
    // The length test must come first: it covers the signature here and the frame fields that
    // EmfSize reads.
    return data.size() >= EmfHeaderMinSize && quint32(readI32(data, 0)) == EmrHeader &&
           quint32(readI32(data, 40)) == EmfSignature;
}

QSizeF EmfSize(const QByteArray &emf)
{
    if (!IsEmf(emf))
        return {};
    // rclFrame: inclusive bounds in hundredths of a millimetre.
    const qreal w = readI32(emf, 32) - readI32(emf, 24);
    // A frame 2540 units wide comes out as 96 design pixels. An empty or reversed frame gives an
    // empty size.
    const qreal h = readI32(emf, 36) - readI32(emf, 28);
    if (w <= 0 || h <= 0)
        return {};
    return QSizeF(w / HimetricPerPx, h / HimetricPerPx);
}

namespace {
using Emf2SvgFunction = decltype(&emf2svg);

// The converter and the library it needs are loaded when the first EMF logo is converted: a start and most
// reports never need them, and loading them at start cost every start their symbol look-ups.
Emf2SvgFunction emf2svgFunction(QString *error)
{
    // The lock also covers loading, so threads arriving together load the library once and the
    // others wait for the result.
    static QMutex mutex;
    static Emf2SvgFunction function = nullptr;
    static QString failure;
    const QMutexLocker lock(&mutex);
    // A failure is remembered as well: later calls report the same text without trying the library
    // again.
    if (!function && failure.isEmpty()) {
        QLibrary library(QStringLiteral("emf2svg"), 1); // stays loaded: QLibrary unloads only when asked
        function = reinterpret_cast<Emf2SvgFunction>(library.resolve("emf2svg"));
        if (!function)
            failure = library.errorString();
    }
    if (!function)
        setError(error, QStringLiteral("EMF-Umsetzer nicht verfügbar: %1").arg(failure));
    return function;
}
} // namespace

QByteArray EmfToSvg(const QByteArray &emf, QString *error)
{
    if (!IsEmf(emf)) {
        setError(error, QStringLiteral("keine EMF-Datei"));
        return {};
    }
    const QSizeF size = EmfSize(emf);
    if (size.isEmpty()) {
        setError(error, QStringLiteral("EMF-Datei ohne Größe"));
        return {};
    }
    // The error text is already set when this returns null.
    const Emf2SvgFunction convert = emf2svgFunction(error);
    if (!convert)
        return {};
    generatorOptions options{};
    char ns[] = "";
    options.nameSpace = ns;
    options.svgDelimiter = true;
    options.emfplus = true;
    options.imgWidth = size.width();
    options.imgHeight = size.height();
    // data() detaches the copy, so whatever the converter does to its buffer does not reach the
    // caller's bytes.
    QByteArray copy = emf; // the converter takes a non-const buffer
    char *out = nullptr;
    size_t outLength = 0;
    const int ok = convert(copy.data(), size_t(copy.size()), &out, &outLength, &options);
    QByteArray svg;
    // The converter allocates the result, which must be released with free() even when the call
    // reports failure.
    if (out) {
        svg = QByteArray(out, qsizetype(outLength));
        free(out);
    }
    if (!ok || svg.isEmpty()) {
        setError(error, QStringLiteral("EMF-Datei kann nicht umgesetzt werden"));
        return {};
    }
    return svg;
}

bool IsWmf(const QByteArray &data)
{
    if (data.size() >= 22 + 18 && quint32(readI32(data, 0)) == PlaceableKey)
        return true;
    // Standard header: type 1 (memory) or 2 (disk), nine words long, version 1.0 or 3.0.
    return data.size() >= 18 && (readU16(data, 0) == 1 || readU16(data, 0) == 2) && readU16(data, 2) == 9 &&
           (readU16(data, 4) == 0x0300 || readU16(data, 4) == 0x0100);
}

QByteArray WmfToEmf(const QByteArray &data, const QSizeF &frame, QString *error)
{
    if (!IsWmf(data)) {
        setError(error, QStringLiteral("keine WMF-Datei"));
        return {};
    }
    // A placeable file has 22 extra bytes ahead of the standard 18-byte header; the records start
    // behind both.
    const bool placeable = quint32(readI32(data, 0)) == PlaceableKey;
    const qsizetype records = (placeable ? 22 : 0) + 18;
    wmf::Converter converter(data, records);
    QRect window;
    QSizeF himetric = frame;
    if (placeable) {
        // Bounding box in logical units and the units per inch.
        const qint16 l = qint16(readU16(data, 6)), t = qint16(readU16(data, 8));
        const qint16 r = qint16(readU16(data, 10)), b = qint16(readU16(data, 12));
        const int inch = readU16(data, 14);
        // Built from the differences and not normalised, so a box with a flipped axis keeps its
        // negative extent.
        window = QRect(QPoint(l, t), QSize(r - l, b - t));
        // The file's own size takes precedence over `frame`: 1440 units at 1440 per inch are 2540,
        // one inch.
        if (inch > 0)
            himetric = QSizeF(qAbs(r - l) * 2540.0 / inch, qAbs(b - t) * 2540.0 / inch);
        // Scanned into a separate rectangle, since a failed scan may have altered it and the
        // bounding box must then stay in use.
        QRect own;
        if (converter.scanWindow(&own))
            window = own;
    } else if (!converter.scanWindow(&window)) {
        if (himetric.isEmpty()) {
            setError(error, QStringLiteral("WMF-Datei ohne Größe"));
            return {};
        }
        // With only a frame known, one logical unit is taken as 0.01 mm.
        window = QRect(QPoint(0, 0), himetric.toSize());
    }
    // A window 200 units wide becomes 200 design pixels, about 5292 units of 0.01 mm.
    if (himetric.isEmpty()) // no size given: the window's units as screen pixels
        himetric = QSizeF(qAbs(window.width()) * HimetricPerPx, qAbs(window.height()) * HimetricPerPx);
    const QSize device = himetric.toSize().expandedTo(QSize(1, 1));
    if (window.width() == 0 || window.height() == 0) {
        setError(error, QStringLiteral("WMF-Datei ohne Größe"));
        return {};
    }
    return converter.convert(window, device);
}

namespace {
// A letterhead is loaded for every sheet and statement: a small picture is decoded once while its file
// stays as it was (same size, same time of change).
struct LoadedPicture {
    QDateTime modified;
    qint64 size = 0;
    std::shared_ptr<const ReportPicture> picture;
};
// The first limit is for a single picture, the second for all kept together. A 1000 × 1000 picture
// at four bytes per pixel takes 4,000,000 bytes and is kept only if its file has at most 194,304
// more.
constexpr qint64 KeptPictureBytes = 4 * 1024 * 1024, KeptBytes = 16 * 1024 * 1024;
// Guards the two variables below. It is not held while a file is read or decoded, so two threads
// may decode the same file at once.
QMutex g_loadedMutex;
QHash<QString, LoadedPicture> g_loaded;
qint64 g_loadedBytes = 0;
} // namespace

std::shared_ptr<const ReportPicture> ReportPicture::load(const QString &path, QString *error)
{
    const QFileInfo info(path);
    const QString key = info.absoluteFilePath();
    // Time and size are taken before reading, so a file replaced during the read does not match
    // its entry the next time.
    const QDateTime modified = info.lastModified();
    const qint64 size = info.size();
    if (info.isFile()) {
        const QMutexLocker lock(&g_loadedMutex);
        const auto it = g_loaded.constFind(key);
        if (it != g_loaded.constEnd() && it->modified == modified && it->size == size)
            return it->picture;
    }
    QByteArray data;
    if (!ReadFileBytes(path, &data, error))
        return nullptr;
    std::shared_ptr<const ReportPicture> picture = fromData(data, error);
    const qint64 bytes = picture ? picture->image().sizeInBytes() + data.size() : 0;
    // Kept only when the bytes read agree with the size seen before and the picture is complete. A
    // damaged file is read again each time, so a repaired one shows up at once.
    if (picture && data.size() == size && modified.isValid() && picture->problem().isEmpty()
        && bytes <= KeptPictureBytes) {
        const QMutexLocker lock(&g_loadedMutex);
        // Everything is dropped instead of the oldest entry. Pictures already handed out live on
        // through their shared pointers.
        if (g_loaded.size() >= 16 || g_loadedBytes + bytes > KeptBytes) {
            g_loaded.clear();
            g_loadedBytes = 0;
        }
        g_loaded.insert(key, {modified, size, picture});
        g_loadedBytes += bytes;
    }
    return picture;
}

// The content decides, not a file name. Metafiles are tested by signature first, then SVG by its
// opening tag or an XML declaration with the tag in the first 1024 bytes; the rest goes to Qt's
// image reader.
std::shared_ptr<const ReportPicture> ReportPicture::fromData(const QByteArray &data, QString *error)
{
    if (data.isEmpty()) {
        setError(error, QStringLiteral("Bilddatei ist leer"));
        return nullptr;
    }
    if (IsEmf(data))
        return fromEmf(data, error);
    if (IsWmf(data))
        return fromWmf(data, {}, error);
    const QByteArray head = data.left(256).trimmed();
    if (head.startsWith("<svg") || (head.startsWith("<?xml") && data.left(1024).contains("<svg")))
        return fromSvg(data, {}, error);
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Format and size are asked for before decoding, because the error text and the check for a
    // cut-off file need them afterwards.
    const QByteArray format = reader.format();
    const QSize size = reader.size();
    QImage image = reader.read();
    if (image.isNull()) {
        setError(error, imageReadError(reader, size));
        return nullptr;
    }
    // The cast is allowed because fromImage creates the object non-const. A cut-off picture is
    // still returned, with the problem noted on it.
    auto picture = std::const_pointer_cast<ReportPicture>(fromImage(image));
    if (isCutOff(data, format))
        picture->m_problem = QStringLiteral("Bilddatei ist unvollständig, nur ein Teil des Bildes wird gezeigt");
    return picture;
}

std::shared_ptr<const ReportPicture> ReportPicture::fromImage(const QImage &image)
{
    if (image.isNull())
        return nullptr;
    auto p = std::make_shared<ReportPicture>();
    p->m_image = image;
    // Pictures print at their pixel size, one pixel per design pixel, whatever resolution the file claims.
    p->m_size = QSizeF(image.size());
    return p;
}

std::shared_ptr<const ReportPicture> ReportPicture::fromSvg(const QByteArray &svg, const QSizeF &size,
                                                            QString *error)
{
    auto renderer = std::make_unique<QSvgRenderer>(svg);
    if (!renderer->isValid()) {
        setError(error, QStringLiteral("SVG-Grafik kann nicht gelesen werden"));
        return nullptr;
    }
    auto p = std::make_shared<ReportPicture>();
    // A given size wins; without one the SVG's own default size applies.
    p->m_size = size.isValid() && !size.isEmpty() ? size : QSizeF(renderer->defaultSize());
    p->m_svg = std::move(renderer);
    return p;
}

std::shared_ptr<const ReportPicture> ReportPicture::fromEmf(const QByteArray &emf, QString *error)
{
    const QByteArray svg = EmfToSvg(emf, error);
    if (svg.isEmpty())
        return nullptr;
    // The size comes from the EMF frame, so the picture keeps its printed size whatever the SVG
    // states.
    return fromSvg(svg, EmfSize(emf), error);
}

std::shared_ptr<const ReportPicture> ReportPicture::fromWmf(const QByteArray &wmf, const QSizeF &frame,
                                                            QString *error)
{
    const QByteArray emf = WmfToEmf(wmf, frame, error);
    if (emf.isEmpty())
        return nullptr;
    auto picture = fromEmf(emf, error);
    // Replaces the text from the EMF step, so that the message names the format the user supplied.
    if (!picture)
        setError(error, QStringLiteral("WMF-Datei kann nicht umgesetzt werden"));
    return picture;
}

// Stretches the picture to the target without keeping its proportions; callers choose a fitting
// rectangle. The painter's state is restored afterwards.
void ReportPicture::draw(QPainter &painter, const QRectF &target) const
{
    painter.save();
    // Metafiles may draw beyond their frame (the converter does not apply their clip regions).
    painter.setClipRect(target, Qt::IntersectClip);
    if (m_svg) {
        m_svg->render(&painter, target);
    } else if (!m_image.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_image);
    }
    painter.restore();
}

QImage ReportPicture::toImage(qreal scale) const
{
    QSizeF want = m_size * scale;
    const qreal pixels = want.width() * want.height();
    // The root shrinks both sides equally and keeps the proportions: with four times too many
    // pixels, each side is halved.
    if (pixels > MaxRenderPixels)
        want *= std::sqrt(MaxRenderPixels / pixels);
    const QSize px = want.toSize().expandedTo(QSize(1, 1));
    if (!m_svg)
        return px == m_image.size() ? m_image : m_image.scaled(px, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The transparent ground lets whatever lies behind the picture show where the drawing leaves
    // gaps.
    QImage img(px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    draw(p, QRectF(QPointF(0, 0), QSizeF(px)));
    return img;
}

// Puts one placeholder character into the text whose format carries the object type, the picture's
// number and its size. The layout later passes that format to the handler to measure and draw.
void InsertPictureObject(QTextCursor &cursor, const std::shared_ptr<const ReportPicture> &picture,
                         const QSizeF &size)
{
    QTextDocument *doc = cursor.document();
    PictureObjects *objects = pictureObjects(doc);
    if (!objects) {
        objects = new PictureObjects(doc);
        // Done once per document and before the character is inserted, because the layout needs
        // the handler to measure it. The registration belongs to the document's present layout
        // object.
        doc->documentLayout()->registerHandler(PictureObjectType, objects);
    }
    // Numbers start at 1, since a format without the property reads as 0 and must not match a
    // picture.
    const int id = int(objects->pictures.size()) + 1;
    objects->pictures.insert(id, picture);
    QTextCharFormat f;
    f.setObjectType(PictureObjectType);
    f.setProperty(PictureObjects::IdProperty, id);
    f.setProperty(QTextFormat::ImageWidth, size.width());
    f.setProperty(QTextFormat::ImageHeight, size.height());
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), f);
}

// The way back from a character format to its picture; null for ordinary text and for documents
// without pictures.
std::shared_ptr<const ReportPicture> PictureObjectAt(const QTextDocument *doc, const QTextFormat &format)
{
    const PictureObjects *objects = pictureObjects(doc);
    if (!objects || format.objectType() != PictureObjectType)
        return nullptr;
    return objects->pictures.value(format.intProperty(PictureObjects::IdProperty));
}

} // namespace lb

#include "ReportPicture.moc"
