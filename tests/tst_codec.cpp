/*
 * Checks the conversions between bytes and text for Windows-1252 and UTF-8, and the test that
 * tells text from binary data, against fixed pairs. A method ending in _data() fills a table, and
 * Qt Test then runs the method of the same name once for each row, fetching the columns by name.
 * Windows-1252 is compared in both directions where a pair can be reversed, and from text to bytes
 * only where characters get lost. File contents go through detecting, decoding and encoding back.
 */
#include "core/data/Codec.h"

#include <QStringDecoder>
#include <QtTest>

using namespace lb;

class TstCodec : public QObject {
    Q_OBJECT
private slots:
    void bothWays_data();
    void bothWays();
    void allBytesRoundTrip();
    void unrepresentable_data();
    void unrepresentable();
    void textFileEncoding_data();
    void textFileEncoding();
    void textOrBinary_data();
    void textOrBinary();
};

void TstCodec::bothWays_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("euro") << QByteArray("\x80") << QString(QChar(0x20AC));
    QTest::newRow("umlauts") << QByteArray("\xE4\xF6\xFC\xDF\xC4\xD6\xDC")
                             << QString::fromUtf8("äöüßÄÖÜ");
    QTest::newRow("typographic") << QByteArray("\x84\x93\x96\x85\x9F")
                                 << QString::fromUtf8("„“–…Ÿ");
    // Each of these bytes becomes the control character of the same number, 0x81 giving U+0081, so
    // that no byte is lost on the way back.
    QTest::newRow("undefined bytes") << QByteArray("\x81\x8D\x8F\x90\x9D")
                                     << QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D");
    QTest::newRow("latin-1 half") << QByteArray("a\xA0\xA7\xFF") << QString::fromUtf8("a\u00A0§ÿ");
    QTest::newRow("empty") << QByteArray() << QString();
}

void TstCodec::bothWays()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(FromWin1252(bytes), text);
    QCOMPARE(ToWin1252(text), bytes);
}

void TstCodec::allBytesRoundTrip()
{
    QByteArray all;
    // The counter is an int because a char could not reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = FromWin1252(all);
    // One character per byte: this also makes the byte value a valid index for text.at(b) below.
    QCOMPARE(text.size(), 256);
    QCOMPARE(ToWin1252(text), all);

    // Against ICU's table where it is available; the five undefined bytes are ours.
    QStringDecoder icu("windows-1252");
    // The round trip is already checked here, so a build without the decoder skips only the
    // comparison.
    if (!icu.isValid())
        QSKIP("no windows-1252 decoder in this Qt build");
    const QString reference = icu.decode(all);
    QCOMPARE(reference.size(), 256);
    for (int b = 0; b < 256; ++b) {
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)
            continue;
        QVERIFY2(text.at(b) == reference.at(b), qPrintable(QString::number(b, 16)));
    }
}

void TstCodec::unrepresentable_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("greek") << QString::fromUtf8("Ωmega") << QByteArray("?mega");
    QTest::newRow("surrogate pair is one character") << QString::fromUtf8("a😀b") << QByteArray("a?b");
    // U+0080 has no byte: 0x80 is the euro sign.
    QTest::newRow("C1 control of the euro byte") << QString(QChar(0x80)) << QByteArray("?");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("?");
}

void TstCodec::unrepresentable()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ToWin1252(text), bytes);
}

// Lets a test column hold the enum; the macro has to stand at global scope, hence the full name.
Q_DECLARE_METATYPE(lb::TextEncoding)

