#include "reports/engine/RtfReader.h"

#include "core/data/Codec.h"
#include "reports/engine/ReportPicture.h"
#include "reports/engine/TextMeasure.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QSet>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVector>
#include <QtEndian>

#include <algorithm>

namespace lb {

namespace {

constexpr qreal TwipsPerPx = 15.0; // 1440 twips per inch, 96 px per inch
constexpr int DefaultCodepage = 1252;
constexpr int SymbolCodepage = -2;
// Font sizes in half points as word processors accept them: 1 to 1638 pt. Beyond that a size is a
// damaged or hostile file (\fs0 would be invisible, \fs99999 a black block over the page).
constexpr int MinHalfPoints = 2;
constexpr int MaxHalfPoints = 3276;

struct CharState {
    int font = -1;
    int halfPoints = 24;
    bool bold = false, italic = false, underline = false, strike = false, hidden = false;
    int color = 0, background = 0;
    int vertical = 0; // 1 superscript, 2 subscript
    bool fromSymbolFont = false; // a symbol font's character mapped to Unicode: drawn in the paragraph's font
    bool operator==(const CharState &) const = default;
};

struct ParState {
    Qt::Alignment align = Qt::AlignLeft;
    int left = 0, right = 0, first = 0, before = 0, after = 0;
    int lineSpacing = 0;
    bool lineMultiple = false;
    QList<QTextOption::Tab> tabs;
    QTextOption::TabType nextTabType = QTextOption::LeftTab;
};

// Shape: a drawing object's instructions, where only its text, its picture property and the names of its
// properties count. Object: an embedded object, shown through its result.
enum class Dest { Text, FontTable, ColorTable, Skip, Picture, Shape, ShapeName, Object };

struct Group {
    CharState chr;
    ParState par;
    Dest dest = Dest::Text;
    int uc = 1;
};

enum class SymbolKind { None, Symbol, Wingdings, Other };

struct FontEntry {
    QString name;
    int codepage = 0; // 0: the document's
};

struct PictureData {
    QByteArray hex, binary;
    enum Kind { None, Png, Jpeg, Emf, Wmf, Dib, Unsupported } kind = None;
    int picW = 0, picH = 0, goalW = 0, goalH = 0, scaleX = 100, scaleY = 100;
};

// Open drawing objects and embedded objects: whether anything of them reached the text.
struct Container {
    int depth = 0;
    bool shown = false;
    bool shape = true; // false: an embedded object
    bool group = false;
    int left = 0, top = 0, right = 0, bottom = 0; // a shape's box in twips
};

// Marks the characters of a symbol font until the paragraph's own font is known.
constexpr int SymbolFontProperty = QTextFormat::UserProperty + 10;

int codepageOfCharset(int charset)
{
    switch (charset) {
    case 2: return SymbolCodepage;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 0;
    }
}

// Sets the field that `word` names; false when it names none of them.
bool setNamed(const QByteArray &word, int value, std::initializer_list<std::pair<const char *, int *>> fields)
{
    for (const auto &[name, field] : fields)
        if (word == name) {
            *field = value;
            return true;
        }
    return false;
}

// Symbol and Wingdings by name, whatever character set the writer gave them; other fonts with the symbol
// character set keep their codes.
SymbolKind fontSymbolKind(const FontEntry &font)
{
    if (font.name.startsWith(QLatin1String("Wingdings"), Qt::CaseInsensitive))
        return SymbolKind::Wingdings;
    if (font.name.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0)
        return SymbolKind::Symbol;
    return font.codepage == SymbolCodepage ? SymbolKind::Other : SymbolKind::None;
}

// Destinations whose content is no document text.
bool isSkippedDestination(const QByteArray &word)
{
    static const QSet<QByteArray> words = {
        "stylesheet", "info", "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf",
        "footnote", "annotation", "atnid", "atnauthor", "objdata", "objclass", "objname", "shprslt", "themedata",
        "colorschememapping",
        "latentstyles", "datastore", "xmlnstbl", "listtable", "listoverridetable", "rsidtbl", "generator",
        "mmathPr", "pgdsctbl", "pnseclvl", "pn", "filetbl", "revtbl", "fldinst", "nonshppict", "bkmkstart",
        "bkmkend", "userprops", "docvar", "template", "title", "author", "operator", "keywords", "subject",
        "company", "listpicture", "wgrffmtfilter", "panose", "falt", "ftnsep", "ftnsepc", "ftncn", "aftnsep",
        "aftnsepc", "aftncn", "background", "pntxta", "pntxtb",
        "picprop", "blipuid", "xmlopen", "xmlclose", "fchars", "lchars", "protusertbl", "passwordhash"};
    return words.contains(word);
}

class Reader {
public:
    Reader(const QByteArray &data, QTextDocument *doc) : m_data(data), m_doc(doc), m_cursor(doc) {}

