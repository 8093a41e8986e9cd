#include "reports/engine/RtfReader.h"

#include "core/data/Codec.h"
#include "reports/engine/ReportPicture.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QImage>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QVector>

namespace lb {

namespace {

constexpr qreal TwipsPerPx = 15.0; // 1440 twips per inch, 96 px per inch
constexpr int DefaultCodepage = 1252;
constexpr int SymbolCodepage = -2;

struct CharState {
    int font = -1;
    int halfPoints = 24;
    bool bold = false, italic = false, underline = false, strike = false, hidden = false;
    int color = 0, background = 0;
    int vertical = 0; // 1 superscript, 2 subscript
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

enum class Dest { Text, FontTable, ColorTable, Skip, Picture };

struct Group {
    CharState chr;
    ParState par;
    Dest dest = Dest::Text;
    int uc = 1;
};

struct FontEntry {
    QString name;
    int codepage = 0; // 0: the document's
    bool wingdings = false;
};

struct PictureData {
    QByteArray hex, binary;
    enum Kind { None, Png, Jpeg, Emf } kind = None;
    int goalW = 0, goalH = 0, scaleX = 100, scaleY = 100;
};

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

// Destinations whose content is no document text.
bool isSkippedDestination(const QByteArray &word)
{
    static const QSet<QByteArray> words = {
        "stylesheet", "info", "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf",
        "footnote", "annotation", "atnid", "atnauthor", "object", "objdata", "themedata", "colorschememapping",
        "latentstyles", "datastore", "xmlnstbl", "listtable", "listoverridetable", "rsidtbl", "generator",
        "mmathPr", "pgdsctbl", "pnseclvl", "pn", "filetbl", "revtbl", "fldinst", "nonshppict", "bkmkstart",
        "bkmkend", "userprops", "docvar", "template", "title", "author", "operator", "keywords", "subject",
        "company", "listpicture", "wgrffmtfilter", "panose", "falt", "ftnsep", "ftnsepc", "ftncn", "aftnsep",
        "aftnsepc", "aftncn", "background", "shp", "shpinst", "sp", "sn", "sv", "do", "pntxta", "pntxtb",
        "picprop", "blipuid", "xmlopen", "xmlclose", "fchars", "lchars", "protusertbl", "passwordhash"};
    return words.contains(word);
}

class Reader {
public:
    Reader(const QByteArray &data, QTextDocument *doc) : m_data(data), m_doc(doc), m_cursor(doc) {}

    void run();

private:
    // Tokens
    void controlWord(const QByteArray &word, bool hasParam, int param);
    void controlSymbol(char c);
    void textByte(char c);
    void openGroup();
    void closeGroup();

    // Output
    void appendText(const QString &text);
    void flushBytes();
    void flushText();
    void endParagraph();
    QTextCharFormat charFormat(const CharState &c) const;
    QTextBlockFormat blockFormat(const ParState &p) const;
    void finishPicture();
    bool consumeSkip();

    int codepage() const;

    Group &g() { return m_stack.last(); }