// Text files: Windows-1252 as Windows programs write them, UTF-8 as Linux editors do; a multi-byte UTF-8
// sequence decides for UTF-8, anything that is no valid UTF-8 stays Windows-1252.
void TstCodec::textFileEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QString>("text");
    // Plain ASCII has the same bytes in both encodings, so nothing decides for UTF-8.
    QTest::newRow("ascii") << QByteArray("/home/otto\r\n") << TextEncoding::Win1252 << "/home/otto\r\n";
    QTest::newRow("empty") << QByteArray() << TextEncoding::Win1252 << "";
    QTest::newRow("windows-1252 umlauts") << QByteArray("/home/m\xFCller \x80") << TextEncoding::Win1252
                                          << QString::fromUtf8("/home/müller €");
    QTest::newRow("utf-8 without bom") << QByteArray("/home/m\xC3\xBCller \xE2\x82\xAC") << TextEncoding::Utf8
                                       << QString::fromUtf8("/home/müller €");
    QTest::newRow("utf-8 four bytes") << QByteArray("a\xF0\x9F\x98\x80") << TextEncoding::Utf8
                                      << QString::fromUtf8("a😀");
    QTest::newRow("bom") << QByteArray("\xEF\xBB\xBFK\xC3\xB6ln") << TextEncoding::Utf8WithBom
                         << QString::fromUtf8("Köln");
    // The mark alone decides here, without any multi-byte sequence.
    QTest::newRow("bom, ascii") << QByteArray("\xEF\xBB\xBF[A]") << TextEncoding::Utf8WithBom << "[A]";
    // UTF-8 and then a Windows-1252 byte: the file is no UTF-8 at all.
    QTest::newRow("mixed") << QByteArray("\xC3\xA4 \xE4") << TextEncoding::Win1252 << QString::fromUtf8("Ã¤ ä");
    QTest::newRow("lead byte at the end") << QByteArray("Gr\xC3") << TextEncoding::Win1252 << QString::fromUtf8("GrÃ");
    // Two bytes for U+002F, which fits in one: only the shortest form is valid UTF-8.
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << TextEncoding::Win1252 << QString::fromUtf8("À¯");
    QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF") << TextEncoding::Win1252
                                          << QString::fromUtf8("à€¯");
    // These bytes would give U+D800, half of a surrogate pair, which UTF-8 does not allow.
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << TextEncoding::Win1252
                               << QString::fromUtf8("í\u00A0€");
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << TextEncoding::Win1252
                                     << QString::fromUtf8("ô\u0090€€");
    // The literal is split because b is a hex digit and would otherwise be read into the escape.
    QTest::newRow("continuation byte alone") << QByteArray("a\x80" "b") << TextEncoding::Win1252 << QString::fromUtf8("a€b");
}

void TstCodec::textFileEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(TextEncoding, encoding);
    QFETCH(QString, text);
    QCOMPARE(DetectTextEncoding(bytes), encoding);
    // Preset to a value that the Win1252 and Utf8 rows do not expect, so they fail if DecodeText
    // leaves it untouched.
    TextEncoding found = TextEncoding::Utf8WithBom;
    QCOMPARE(DecodeText(bytes, &found), text);
    QCOMPARE(found, encoding);
    // Written back in the encoding it was read in, the bytes are the same (the mark is the file's).
    const QByteArray body = encoding == TextEncoding::Utf8WithBom ? bytes.mid(3) : bytes;
    // EncodeText writes no mark, even for Utf8WithBom: "[A]" gives three bytes, compared with the
    // input from its fourth byte on.
    QCOMPARE(EncodeText(text, encoding), body);
}

void TstCodec::textOrBinary_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("text");
    QTest::newRow("lines, tabs, form feed") << QByteArray("a\tb\r\nc\nd\re\f") << true;
    // Not valid UTF-8 either, so high bytes count as text whatever the encoding.
    QTest::newRow("high bytes") << QByteArray("\xE4\xC3\xBC\x80\xFF") << true;
    QTest::newRow("DOS end-of-file mark") << QByteArray("Text\r\n\x1A") << true;
    QTest::newRow("empty") << QByteArray() << true;
    // The length is given because the array would otherwise end before the NUL and hold only
    // "Text".
    QTest::newRow("NUL") << QByteArray("Text\0", 5) << false;
    QTest::newRow("ZIP archive (DOCX)") << QByteArray("PK\x03\x04\x14\x00", 6) << false;
    // The same byte is accepted as the last one, in the row above, but not with text after it.
    QTest::newRow("end-of-file mark inside") << QByteArray("a\x1A b") << false;
    QTest::newRow("escape") << QByteArray("\x1B[31m") << false;
}

void TstCodec::textOrBinary()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, text);
    QCOMPARE(IsTextData(bytes), text);
}

QTEST_APPLESS_MAIN(TstCodec)
#include "tst_codec.moc"