    void run();
    // What the document has that the text does not show, in one German line; empty when nothing.
    QString omitted() const;

private:
    // Tokens
    void controlWord(const QByteArray &word, bool hasParam, int param);
    bool destination(Group &grp, const QByteArray &word, bool star);
    void pictureWord(const QByteArray &word, bool hasParam, int param);
    void controlSymbol(char c);
    void textByte(char c);
    void openGroup();
    void closeGroup();

    // Output
    void appendText(const QString &text, bool fromSymbolFont = false);
    void flushBytes();
    void flushText();
    void endParagraph();
    void startOwnParagraph();
    void finishParagraph(const ParState &par);
    void useParagraphFont(const QTextBlock &block);
    QTextCharFormat charFormat(const CharState &c) const;
    QTextBlockFormat blockFormat(const ParState &p) const;
    void finishPicture();
    void markShown();
    bool consumeSkip();

    int codepage() const;
    SymbolKind symbolKind() const;
    QString symbolText(SymbolKind kind, uint code) const;

    Group &g() { return m_stack.last(); }

    const QByteArray &m_data;
    QTextDocument *m_doc;
    QTextCursor m_cursor;
    QVector<Group> m_stack{Group()}; // [0]: outside the document group
    bool m_pendingStar = false;
    int m_skipChars = 0;

    int m_docCodepage = DefaultCodepage;
    int m_defaultFont = 0;
    QHash<int, FontEntry> m_fonts;
    int m_fontEntry = -1;
    QString m_fontName;
    QVector<QColor> m_colors;
    int m_red = -1, m_green = -1, m_blue = -1;

    QByteArray m_bytes;     // \'xx bytes waiting for decoding
    QString m_text;         // decoded text waiting for output
    CharState m_textState;  // format of m_text
    PictureData m_picture;
    int m_pictureDepth = -1;
    int m_pictures = 0;
    qsizetype m_pos = 0;

    QVector<Container> m_containers;
    int m_shapeTextDepth = -1;
    QByteArray m_propertyName; // of the shape property being read (\sn)

