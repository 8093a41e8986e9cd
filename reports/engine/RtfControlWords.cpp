// Control words and destinations of the RTF reader: how each word changes the reader's state.
#include "reports/engine/RtfParser.h"

#include "core/data/Codec.h"

#include <QSet>
#include <QTextDocument>

#include <algorithm>

namespace lb::rtf {

namespace {

int codepageOfCharset(int charset)
{
    // 0 leaves a font on the document's code page, while SymbolCodepage is a negative marker and
    // no real code page. \fcharset204 gives 1251.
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
    // Writes through the pointer of the first matching name, so a caller can use the call as one
    // condition of an else-if chain.
    for (const auto &[name, field] : fields)
        if (word == name) {
            *field = value;
            return true;
        }
    return false;
}

// Destinations whose content is no document text.
bool isSkippedDestination(const QByteArray &word)
{
    // fldinst is dropped while destination() lets fldrslt through, so a field shows its result and
    // not its instruction. In the same way nonshppict is dropped and shppict kept, which avoids
    // showing one picture twice.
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

} // namespace

void Reader::controlSymbol(char c)
{
    if (c == '*') {
        // Stays set until the next control word, which reads and clears it.
        m_pendingStar = true;
        return;
    }
    if (c == '\'') {
        if (m_pos + 2 > m_data.size())
            return;
        const QByteArray hex = m_data.mid(m_pos, 2);
        // The two digits are stepped over before the fallback check; otherwise a skipped \'80
        // would leave "80" behind as text.
        m_pos += 2;
        if (consumeSkip())
            return;
        bool ok = false;
        const int value = hex.toInt(&ok, 16);
        if (!ok)
            return;
        // Bytes are collected, not decoded one at a time, because in code pages such as 932 a
        // character can take two \'xx in a row.
        const Dest dest = g().dest;
        if (dest == Dest::Text || dest == Dest::FontTable)
            m_bytes.append(char(value));
        else if (dest == Dest::ShapeName)
            m_propertyName.append(char(value));
        return;
    }
    if (consumeSkip())
        return;
    // Waiting bytes stand before this symbol in the file, so they must go out first to keep the
    // order.
    flushBytes();
    switch (c) {
    case '\\':
    case '{':
    case '}':
        // An escaped brace or backslash inside the font table is part of a font's name, not of the
        // text.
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
        // A backslash at the end of a line acts like \par, but in document text alone.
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
    // Shape words count only directly inside a shape; anywhere else the same words reach the last
    // branch and are skipped. The named branches must stay ahead of that one, because it also
    // skips starred words: \*\shppict and \*\shpinst would otherwise lose their content.
    const bool inShape = grp.dest == Dest::Shape;
    if (word == "fonttbl") {
        grp.dest = Dest::FontTable;
    } else if (word == "colortbl") {
        grp.dest = Dest::ColorTable;
        // A later table replaces the earlier one, so colour numbers do not run on from old
        // entries.
        m_colors.clear();
    } else if (word == "pict") {
        flushBytes();
        grp.dest = Dest::Picture;
        // Starts from defaults, so neither format, size nor scale of the previous picture carries
        // over.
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
        // The name is collected here and compared when \sv arrives. For "pib" the destination
        // stays Shape, so a \pict inside the value is still found.
        grp.dest = Dest::ShapeName;
        m_propertyName.clear();
    } else if (inShape && word == "sv") {
        // Of all shape properties only the picture of a picture frame is shown.
        if (m_propertyName.trimmed() != "pib")
            grp.dest = Dest::Skip;
    } else if (inShape && word == "sp") {
        // Forgets the last name, so a value without its own \sn is not taken for the picture
        // property.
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
        // Unknown starred words are skipped, except in a picture, where they go on to
        // pictureWord().
        flushBytes();
        grp.dest = Dest::Skip;
    } else {
        return false;
    }
    return true;
}

// Records format and measures of the picture being read; unknown words change nothing. A scale of
// zero or less counts as 100 percent: \picscalex50 gives 50, \picscalex0 gives 100. Known formats
// that cannot be shown become Unsupported, which keeps them apart from None, where no format was
// named.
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
    // Cleared ahead of every return below, so a star affects just the word that follows it.
    m_pendingStar = false;
    Group &grp = g();

    // Raw binary data follows \binN in any destination: a picture keeps it, everything else steps over it.
    if (word == "bin" && param > 0) {
        // mid() returns what is left when fewer than N bytes remain.
        if (grp.dest == Dest::Picture)
            m_picture.binary = m_data.mid(m_pos, param);
        // Must happen in skipped content too, hence before the Skip check: raw bytes may contain
        // braces or backslashes that would be read as tokens.
        m_pos += param;
        return;
    }
    // Comes before destination(), so a \pict within skipped content cannot switch output on again.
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
    // A control word within the fallback counts as one of its characters and has no effect.
    if (consumeSkip())
        return;

    switch (grp.dest) {
    case Dest::FontTable:
        if (word == "f" && hasParam) {
            // A name follows its \f, so it is complete once the next \f arrives and is stored
            // under the old number before m_fontEntry moves on.
            if (m_fontEntry >= 0 && !m_fontName.trimmed().isEmpty())
                m_fonts[m_fontEntry].name = m_fontName.trimmed();
            m_fontName.clear();
            m_fontEntry = param;
            // operator[] creates a default entry, so the font exists even if no name or character
            // set follows.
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
            // The box belongs to the innermost open container, which is the last in the list.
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
        // Also applied to the current group, so text before the first \f does not keep font -1.
        grp.chr.font = param;
    } else if (word == "uc") {
        // A negative count becomes 0, so m_skipChars never starts below zero.
        grp.uc = qMax(0, param);
    }
    // Characters
    else if (word == "plain") {
        // Waiting bytes belong to the font valid so far, whose code page may differ, so they are
        // decoded before it changes.
        flushBytes();
        const CharState fresh;
        grp.chr = fresh;
        grp.chr.font = m_defaultFont;
    } else if (word == "f") {
        flushBytes();
        grp.chr.font = param;
    } else if (word == "fs") {
        // Without a number the size is 24 half points, 12 pt; \fs0 is raised to 2 and \fs99999
        // lowered to 3276.
        grp.chr.halfPoints = hasParam ? std::clamp(param, MinHalfPoints, MaxHalfPoints) : 24;
    } else if (word == "b") {
        // \b and \b1 switch on, \b0 switches off; italic, underline, strike and hidden follow the
        // same pattern.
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
        // Tab stops and a pending tab type live in ParState too, so \pard drops them along with
        // indents and spacing.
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
        // Kept as written, because \slmult, which tells how to read the number, may come after it.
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
        // \tx1440 gives a stop at 96 px. Decimal tabs align on the comma.
        QTextOption::Tab tab(param / TwipsPerPx, grp.par.nextTabType,
                             grp.par.nextTabType == QTextOption::DelimiterTab ? QChar(',') : QChar());
        grp.par.tabs << tab;
        // An alignment word holds for the next stop only; later ones are left-aligned again.
        grp.par.nextTabType = QTextOption::LeftTab;
    } else if (word == "par" || word == "sect" || word == "page" || word == "row") {
        // Tables become plain text: a row ends a paragraph, and its cells are set apart by tabs
        // below.
        endParagraph();
    } else if (word == "line") {
        flushBytes();
        // Breaks the line inside the paragraph, so both parts keep one block format.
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
        // Words unknown here as well are ignored without a trace.
        if (it != symbols.constEnd()) {
            flushBytes();
            appendText(QString(QChar(*it)));
        }
    }
}

} // namespace lb::rtf
