/*
 * Turns RTF bytes into the content of a QTextDocument in one forward pass, with a plain-text
 * fallback for files that are not RTF. Braces push and pop a stack of group states; control words
 * and text bytes act on the top one. Text passes through two buffers: m_bytes holds bytes not yet
 * decoded, m_text decoded characters that share one format. They must be emptied in that order,
 * and m_bytes before the font or destination changes, since decoding looks at the group on top.
 * Pictures and shapes are finished when their group closes, and what could not be shown is counted
 * for one summary line.
 */
#include "reports/engine/RtfReader.h"
#include "reports/engine/RtfParser.h"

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

namespace lb::rtf {

// The name decides before the code page, so a font called Symbol or Wingdings is mapped even if
// its entry carries another character set. Other fonts with the symbol code page count as Other:
// their bytes are kept as they are, because there is no mapping for them.
SymbolKind fontSymbolKind(const FontEntry &font)
{
    if (font.name.startsWith(QLatin1String("Wingdings"), Qt::CaseInsensitive))
        return SymbolKind::Wingdings;
    if (font.name.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0)
        return SymbolKind::Symbol;
    return font.codepage == SymbolCodepage ? SymbolKind::Other : SymbolKind::None;
}

// Scans byte by byte and hands each piece to openGroup, closeGroup, controlWord, controlSymbol or
// textByte. m_pos already stands behind the consumed piece when a handler is called.
void Reader::run()
{
    const qsizetype n = m_data.size();
    while (m_pos < n) {
        const char c = m_data.at(m_pos++);
        if (c == '{') {
            openGroup();
        } else if (c == '}') {
            // The bottom entry of the stack is the base state, so a size of 2 means that only the
            // document's own group is open. Text must be flushed and the paragraph finished while
            // that group's formats are still on top.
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
                // The parameter is read with a separate position, and m_pos moves only if digits
                // were found. In "\par-x" the hyphen therefore stays in the input as text, while
                // "\li-360" gives -360.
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
                    // At most ten digits are converted. A value too large for an int, such as
                    // 9999999999, makes toInt return 0, and negating any value that did fit cannot
                    // overflow.
                    param = m_data.mid(digits, p - digits).left(10).toInt();
                    if (negative)
                        param = -param;
                    m_pos = p;
                }
                // One space after a control word is its delimiter and no text; a second space is
                // text.
                if (m_pos < n && m_data.at(m_pos) == ' ')
                    ++m_pos;
                controlWord(word, hasParam, param);
            } else {
                ++m_pos;
                controlSymbol(d);
            }
        } else if (c == '\r' || c == '\n') {
            // Raw line breaks in RTF only wrap the source. Pending bytes are not flushed here, so
            // a run of encoded bytes may continue on the next line.
            continue;
        } else {
            textByte(c);
        }
    }
    // After a regular end the stack is back to its base entry, so this does not finish the last
    // paragraph a second time.
    if (m_stack.size() > 1) { // a document cut off before its closing brace
        flushBytes();
        flushText();
        finishParagraph(g().par);
    }
    // A closing \par leaves an empty last paragraph that only adds height.
    if (m_doc->blockCount() > 1 && m_doc->lastBlock().length() <= 1) {
        // A block's length counts its separator, so 1 means empty. Deleting backwards from its
        // start removes the break before it; the blockCount test keeps a document's sole
        // paragraph.
        QTextCursor c(m_doc->lastBlock());
        c.deletePreviousChar();
    }
}

// Joins the counters with "; " and gives an empty string when all are zero. Singular and plural
// have separate German wordings.
QString Reader::omitted() const
{
    QStringList parts;
    if (m_drawings > 0)
        parts << (m_drawings == 1 ? QStringLiteral("1 Zeichnungsobjekt ausgelassen")
                                  : QStringLiteral("%1 Zeichnungsobjekte ausgelassen").arg(m_drawings));
    if (m_objects > 0)
        parts << (m_objects == 1 ? QStringLiteral("1 eingebettetes Objekt ausgelassen")
                                 : QStringLiteral("%1 eingebettete Objekte ausgelassen").arg(m_objects));
    // Pictures are grouped by the reason they failed, so two with the same error give one entry
    // with the count 2. The reason is filled in last, so a percent sign and digit inside it are
    // not taken for a placeholder.
    for (auto it = m_badPictures.constBegin(); it != m_badPictures.constEnd(); ++it)
        parts << (it.value() == 1 ? QStringLiteral("1 Bild ausgelassen (%1)").arg(it.key())
                                  : QStringLiteral("%1 Bilder ausgelassen (%2)").arg(it.value()).arg(it.key()));
    if (m_partialPictures > 0)
        parts << (m_partialPictures == 1 ? QStringLiteral("1 Bild unvollständig")
                                         : QStringLiteral("%1 Bilder unvollständig").arg(m_partialPictures));
    return parts.join(QStringLiteral("; "));
}