    int m_drawings = 0, m_objects = 0;
    QMap<QString, int> m_badPictures; // reason -> count
    int m_partialPictures = 0;
};

void Reader::run()
{
    const qsizetype n = m_data.size();
    while (m_pos < n) {
        const char c = m_data.at(m_pos++);
        if (c == '{') {
            openGroup();
        } else if (c == '}') {
            if (m_stack.size() == 2) {
                // The document group ends here; whatever follows (RichEdit writes CR LF NUL) is no text.
                flushBytes();
                flushText();
                finishParagraph(g().par);
                closeGroup();
                break;
            }
            closeGroup();
        } else if (c == '\\') {
            if (m_pos >= n)
                break;
            const char d = m_data.at(m_pos);
            if (std::isalpha(static_cast<unsigned char>(d))) {
                const qsizetype start = m_pos;
                while (m_pos < n && std::isalpha(static_cast<unsigned char>(m_data.at(m_pos))))
                    ++m_pos;
                const QByteArray word = m_data.mid(start, m_pos - start);
                bool hasParam = false;
                int param = 0;
                qsizetype p = m_pos;
                bool negative = false;
                if (p < n && m_data.at(p) == '-') {
                    negative = true;
                    ++p;
                }
                const qsizetype digits = p;
                while (p < n && std::isdigit(static_cast<unsigned char>(m_data.at(p))))
                    ++p;
                if (p > digits) {
                    hasParam = true;
                    param = m_data.mid(digits, p - digits).left(10).toInt();
                    if (negative)
                        param = -param;
                    m_pos = p;
                }
                if (m_pos < n && m_data.at(m_pos) == ' ')
                    ++m_pos;
                controlWord(word, hasParam, param);
            } else {
                ++m_pos;
                controlSymbol(d);
            }
        } else if (c == '\r' || c == '\n') {
            continue;
        } else {
            textByte(c);
        }
    }
    if (m_stack.size() > 1) { // a document cut off before its closing brace
        flushBytes();
        flushText();
        finishParagraph(g().par);
    }
    // A closing \par leaves an empty last paragraph that only adds height.
    if (m_doc->blockCount() > 1 && m_doc->lastBlock().length() <= 1) {
        QTextCursor c(m_doc->lastBlock());
        c.deletePreviousChar();
    }
}

QString Reader::omitted() const
{
    QStringList parts;
    if (m_drawings > 0)
        parts << (m_drawings == 1 ? QStringLiteral("1 Zeichnungsobjekt ausgelassen")
                                  : QStringLiteral("%1 Zeichnungsobjekte ausgelassen").arg(m_drawings));
    if (m_objects > 0)
        parts << (m_objects == 1 ? QStringLiteral("1 eingebettetes Objekt ausgelassen")
                                 : QStringLiteral("%1 eingebettete Objekte ausgelassen").arg(m_objects));
    for (auto it = m_badPictures.constBegin(); it != m_badPictures.constEnd(); ++it)
        parts << (it.value() == 1 ? QStringLiteral("1 Bild ausgelassen (%1)").arg(it.key())
                                  : QStringLiteral("%1 Bilder ausgelassen (%2)").arg(it.value()).arg(it.key()));
    if (m_partialPictures > 0)
        parts << (m_partialPictures == 1 ? QStringLiteral("1 Bild unvollständig")
                                         : QStringLiteral("%1 Bilder unvollständig").arg(m_partialPictures));
    return parts.join(QStringLiteral("; "));
}

int Reader::codepage() const
{
    const int font = m_stack.isEmpty() ? m_defaultFont : m_stack.last().chr.font;
    auto it = m_fonts.constFind(font);
    if (it != m_fonts.constEnd() && it->codepage != 0)
        return it->codepage;
    return m_docCodepage;
}

SymbolKind Reader::symbolKind() const
{
    const auto it = m_fonts.constFind(m_stack.last().chr.font);
    return it == m_fonts.constEnd() ? SymbolKind::None : fontSymbolKind(*it);
}

// The text a symbol font's code stands for; empty when it has no Unicode counterpart here.
QString Reader::symbolText(SymbolKind kind, uint code) const
{
    if (kind != SymbolKind::Symbol && kind != SymbolKind::Wingdings)
        return {};
    // Word writes symbol characters as \u with the code in the private-use area at F000.
    if (code >= 0xF020 && code <= 0xF0FF)
        code -= 0xF000;
    if (code > 0xFF)
        return {};
    const QChar c = SymbolFontChar(uchar(code), kind == SymbolKind::Wingdings);
    return c.isNull() ? QString() : QString(c);
}

bool Reader::consumeSkip()
{
    if (m_skipChars > 0) {
        --m_skipChars;
        return true;
    }
    return false;
}

void Reader::openGroup()
{
    flushBytes();
    m_skipChars = 0;
    Group copy = g();
    m_stack.push_back(copy);
    m_pendingStar = false;
}

void Reader::closeGroup()
{
    flushBytes();
    m_skipChars = 0;
    if (m_stack.size() <= 1)
        return;
    const Dest dest = g().dest;
    const int depth = int(m_stack.size());
    if (dest == Dest::FontTable && m_fontEntry >= 0 && !m_fontName.trimmed().isEmpty()) {
        m_fonts[m_fontEntry].name = m_fontName.trimmed();
        m_fontName.clear();
    }
    if (dest == Dest::Picture && m_pictureDepth == depth)
        finishPicture();
    if (depth == m_shapeTextDepth) {
        // A text frame's text stands in paragraphs of its own.
        m_shapeTextDepth = -1;
        flushText();
        if (m_cursor.block().length() > 1)
            endParagraph();
    }
    if (!m_containers.isEmpty() && m_containers.last().depth == depth) {
        const Container c = m_containers.takeLast();
        if (!c.shown && !c.group)
            ++(c.shape ? m_drawings : m_objects);
    }
    m_stack.pop_back();
    m_pendingStar = false;
}

void Reader::markShown()
{
    for (Container &c : m_containers)
        c.shown = true;
}

void Reader::textByte(char c)
{
    if (consumeSkip())
        return;
    switch (g().dest) {
    case Dest::Skip:
    case Dest::Shape:
    case Dest::Object:
        return;
    case Dest::ShapeName:
        m_propertyName += c;
        return;
    case Dest::Picture:
        if (std::isxdigit(static_cast<unsigned char>(c)))
            m_picture.hex.append(c);
        return;
    case Dest::FontTable:
        if (c == ';') {
            if (m_fontEntry >= 0)
                m_fonts[m_fontEntry].name = m_fontName.trimmed();
            m_fontName.clear();
        } else {
            m_fontName += QChar(uchar(c));
        }
        return;
    case Dest::ColorTable:
        if (c == ';') {
            m_colors << (m_red < 0 && m_green < 0 && m_blue < 0
                             ? QColor()
                             : QColor(qMax(0, m_red), qMax(0, m_green), qMax(0, m_blue)));
            m_red = m_green = m_blue = -1;
        }
        return;
    case Dest::Text:
        break;
    }
    if (c == '\t') {
        flushBytes();
        appendText(QStringLiteral("\t"));
        return;
    }
    if (uchar(c) >= 0x80 || symbolKind() != SymbolKind::None) {
        m_bytes.append(c);
        return;
    }
    flushBytes();
    appendText(QString(QChar(uchar(c))));
}

void Reader::flushBytes()
{
    if (m_bytes.isEmpty())
        return;
    const QByteArray bytes = m_bytes;
    m_bytes.clear();
    if (g().dest != Dest::Text) {
        if (g().dest == Dest::FontTable)
            m_fontName += FromWin1252(bytes);
        return;
    }
    const SymbolKind kind = symbolKind();
    if (kind != SymbolKind::None) {
        // Each mapped character is drawn in the paragraph's font; the others stay in the symbol font.
        QString plain;
        for (const char b : bytes) {
            const QString mapped = symbolText(kind, uchar(b));
            if (mapped.isEmpty()) {
                plain += QChar(uchar(b));
                continue;
            }
            appendText(plain);
            plain.clear();
            appendText(mapped, true);
        }
        appendText(plain);
        return;
    }
    const int cp = codepage();
    QString text;
    if (cp == 1252) {
        text = FromWin1252(bytes);
    } else {
        QStringDecoder decoder(QStringLiteral("windows-%1").arg(cp).toLatin1().constData());
        if (cp == 10000)
            decoder = QStringDecoder("macintosh");
        text = decoder.isValid() ? QString(decoder.decode(bytes)) : FromWin1252(bytes);
        if (decoder.hasError())
            text = FromWin1252(bytes);
    }
    appendText(text);
}

void Reader::appendText(const QString &text, bool fromSymbolFont)
{
    if (text.isEmpty() || g().dest != Dest::Text || g().chr.hidden)
        return;
    if (!fromSymbolFont && text.trimmed().isEmpty()) {
        // The tab after a bullet goes with the bullet.
        const SymbolKind kind = symbolKind();
        fromSymbolFont = kind == SymbolKind::Symbol || kind == SymbolKind::Wingdings;
    }
    CharState state = g().chr;
    state.fromSymbolFont = fromSymbolFont;
    if (!m_text.isEmpty() && !(m_textState == state))
        flushText();
    if (m_text.isEmpty())
        m_textState = state;
    m_text += text;
    markShown();
}

void Reader::flushText()
{
    if (m_text.isEmpty())
        return;
    m_cursor.insertText(m_text, charFormat(m_textState));
    m_text.clear();
}

QTextCharFormat Reader::charFormat(const CharState &c) const
{
    QTextCharFormat f;
    const auto it = m_fonts.constFind(c.font >= 0 ? c.font : m_defaultFont);
    QString family = it != m_fonts.constEnd() && !it->name.isEmpty() ? it->name : QStringLiteral("Arial");
    if (c.fromSymbolFont) {
        f.setProperty(SymbolFontProperty, true);
        const auto def = m_fonts.constFind(m_defaultFont);
        family = def != m_fonts.constEnd() && !def->name.isEmpty() && fontSymbolKind(*def) == SymbolKind::None
                     ? def->name
                     : QStringLiteral("Arial");
    }
    f.setFontFamilies(QStringList{family});
    f.setFontPointSize(c.halfPoints / 2.0);
    f.setFontWeight(c.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(c.italic);
    f.setFontUnderline(c.underline);
    f.setFontStrikeOut(c.strike);
    if (c.color > 0 && c.color < m_colors.size() && m_colors.at(c.color).isValid())
        f.setForeground(m_colors.at(c.color));
    if (c.background > 0 && c.background < m_colors.size() && m_colors.at(c.background).isValid())
        f.setBackground(m_colors.at(c.background));
    if (c.vertical == 1)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (c.vertical == 2)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    return f;
}

QTextBlockFormat Reader::blockFormat(const ParState &p) const
{
    QTextBlockFormat f;
    f.setAlignment(p.align);
    f.setLeftMargin(p.left / TwipsPerPx);
    f.setRightMargin(p.right / TwipsPerPx);
    f.setTextIndent(p.first / TwipsPerPx);
    f.setTopMargin(p.before / TwipsPerPx);
    f.setBottomMargin(p.after / TwipsPerPx);
    // RTF measures tab stops from the margin, the layout from where the (first) line starts.
    const qreal origin = (p.left + p.first) / TwipsPerPx;
    QList<QTextOption::Tab> tabs;
    for (QTextOption::Tab t : p.tabs) {
        if (t.position <= origin)
            continue;
        t.position -= origin;
        tabs << t;
    }
    if (p.first < 0 && std::none_of(p.tabs.cbegin(), p.tabs.cend(), [&](const QTextOption::Tab &t) {
            return t.position > origin && t.position <= p.left / TwipsPerPx;
        })) {
        // A hanging indent is a tab stop: list text after the bullet's tab starts at the indent.
        tabs.prepend(QTextOption::Tab(-p.first / TwipsPerPx, QTextOption::LeftTab));
    }
    if (!tabs.isEmpty())
        f.setTabPositions(tabs);
    if (p.lineSpacing != 0) {
        if (p.lineMultiple && p.lineSpacing > 0)
            f.setLineHeight(p.lineSpacing * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        else if (p.lineSpacing > 0)
            f.setLineHeight(p.lineSpacing / TwipsPerPx, QTextBlockFormat::MinimumHeight);
        else
            f.setLineHeight(-p.lineSpacing / TwipsPerPx, QTextBlockFormat::FixedHeight);
    }
    return f;
}

// A bullet from a symbol font takes the font of the paragraph's text, which follows it.
void Reader::useParagraphFont(const QTextBlock &block)
{
    QStringList family;
    bool marked = false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat f = it.fragment().charFormat();
        if (f.hasProperty(SymbolFontProperty))
            marked = true;
        else if (family.isEmpty() && !f.isImageFormat() && f.objectType() == QTextFormat::NoObject &&
                 !it.fragment().text().trimmed().isEmpty())
            family = f.fontFamilies().toStringList();
    }
    if (!marked)
        return;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        QTextCharFormat f = fragment.charFormat();
        if (!f.hasProperty(SymbolFontProperty))
            continue;
        f.clearProperty(SymbolFontProperty);
        if (!family.isEmpty())
            f.setFontFamilies(family);
        QTextCursor c(m_doc);
        c.setPosition(fragment.position());
        c.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
        c.setCharFormat(f);
    }
}

void Reader::finishParagraph(const ParState &par)
{
    m_cursor.setBlockFormat(blockFormat(par));
    useParagraphFont(m_cursor.block());
}

void Reader::endParagraph()
{
    flushBytes();
    flushText();
    finishParagraph(g().par);
    // The new paragraph starts in the character format that is current now.
    m_cursor.insertBlock(blockFormat(g().par), charFormat(g().chr));
}

// Text frames and floating pictures are shown where they are anchored, in paragraphs of their own.
void Reader::startOwnParagraph()
{
    flushBytes();
    flushText();
    if (m_cursor.block().length() > 1)
        endParagraph();
}

void Reader::finishPicture()
{
    m_pictureDepth = -1;
    const PictureData pic = m_picture;
    m_picture = PictureData();
    QByteArray bytes = pic.binary.isEmpty() ? QByteArray::fromHex(pic.hex) : pic.binary;
    if (pic.kind == PictureData::None && bytes.isEmpty())
        return; // an empty \pict: nothing to show
    std::shared_ptr<const ReportPicture> picture;
    QString error;
    switch (pic.kind) {
    case PictureData::Png:
    case PictureData::Jpeg:
        picture = ReportPicture::fromData(bytes, &error);
        break;
    case PictureData::Emf:
        picture = ReportPicture::fromEmf(bytes, &error);
        break;
    case PictureData::Wmf: // \picw and \pich give the metafile's size in hundredths of a millimetre
        picture = ReportPicture::fromWmf(bytes, QSizeF(pic.picW, pic.picH), &error);
        break;
    case PictureData::Dib: { // a device-independent bitmap: a BMP file without its file header
        QByteArray bmp("BM");
        const quint32 headerSize = bytes.size() >= 4 ? qFromLittleEndian<quint32>(bytes.constData()) : 0;
        const int bitCount = bytes.size() >= 16 ? qFromLittleEndian<quint16>(bytes.constData() + 14) : 0;
        quint32 colors = bytes.size() >= 36 ? qFromLittleEndian<quint32>(bytes.constData() + 32) : 0;
        if (colors == 0 && bitCount > 0 && bitCount <= 8)
            colors = 1u << bitCount;
        char field[4];
        qToLittleEndian<quint32>(quint32(14 + bytes.size()), field);
        bmp.append(field, 4).append(4, '\0');
        qToLittleEndian<quint32>(14 + headerSize + 4 * colors, field);
        bmp.append(field, 4);
        picture = ReportPicture::fromData(bmp + bytes, &error);
        break;
    }
    case PictureData::Unsupported:
    case PictureData::None:
        error = QStringLiteral("Bildformat wird nicht unterstützt");
        break;
    }
    if (!picture) {
        ++m_badPictures[error.isEmpty() ? QStringLiteral("Bild kann nicht gelesen werden") : error];
        return;
    }
    if (!picture->problem().isEmpty())
        ++m_partialPictures;
    const bool floating = !m_containers.isEmpty() && m_containers.last().shape;
    if (floating)
        startOwnParagraph();
    flushBytes();
    flushText();
    QSizeF size = picture->size();
    if (pic.goalW > 0 && pic.goalH > 0)
        size = QSizeF(pic.goalW / TwipsPerPx, pic.goalH / TwipsPerPx);
    size = QSizeF(size.width() * pic.scaleX / 100.0, size.height() * pic.scaleY / 100.0);
    if (floating) { // a picture frame shows its picture at the frame's size
        const Container &c = m_containers.last();
        if (c.right > c.left && c.bottom > c.top)
            size = QSizeF((c.right - c.left) / TwipsPerPx, (c.bottom - c.top) / TwipsPerPx);
    }
    if (picture->isVector()) {
        // Drawn at whatever resolution the page is painted: no bitmap of the picture's own frame.
        InsertPictureObject(m_cursor, picture, size);
    } else {
        const QString name = QStringLiteral("rtfpicture%1").arg(++m_pictures);
        m_doc->addResource(QTextDocument::ImageResource, QUrl(name), picture->image());
        QTextImageFormat f;
        f.setName(name);
        f.setWidth(size.width());
        f.setHeight(size.height());
        m_cursor.insertImage(f);
    }
    markShown();
    if (floating)
        endParagraph();
}

void Reader::controlSymbol(char c)
{
    if (c == '*') {
        m_pendingStar = true;
        return;
    }
    if (c == '\'') {
        if (m_pos + 2 > m_data.size())
            return;
        const QByteArray hex = m_data.mid(m_pos, 2);
        m_pos += 2;
        if (consumeSkip())
            return;
        bool ok = false;
        const int value = hex.toInt(&ok, 16);
        if (!ok)
            return;
        const Dest dest = g().dest;
        if (dest == Dest::Text || dest == Dest::FontTable)
            m_bytes.append(char(value));
        else if (dest == Dest::ShapeName)
            m_propertyName.append(char(value));
        return;
    }
    if (consumeSkip())
        return;
    flushBytes();
    switch (c) {
    case '\\':
    case '{':
    case '}':
        if (g().dest == Dest::FontTable)
            m_fontName += QLatin1Char(c);
        else
            appendText(QString(QLatin1Char(c)));
        break;
    case '~':
        appendText(QString(QChar(0x00A0)));
        break;
    case '_':
        appendText(QString(QChar(0x2011)));
        break;
    case '-': // optional hyphen: only where a line breaks, which we leave to the layout
        break;
    case '\r':
    case '\n':
        if (g().dest == Dest::Text)
            endParagraph();
        break;
    default:
        break;
    }
}

// Words that start a destination; true when `word` was one.
bool Reader::destination(Group &grp, const QByteArray &word, bool star)
{
    const bool inShape = grp.dest == Dest::Shape;
    if (word == "fonttbl") {
        grp.dest = Dest::FontTable;
    } else if (word == "colortbl") {
        grp.dest = Dest::ColorTable;
        m_colors.clear();
    } else if (word == "pict") {
        flushBytes();
        grp.dest = Dest::Picture;
        m_picture = PictureData();
        m_pictureDepth = int(m_stack.size());
    } else if (word == "shppict" || word == "fldrslt" || word == "field") {
        // their content is the text to show
    } else if (word == "shp" || word == "shpgrp") {
        flushBytes();
        grp.dest = Dest::Shape;
        m_containers << Container{int(m_stack.size()), false, true, word == "shpgrp"};
    } else if (inShape && word == "shpinst") {
        // the shape's instructions: text and picture are looked for inside
    } else if (inShape && word == "shptxt") {
        startOwnParagraph();
        grp.dest = Dest::Text;
        m_shapeTextDepth = int(m_stack.size());
    } else if (inShape && word == "sn") {
        grp.dest = Dest::ShapeName;
        m_propertyName.clear();
    } else if (inShape && word == "sv") {
        // Of all shape properties only the picture of a picture frame is shown.
        if (m_propertyName.trimmed() != "pib")
            grp.dest = Dest::Skip;
    } else if (inShape && word == "sp") {
        m_propertyName.clear();
    } else if (word == "object") {
        flushBytes();
        grp.dest = Dest::Object;
        m_containers << Container{int(m_stack.size()), false, false, false};
    } else if (grp.dest == Dest::Object && word == "result") {
        grp.dest = Dest::Text; // the object as the program that made it last showed it
    } else if (word == "do") {
        ++m_drawings; // an old-style drawing object
        grp.dest = Dest::Skip;
    } else if (isSkippedDestination(word) || word == "sp" || word == "sn" || word == "sv" || word == "shpinst" ||
               word == "shptxt" || word == "result" || (star && grp.dest != Dest::Picture)) {
        flushBytes();
        grp.dest = Dest::Skip;
    } else {
        return false;
    }
    return true;
}

void Reader::pictureWord(const QByteArray &word, bool hasParam, int param)
{
    Q_UNUSED(hasParam)
    if (word == "pngblip")
        m_picture.kind = PictureData::Png;
    else if (word == "jpegblip")
        m_picture.kind = PictureData::Jpeg;
    else if (word == "emfblip")
        m_picture.kind = PictureData::Emf;
    else if (word == "wmetafile")
        m_picture.kind = PictureData::Wmf;
    else if (word == "dibitmap")
        m_picture.kind = PictureData::Dib;
    else if (word == "wbitmap" || word == "macpict" || word == "pmmetafile")
        m_picture.kind = PictureData::Unsupported;
    else if (setNamed(word, param, {{"picw", &m_picture.picW}, {"pich", &m_picture.picH},
                                    {"picwgoal", &m_picture.goalW}, {"pichgoal", &m_picture.goalH}}))
        return;
    else if (word == "picscalex")
        m_picture.scaleX = param > 0 ? param : 100;
    else if (word == "picscaley")
        m_picture.scaleY = param > 0 ? param : 100;
}

void Reader::controlWord(const QByteArray &word, bool hasParam, int param)
{
    const bool star = m_pendingStar;
    m_pendingStar = false;
    Group &grp = g();

    // Raw binary data follows \binN in any destination: a picture keeps it, everything else steps over it.
    if (word == "bin" && param > 0) {
        if (grp.dest == Dest::Picture)
            m_picture.binary = m_data.mid(m_pos, param);
        m_pos += param;
        return;
    }
    if (grp.dest == Dest::Skip)
        return;
    if (destination(grp, word, star))
        return;

    // Unicode: the next `uc` characters are the fallback for readers without Unicode.
    if (word == "u" && hasParam) {
        if (consumeSkip())
            return;
        flushBytes();
        const ushort code = ushort(param < 0 ? param + 65536 : param);
        const QString mapped = symbolText(symbolKind(), code);
        if (!mapped.isEmpty())
            appendText(mapped, true);
        else
            appendText(QString(QChar(code)));
        m_skipChars = grp.uc;
        return;
    }
    if (consumeSkip())
        return;

    switch (grp.dest) {
    case Dest::FontTable:
        if (word == "f" && hasParam) {
            if (m_fontEntry >= 0 && !m_fontName.trimmed().isEmpty())
                m_fonts[m_fontEntry].name = m_fontName.trimmed();
            m_fontName.clear();
            m_fontEntry = param;
            m_fonts[param];
        } else if (word == "fcharset" && m_fontEntry >= 0) {
            m_fonts[m_fontEntry].codepage = codepageOfCharset(param);
        } else if (word == "cpg" && m_fontEntry >= 0 && param > 0) {
            m_fonts[m_fontEntry].codepage = param;
        }
        return;
    case Dest::ColorTable:
        if (word == "red")
            m_red = param;
        else if (word == "green")
            m_green = param;
        else if (word == "blue")
            m_blue = param;
        return;
    case Dest::Picture:
        pictureWord(word, hasParam, param);
        return;
    case Dest::Shape:
        if (!m_containers.isEmpty()) {
            Container &c = m_containers.last();
            setNamed(word, param, {{"shpleft", &c.left}, {"shptop", &c.top}, {"shpright", &c.right},
                                   {"shpbottom", &c.bottom}});
        }
        return;
    case Dest::Skip:
    case Dest::ShapeName:
    case Dest::Object:
        return;
    case Dest::Text:
        break;
    }

    // Document
    if (word == "ansi") {
        m_docCodepage = 1252;
    } else if (word == "ansicpg" && param > 0) {
        m_docCodepage = param;
    } else if (word == "mac") {
        m_docCodepage = 10000;
    } else if (word == "pc") {
        m_docCodepage = 437;
    } else if (word == "pca") {
        m_docCodepage = 850;
    } else if (word == "deff") {
        m_defaultFont = param;
        grp.chr.font = param;
    } else if (word == "uc") {
        grp.uc = qMax(0, param);
    }
    // Characters
    else if (word == "plain") {
        flushBytes();
        const CharState fresh;
        grp.chr = fresh;
        grp.chr.font = m_defaultFont;
    } else if (word == "f") {
        flushBytes();
        grp.chr.font = param;
    } else if (word == "fs") {
        grp.chr.halfPoints = hasParam ? std::clamp(param, MinHalfPoints, MaxHalfPoints) : 24;
    } else if (word == "b") {
        grp.chr.bold = !hasParam || param != 0;
    } else if (word == "i") {
        grp.chr.italic = !hasParam || param != 0;
    } else if (word == "ul" || word == "uld" || word == "uldb" || word == "uldash" || word == "uldashd" ||
               word == "ulw" || word == "ulth" || word == "ulwave" || word == "uldashdd" || word == "ulhwave") {
        grp.chr.underline = !hasParam || param != 0;
    } else if (word == "ulnone") {
        grp.chr.underline = false;
    } else if (word == "strike" || word == "striked") {
        grp.chr.strike = !hasParam || param != 0;
    } else if (word == "v") {
        grp.chr.hidden = !hasParam || param != 0;
    } else if (word == "cf") {
        grp.chr.color = param;
    } else if (word == "cb" || word == "highlight" || word == "chcbpat") {
        grp.chr.background = param;
    } else if (word == "super") {
        grp.chr.vertical = 1;
    } else if (word == "sub") {
        grp.chr.vertical = 2;
    } else if (word == "nosupersub") {
        grp.chr.vertical = 0;
    }
    // Paragraphs
    else if (word == "pard") {
        grp.par = ParState();
    } else if (word == "ql") {
        grp.par.align = Qt::AlignLeft;
    } else if (word == "qc") {
        grp.par.align = Qt::AlignHCenter;
    } else if (word == "qr") {
        grp.par.align = Qt::AlignRight;
    } else if (word == "qj") {
        grp.par.align = Qt::AlignJustify;
    } else if (word == "li") {
        grp.par.left = param;
    } else if (word == "ri") {
        grp.par.right = param;
    } else if (word == "fi") {
        grp.par.first = param;
    } else if (word == "sb") {
        grp.par.before = param;
    } else if (word == "sa") {
        grp.par.after = param;
    } else if (word == "sl") {
        grp.par.lineSpacing = param;
    } else if (word == "slmult") {
        grp.par.lineMultiple = param != 0;
    } else if (word == "tqr") {
        grp.par.nextTabType = QTextOption::RightTab;
    } else if (word == "tqc") {
        grp.par.nextTabType = QTextOption::CenterTab;
    } else if (word == "tqdec") {
        grp.par.nextTabType = QTextOption::DelimiterTab;
    } else if (word == "tx" || word == "tb") {
        QTextOption::Tab tab(param / TwipsPerPx, grp.par.nextTabType,
                             grp.par.nextTabType == QTextOption::DelimiterTab ? QChar(',') : QChar());
        grp.par.tabs << tab;
        grp.par.nextTabType = QTextOption::LeftTab;
    } else if (word == "par" || word == "sect" || word == "page" || word == "row") {
        endParagraph();
    } else if (word == "line") {
        flushBytes();
        appendText(QString(QChar::LineSeparator));
    } else if (word == "tab" || word == "cell" || word == "nestcell") {
        flushBytes();
        appendText(QStringLiteral("\t"));
    }
    // Symbols
    else {
        static const QHash<QByteArray, ushort> symbols = {
            {"emdash", 0x2014},    {"endash", 0x2013},    {"emspace", 0x2003}, {"enspace", 0x2002},
            {"qmspace", 0x2005},   {"bullet", 0x2022},    {"lquote", 0x2018},  {"rquote", 0x2019},
            {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"zwj", 0x200D},     {"zwnj", 0x200C},
            {"zwbo", 0x200B},      {"zwnbo", 0xFEFF}};
        const auto it = symbols.constFind(word);
        if (it != symbols.constEnd()) {
            flushBytes();
            appendText(QString(QChar(*it)));
        }
    }
}

void resetDocument(QTextDocument *doc)
{
    doc->clear();
    doc->setDocumentMargin(0);
    QFont base(QStringLiteral("Arial"));
    base.setPointSizeF(12);
    doc->setDefaultFont(base);
}

} // namespace

bool ReadRtf(const QByteArray &data, QTextDocument *doc, QString *error, QString *omitted)
{
    // Editors that save in UTF-8 may put a byte-order mark before "{\rtf".
    const QByteArray rtf = data.startsWith("\xEF\xBB\xBF") ? data.mid(3) : data;
    const QByteArray head = rtf.left(16).trimmed();
    if (!head.startsWith("{\\rtf")) {
        if (error)
            *error = QStringLiteral("keine RTF-Datei");
        return false;
    }
    resetDocument(doc);
    Reader reader(rtf, doc);
    reader.run();
    if (omitted)
        *omitted = reader.omitted();
    return true;
}

bool LoadRichTextFile(const QString &path, QTextDocument *doc, QString *error, QString *omitted)
{
    QByteArray data;
    if (!ReadFileBytes(path, &data, error))
        return false;
    if (omitted)
        omitted->clear();
    if (ReadRtf(data, doc, nullptr, omitted))
        return true;
    if (!IsTextData(data)) {
        if (error)
            *error = QStringLiteral("weder RTF noch Text, sondern Binärdaten (etwa ein umbenanntes Word-Dokument im "
                                    "DOCX-Format); bitte im Textprogramm als RTF speichern");
        return false;
    }
    resetDocument(doc);
    doc->setPlainText(DecodeText(data));
    return true;
}

} // namespace lb
