#pragma once
// The RTF reader's inner parts, shared by its two source files: the reader reads tokens and writes
// into a QTextDocument (RtfReader.cpp), the control words set its state (RtfControlWords.cpp).
#include <QColor>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFormat>
#include <QTextOption>
#include <QVector>

class QTextDocument;

namespace lb::rtf {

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

// Symbol and Wingdings by name, whatever character set the writer gave them; other fonts with the symbol
// character set keep their codes.
SymbolKind fontSymbolKind(const FontEntry &font);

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

} // namespace lb::rtf