// The current font's code page wins over the document's. A font missing from the table, or one
// with code page 0, falls back to m_docCodepage.
int Reader::codepage() const
{
    const int font = m_stack.isEmpty() ? m_defaultFont : m_stack.last().chr.font;
    auto it = m_fonts.constFind(font);
    if (it != m_fonts.constEnd() && it->codepage != 0)
        return it->codepage;
    return m_docCodepage;
}

// Needs at least one entry on the stack. A font number that is not in the table counts as an
// ordinary font.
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
    // Checked after the private-use shift, because the cast to uchar below would otherwise wrap
    // larger codes onto unrelated characters. For example 0xF0B7 becomes 0xB7, which the Symbol
    // mapping turns into the bullet U+2022.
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

// The new group starts as a full copy of the enclosing one, so formats are inherited and
// closeGroup undoes changes simply by popping.
void Reader::openGroup()
{
    // Pending bytes belong to the outer group and are decoded before the stack grows. A pending
    // skip does not reach across a brace.
    flushBytes();
    m_skipChars = 0;
    Group copy = g();
    m_stack.push_back(copy);
    m_pendingStar = false;
}

// Everything that depends on the closing group happens before the pop: decoding, the picture, the
// text frame, then the container count.
void Reader::closeGroup()
{
    // Must come first: decoding needs this group's font, and text it produces marks the open
    // containers as shown before they are counted below.
    flushBytes();
    m_skipChars = 0;
    if (m_stack.size() <= 1)
        return;
    const Dest dest = g().dest;
    const int depth = int(m_stack.size());
    // Catches a font entry whose group closes without the ";" that normally stores the name. After
    // a ";" m_fontName is empty, so a stored name is not overwritten.
    if (dest == Dest::FontTable && m_fontEntry >= 0 && !m_fontName.trimmed().isEmpty()) {
        m_fonts[m_fontEntry].name = m_fontName.trimmed();
        m_fontName.clear();
    }
    // Groups nested inside a picture inherit its destination; the depth test makes sure that only
    // the picture's own closing brace completes it.
    if (dest == Dest::Picture && m_pictureDepth == depth)
        finishPicture();
    if (depth == m_shapeTextDepth) {
        // A text frame's text stands in paragraphs of its own.
        m_shapeTextDepth = -1;
        // Done before the pop, so the frame's last paragraph still gets the frame's own paragraph
        // format. If the frame ended with a paragraph break the block is empty and no further one
        // is added.
        flushText();
        if (m_cursor.block().length() > 1)
            endParagraph();
    }
    if (!m_containers.isEmpty() && m_containers.last().depth == depth) {
        // A shape or object is reported as omitted only if neither text nor a picture came out of
        // it. Containers flagged as group are not counted.
        const Container c = m_containers.takeLast();
        if (!c.shown && !c.group)
            ++(c.shape ? m_drawings : m_objects);
    }
    m_stack.pop_back();
    m_pendingStar = false;
}

// Content inside nested containers makes the outer ones visible too, so all open ones are marked
// and not just the innermost.
void Reader::markShown()
{
    for (Container &c : m_containers)
        c.shown = true;
}

// Routes one literal character by the current destination. Only Dest::Text reaches the code after
// the switch.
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
        // Anything that is not a hex digit, such as blanks between the digits, is dropped.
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
            // -1 means that a component was not given. An entry with none of the three, as in the
            // usual empty first one, is stored as an invalid colour so the indexes of later
            // entries stay right; charFormat then sets no colour. With some given, the missing
            // ones count as 0.
            m_colors << (m_red < 0 && m_green < 0 && m_blue < 0
                             ? QColor()
                             : QColor(qMax(0, m_red), qMax(0, m_green), qMax(0, m_blue)));
            m_red = m_green = m_blue = -1;
        }
        return;
    case Dest::Text:
        break;
    }
    // A tab is kept as a tab even in a symbol font, where bytes are otherwise looked up as glyph
    // codes.
    if (c == '\t') {
        flushBytes();
        appendText(QStringLiteral("\t"));
        return;
    }
    // These bytes need the font's code page or symbol mapping. They are collected so that a
    // character made of two such bytes is decoded as a whole.
    if (uchar(c) >= 0x80 || symbolKind() != SymbolKind::None) {
        m_bytes.append(c);
        return;
    }
    // Earlier encoded bytes have to go out first, or this character would overtake them.
    flushBytes();
    appendText(QString(QChar(uchar(c))));
}