    const QByteArray &m_data;
    QTextDocument *m_doc;
    QTextCursor m_cursor;
    QVector<Group> m_stack{Group()};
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
};

void Reader::run()
{
    const qsizetype n = m_data.size();
    while (m_pos < n) {
        const char c = m_data.at(m_pos++);
        if (c == '{') {
            openGroup();
        } else if (c == '}') {
            closeGroup();
            if (m_stack.isEmpty())
                break;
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
    flushBytes();
    flushText();
    m_cursor.setBlockFormat(blockFormat(m_stack.isEmpty() ? ParState() : g().par));
    // A closing \par leaves an empty last paragraph that only adds height.
    if (m_doc->blockCount() > 1 && m_doc->lastBlock().length() <= 1) {
        QTextCursor c(m_doc->lastBlock());
        c.deletePreviousChar();
    }
}

int Reader::codepage() const
{
    const int font = m_stack.isEmpty() ? m_defaultFont : m_stack.last().chr.font;
    auto it = m_fonts.constFind(font);
    if (it != m_fonts.constEnd() && it->codepage != 0)
        return it->codepage;
    return m_docCodepage;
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
    Group copy = m_stack.isEmpty() ? Group() : g();
    m_stack.push_back(copy);
    m_pendingStar = false;
}

void Reader::closeGroup()
{
    flushBytes();
    m_skipChars = 0;
    if (m_stack.isEmpty())
        return;
    const Dest dest = g().dest;
    if (dest == Dest::FontTable && m_fontEntry >= 0 && !m_fontName.trimmed().isEmpty()) {
        m_fonts[m_fontEntry].name = m_fontName.trimmed();
        m_fontName.clear();
    }
    if (dest == Dest::Picture && m_pictureDepth == m_stack.size())
        finishPicture();
    m_stack.pop_back();
    m_pendingStar = false;
}

void Reader::textByte(char c)
{
    if (m_stack.isEmpty())
        return;
    if (consumeSkip())
        return;
    switch (g().dest) {
    case Dest::Skip:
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
    if (uchar(c) >= 0x80) {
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
    if (m_stack.isEmpty() || g().dest != Dest::Text) {
        if (!m_stack.isEmpty() && g().dest == Dest::FontTable)
            m_fontName += FromWin1252(bytes);
        return;
    }
    const int cp = codepage();
    QString text;
    if (cp == SymbolCodepage) {
        const auto it = m_fonts.constFind(g().chr.font);
        const bool wingdings = it != m_fonts.constEnd() && it->wingdings;
        for (const char b : bytes) {
            const uchar u = uchar(b);
            if (!wingdings && u == 0xB7)
                text += QChar(0x2022); // bullet
            else if (wingdings && u == 0xA7)
                text += QChar(0x25AA); // small square
            else if (wingdings && u == 0xD8)
                text += QChar(0x27A2); // arrowhead
            else
                text += QChar(u);
        }
    } else if (cp == 1252) {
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

void Reader::appendText(const QString &text)
{
    if (m_stack.isEmpty() || g().dest != Dest::Text || g().chr.hidden)
        return;
    if (!m_text.isEmpty() && !(m_textState == g().chr))
        flushText();
    if (m_text.isEmpty())
        m_textState = g().chr;
    m_text += text;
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
    const QString family = it != m_fonts.constEnd() && !it->name.isEmpty() ? it->name : QStringLiteral("Arial");
    f.setFontFamilies(QStringList{family});
    f.setFontPointSize(qMax(1, c.halfPoints) / 2.0);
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
    if (!p.tabs.isEmpty())
        f.setTabPositions(p.tabs);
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

void Reader::endParagraph()
{
    flushBytes();
    flushText();
    m_cursor.setBlockFormat(blockFormat(g().par));
    // The new paragraph starts in the character format that is current now.
    m_cursor.insertBlock(blockFormat(g().par), charFormat(g().chr));
}

void Reader::finishPicture()
{
    m_pictureDepth = -1;
    const PictureData pic = m_picture;
    m_picture = PictureData();
    const QByteArray bytes = pic.binary.isEmpty() ? QByteArray::fromHex(pic.hex) : pic.binary;
    QImage image;
    QSizeF natural;
    switch (pic.kind) {
    case PictureData::Png:
    case PictureData::Jpeg:
        image = QImage::fromData(bytes);
        natural = image.size();
        break;
    case PictureData::Emf:
        if (auto emf = ReportPicture::fromEmf(bytes)) {
            natural = emf->size();
            image = emf->toImage(2); // room for zooming and printing
        }
        break;
    case PictureData::None: // metafiles and device-dependent bitmaps: Word writes a PNG beside them
        break;
    }
    if (image.isNull())
        return;
    flushBytes();
    flushText();
    const QString name = QStringLiteral("rtfpicture%1").arg(++m_pictures);
    m_doc->addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat f;
    f.setName(name);
    QSizeF size = natural;
    if (pic.goalW > 0 && pic.goalH > 0)
        size = QSizeF(pic.goalW / TwipsPerPx, pic.goalH / TwipsPerPx);
    f.setWidth(size.width() * pic.scaleX / 100.0);
    f.setHeight(size.height() * pic.scaleY / 100.0);
    m_cursor.insertImage(f);
}

void Reader::controlSymbol(char c)
{
    if (m_stack.isEmpty())
        return;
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
        if (g().dest == Dest::Picture || g().dest == Dest::Skip || g().dest == Dest::ColorTable)
            return;
        m_bytes.append(char(value));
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

void Reader::controlWord(const QByteArray &word, bool hasParam, int param)
{
    if (m_stack.isEmpty())
        return;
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

    // Destinations
    if (word == "fonttbl") {
        grp.dest = Dest::FontTable;
        return;
    }
    if (word == "colortbl") {
        grp.dest = Dest::ColorTable;
        m_colors.clear();
        return;
    }
    if (word == "pict") {
        grp.dest = Dest::Picture;
        m_picture = PictureData();
        m_pictureDepth = int(m_stack.size());
        return;
    }
    if (word == "shppict" || word == "fldrslt" || word == "field") {
        return; // their content is the text to show
    }
    if (isSkippedDestination(word) || (star && grp.dest != Dest::Picture)) {
        flushBytes();
        grp.dest = Dest::Skip;
        return;
    }

    // Unicode: the next `uc` characters are the fallback for readers without Unicode.
    if (word == "u" && hasParam) {
        if (consumeSkip())
            return;
        flushBytes();
        const ushort code = ushort(param < 0 ? param + 65536 : param);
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
        if (word == "pngblip")
            m_picture.kind = PictureData::Png;
        else if (word == "jpegblip")
            m_picture.kind = PictureData::Jpeg;
        else if (word == "emfblip")
            m_picture.kind = PictureData::Emf;
        else if (word == "picwgoal")
            m_picture.goalW = param;
        else if (word == "pichgoal")
            m_picture.goalH = param;
        else if (word == "picscalex")
            m_picture.scaleX = param > 0 ? param : 100;
        else if (word == "picscaley")
            m_picture.scaleY = param > 0 ? param : 100;
        return;
    case Dest::Skip:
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
        const CharState fresh;
        grp.chr = fresh;
        grp.chr.font = m_defaultFont;
    } else if (word == "f") {
        flushBytes();
        grp.chr.font = param;
    } else if (word == "fs") {
        grp.chr.halfPoints = hasParam ? param : 24;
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

} // namespace

bool ReadRtf(const QByteArray &rtf, QTextDocument *doc, QString *error)
{
    const QByteArray head = rtf.left(16).trimmed();
    if (!head.startsWith("{\\rtf")) {
        if (error)
            *error = QStringLiteral("keine RTF-Datei");
        return false;
    }
    doc->clear();
    doc->setDocumentMargin(0);
    QFont base(QStringLiteral("Arial"));
    base.setPointSizeF(12);
    doc->setDefaultFont(base);
    Reader reader(rtf, doc);
    reader.run();
    return true;
}

bool LoadRichTextFile(const QString &path, QTextDocument *doc, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const QByteArray data = f.readAll();
    if (ReadRtf(data, doc))
        return true;
    doc->clear();
    doc->setDocumentMargin(0);
    QFont base(QStringLiteral("Arial"));
    base.setPointSizeF(12);
    doc->setDefaultFont(base);
    doc->setPlainText(FromWin1252(data));
    return true;
}

} // namespace lb