// Decodes m_bytes for the group on top of the stack, so callers run it before changing that group.
// The buffer is emptied for every destination; outside body text only the font table keeps the
// result.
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
        // Unmapped bytes gather in plain, which is written before each mapped character to keep
        // the order. In Wingdings, 0xA7 0x41 gives U+25AA marked as coming from a symbol font,
        // then an "A" left in Wingdings. For kind Other nothing is mapped and the whole run stays
        // as it is.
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
        // Code page 1251 becomes the name "windows-1251". The Macintosh code page 10000 has no
        // such name and replaces the decoder below.
        QStringDecoder decoder(QStringLiteral("windows-%1").arg(cp).toLatin1().constData());
        if (cp == 10000)
            decoder = QStringDecoder("macintosh");
        // An unknown code page and bytes that do not decode both end in Windows-1252, so the text
        // appears with possibly wrong characters instead of vanishing.
        text = decoder.isValid() ? QString(decoder.decode(bytes)) : FromWin1252(bytes);
        if (decoder.hasError())
            text = FromWin1252(bytes);
    }
    appendText(text);
}

// Hidden text is dropped here, before markShown, so a frame with nothing but hidden text still
// counts as omitted.
void Reader::appendText(const QString &text, bool fromSymbolFont)
{
    if (text.isEmpty() || g().dest != Dest::Text || g().chr.hidden)
        return;
    if (!fromSymbolFont && text.trimmed().isEmpty()) {
        // The tab after a bullet goes with the bullet.
        const SymbolKind kind = symbolKind();
        fromSymbolFont = kind == SymbolKind::Symbol || kind == SymbolKind::Wingdings;
    }
    // Adjacent pieces of equal format are merged into one insertion. m_textState belongs to the
    // buffered text and not to the current group, so m_text may safely outlive a closed group or a
    // format change.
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

// Values that the tables cannot resolve fall back: a negative font number to the default font, a
// missing or nameless font to Arial.
QTextCharFormat Reader::charFormat(const CharState &c) const
{
    QTextCharFormat f;
    const auto it = m_fonts.constFind(c.font >= 0 ? c.font : m_defaultFont);
    QString family = it != m_fonts.constEnd() && !it->name.isEmpty() ? it->name : QStringLiteral("Arial");
    // The marker property lets useParagraphFont find these characters later. Until then they use
    // the default font, unless that is itself a symbol font.
    if (c.fromSymbolFont) {
        f.setProperty(SymbolFontProperty, true);
        const auto def = m_fonts.constFind(m_defaultFont);
        family = def != m_fonts.constEnd() && !def->name.isEmpty() && fontSymbolKind(*def) == SymbolKind::None
                     ? def->name
                     : QStringLiteral("Arial");
    }
    f.setFontFamilies(QStringList{family});
    // RTF gives sizes in half points: 25 is 12.5 pt.
    f.setFontPointSize(c.halfPoints / 2.0);
    f.setFontWeight(c.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(c.italic);
    f.setFontUnderline(c.underline);
    f.setFontStrikeOut(c.strike);
    // Index 0 is the automatic colour. It, an index beyond the table and an invalid entry leave
    // the foreground unset.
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

// Converts indents and spacing from twips to pixels. The stops in p.tabs are already in pixels and
// only have to be moved to the start of the line.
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
    // With a left indent of 48 px and a first-line indent of -24 px the origin is 24 px: a stop at
    // 72 px moves to 48 px, and one at 20 px lies before the line and is dropped.
    for (QTextOption::Tab t : p.tabs) {
        if (t.position <= origin)
            continue;
        t.position -= origin;
        tabs << t;
    }
    // In that example a stop at 24 px, measured from the line start, is added unless the document
    // has its own between 24 and 48 px. The remaining stops then lie beyond the indent, which is
    // why the new one goes in front.
    if (p.first < 0 && std::none_of(p.tabs.cbegin(), p.tabs.cend(), [&](const QTextOption::Tab &t) {
            return t.position > origin && t.position <= p.left / TwipsPerPx;
        })) {
        // A hanging indent is a tab stop: list text after the bullet's tab starts at the indent.
        tabs.prepend(QTextOption::Tab(-p.first / TwipsPerPx, QTextOption::LeftTab));
    }
    if (!tabs.isEmpty())
        f.setTabPositions(tabs);
    // 0 keeps the default. As a multiple, 240 is single spacing, so 360 gives 150 percent.
    // Otherwise a positive value is a minimum height and a negative one an exact height.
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
    // The first pass looks for a symbol marker and for the family of the first visible ordinary
    // text; pictures, embedded objects and blank fragments do not count.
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
        // The marker has done its work and is removed. Without ordinary text in the paragraph the
        // family stays the one that charFormat chose.
        f.clearProperty(SymbolFontProperty);
        if (!family.isEmpty())
            f.setFontFamilies(family);
        QTextCursor c(m_doc);
        c.setPosition(fragment.position());
        c.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
        c.setCharFormat(f);
    }
}

// The block format is set at the end because RTF may change paragraph properties anywhere before
// the paragraph closes. Buffered text must be in the document by now, or useParagraphFont would
// not see it.
void Reader::finishParagraph(const ParState &par)
{
    m_cursor.setBlockFormat(blockFormat(par));
    useParagraphFont(m_cursor.block());
}

// Flushes first, so that pending text lands in the paragraph being closed and not in the new one.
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
    // An empty paragraph is used as it is; ending it would leave a blank line before the frame.
    if (m_cursor.block().length() > 1)
        endParagraph();
}

// Runs while the picture's group and its container are still open, since the container supplies
// the frame's size. Inserts the picture at the cursor or counts why it could not be read.
void Reader::finishPicture()
{
    m_pictureDepth = -1;
    // The shared state is taken over and reset at once, so every early return leaves it ready for
    // the next picture.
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
        // Fields are read at their offsets in the bitmap info header; data too short for a field
        // gives 0.
        const quint32 headerSize = bytes.size() >= 4 ? qFromLittleEndian<quint32>(bytes.constData()) : 0;
        const int bitCount = bytes.size() >= 16 ? qFromLittleEndian<quint16>(bytes.constData() + 14) : 0;
        quint32 colors = bytes.size() >= 36 ? qFromLittleEndian<quint32>(bytes.constData() + 32) : 0;
        // In a bitmap header 0 colours means a full palette for depths up to 8 bits, so 8 bits
        // gives 256 entries.
        if (colors == 0 && bitCount > 0 && bitCount <= 8)
            colors = 1u << bitCount;
        char field[4];
        // Builds the 14-byte BMP file header: "BM", the file size, four reserved bytes and the
        // offset of the pixels. A 40-byte info header with 256 palette entries of 4 bytes puts
        // them at 14 + 40 + 1024 = 1078.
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
    // An incomplete picture is still inserted, and only noted in the summary.
    if (!picture->problem().isEmpty())
        ++m_partialPictures;
    const bool floating = !m_containers.isEmpty() && m_containers.last().shape;
    if (floating)
        startOwnParagraph();
    // Text read before an inline picture has to be in the document first, or it would end up
    // behind it.
    flushBytes();
    flushText();
    QSizeF size = picture->size();
    // Sizes are settled in rising priority: the picture's own size, the goal size if both sides
    // are given, then scaling in percent. A frame with valid bounds replaces all of them.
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
        // The counter gives each bitmap its own resource name; a repeated name would make two
        // image formats show the same picture.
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

} // namespace lb::rtf

namespace lb {

using namespace rtf;

namespace {

// Gives RTF and plain text the same start: no margin, and Arial 12 pt, which matches RTF's default
// size of 24 half points.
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
    // White space before the brace is tolerated only within these 16 bytes. The test comes before
    // resetDocument, so a refused input leaves the document as it was.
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

// Tries RTF first, then text. On failure the document keeps its content, because it is reset only
// once one of the two formats is accepted.
bool LoadRichTextFile(const QString &path, QTextDocument *doc, QString *error, QString *omitted)
{
    QByteArray data;
    if (!ReadFileBytes(path, &data, error))
        return false;
    // Plain text has no omissions to report, so an earlier message must not remain in the caller's
    // string.
    if (omitted)
        omitted->clear();
    // No error string is passed, because not being RTF is no failure here: the data may still be
    // plain text.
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
