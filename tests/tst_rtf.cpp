// Header texts and logos of the firm designs: the RTF reader, pictures (EMF, WMF, PNG, BMP, JPEG) and the
// design folders, also with the files other programs write (tests/files).
#include "core/data/Ptools.h"
#include "reports/engine/FirmDesign.h"
#include "reports/engine/ReportPicture.h"
#include "reports/engine/RtfReader.h"
#include "reports/engine/TextMeasure.h"
#include "files/LargeFrameEmf.h"
#include "support/TestFolder.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QTextLayout>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QtTest>

#include <link.h>
#include <sys/stat.h>

using namespace lb;
using namespace lbtest;

namespace {

QByteArray pngHex()
{
    // The picture is 40 x 20 pixels, while sampleRtf asks for 1500 x 750 twips, which is 100 x 50
    // design pixels. Because the two differ, embeddedPicture can tell which of them the reader
    // used. The fill colour is looked up there as well.
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(QColor(0, 112, 192));
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    // Word writes the picture's hex in lines of 128 characters.
    QByteArray hex = png.toHex();
    QByteArray out;
    for (int i = 0; i < hex.size(); i += 128)
        out += hex.mid(i, 128) + "\r\n";
    return out;
}

// A letterhead as a word processor saves it: font and colour tables, style sheet, document info, a page
// header that is not part of the text, code-page and Unicode escapes, a field, a bullet list item and a
// picture with its metafile fallback.
QByteArray sampleRtf()
{
    QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1031{\\fonttbl{\\f0\\fswiss\\fprq2\\fcharset0 Arial;}"
        "{\\f1\\froman\\fprq2\\fcharset0 Times New Roman;}{\\f2\\fswiss\\fprq2\\fcharset238 Arial CE;}"
        "{\\f3\\fnil\\fcharset2 Symbol;}}\r\n"
        "{\\colortbl ;\\red192\\green0\\blue0;\\red0\\green112\\blue192;}\r\n"
        "{\\stylesheet{ Normal;}{\\s1 heading 1;}}\r\n"
        "{\\info{\\title Briefkopf}{\\author Sekretariat}{\\creatim\\yr2019\\mo5\\dy3\\hr10\\min2}}\r\n"
        "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
        "{\\header \\pard\\plain Kopfzeile darf nicht erscheinen\\par}\r\n"
        "\\pard\\qc\\b\\f0\\fs32\\cf1 M\\'fcller & S\\'f6hne Haustechnik\\b0\\cf0\\fs20\\par\r\n"
        "\\pard\\qr\\i\\fs18 Stra\\'dfe der Einheit 5\\i0\\line 01234 Gro\\'dfstadt\\par\r\n"
        "\\pard\\tx2835\\tqr\\tx9070\\f1\\fs24 Preis:\\tab 12,50 \\u8364?\\tab netto\\f0\\fs20\\par\r\n"
        "\\pard\\li567\\fi-283\\sb120\\sa60\\ul Unterstrichen\\ulnone , \\strike durch\\strike0 , {\\v versteckt}"
        "sichtbar, x\\super 2\\nosupersub , \\f2\\'e8\\f0  (Tschechisch)\\par\r\n"
        "{\\field{\\*\\fldinst{HYPERLINK \"https://www.beispiel.example\"}}{\\fldrslt{\\ul\\cf2 www.beispiel.example}}}"
        "\\par\r\n"
        "\\pard{\\pntext\\f3\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf3\\pnindent0{\\pntxtb\\'b7}}\\fi-360\\li720 "
        "Aufz\\'e4hlung \\endash  mit \\ldblquote Anf\\'fchrung\\rdblquote\\par\r\n"
        "\\pard{\\*\\shppict{\\pict{\\*\\picprop{\\sp{\\sn wzName}{\\sv Bild 1}}}\\picscalex100\\picscaley100"
        "\\picw1058\\pich529\\picwgoal1500\\pichgoal750\\pngblip\r\n";
    rtf += pngHex();
    rtf += "}}{\\nonshppict{\\pict\\picw1058\\pich529\\picwgoal1500\\pichgoal750\\wmetafile8 010009000003}}\\par\r\n"
           "\\uc2\\u20320\\'3f\\'3fX {\\uc0\\u228}\\uc1\\u246?\\par\r\n"
           "}\r\n";
    return rtf;
}

// The macro has to be a string literal, because the compiler joins it with the path behind it.
const QString FilesDir = QStringLiteral(LB_SOURCE_DIR_DEFAULT "/tests/files/");

// A file that cannot be opened gives an empty array without a message, so a misspelt name shows up
// later as a failure on empty input.
QByteArray fileData(const QString &name)
{
    QFile f(FilesDir + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &data)
{
    // QVERIFY2 returns from this helper when it fails, which is why the function is void. The test
    // is then marked as failed, but the caller goes on. On success the file is closed on leaving
    // the function, so the data is on disk before a design is loaded.
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(data);
}

// The design "Probe" with the given header and logo, its four footers and a std.sys naming the logo, loaded
// as the work-record sheet loads a design.
FirmDesign loadProbe(const QByteArray &header, const QString &logoName = QStringLiteral("logo.wmf"),
                     const QByteArray &logo = fileData(QStringLiteral("logo-vqt.wmf")))
{
    // The callers create a TestFolder first, and the design is written below the TxtFolder that is
    // in force then. mkpath also succeeds when the folder exists already.
    const QString dir = TxtFolder + QStringLiteral("Probe/");
    QDir().mkpath(dir);
    writeFile(dir + "Kopf.rtf", header);
    writeFile(dir + logoName, logo);
    // The logo has to be named here because the default is logo.emf. The header needs no entry,
    // since Kopf.rtf is the default name. loadDesign checks both defaults.
    writeFile(dir + "std.sys", "[Dateinamen]\r\nLogo=" + logoName.toLatin1() + "\r\n");
    // The footers are written as single-byte text, with \xdf for ß, so Fuss1.txt holds "Fuß 1".
    // With all four present, the tests can expect an empty problem list or exactly the problem
    // they provoke.
    for (int n = 1; n <= 4; ++n)
        writeFile(dir + QStringLiteral("Fuss%1.txt").arg(n), "Fu\xdf " + QByteArray::number(n));
    return LoadFirmDesign(QStringLiteral("Probe"), TxtFolder);
}

// A letterhead showing `emf` 2.1 cm wide, as a word processor embeds it.
QByteArray rtfWithEmf(const QByteArray &emf, qint32 frameW, qint32 frameH)
{
    const int goalW = 1191; // 2.1 cm in twips
    // The height follows from the frame's proportions: a frame of 84100 x 118900 gives 1191 *
    // 118900 / 84100 = 1683 twips, rounded down. The product is formed in 64 bits so that a large
    // frame height cannot overflow it. frameW must not be 0.
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard Kopf\\par{\\pict\\emfblip\\picw" +
           QByteArray::number(frameW) + "\\pich" + QByteArray::number(frameH) + "\\picwgoal" +
           QByteArray::number(goalW) + "\\pichgoal" + QByteArray::number(qint64(goalW) * frameH / frameW) + " " +
           emf.toHex() + "}\\par}";
}

// A picture found in a document, in one of two forms: vector is set for a metafile object,
// otherwise bitmap holds the image. The tests tell them apart by whether vector is null. The size
// is the one shown, in design pixels, not the picture's own.
struct ShownPicture {
    std::shared_ptr<const ReportPicture> vector; // or
    QImage bitmap;
    QSizeF size;
};

QList<ShownPicture> picturesIn(const QTextDocument &doc)
{
    // Goes through the fragments of each block in text order, so the result can be compared by
    // index with the expected pictures of a letterhead.
    QList<ShownPicture> pictures;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            ShownPicture p;
            // Both kinds of picture keep their shown size under the same two format properties, so
            // it can be read before the kind is known. Fragments of plain text fall through to the
            // continue and are not added.
            p.size = QSizeF(f.doubleProperty(QTextFormat::ImageWidth), f.doubleProperty(QTextFormat::ImageHeight));
            if (f.isImageFormat())
                p.bitmap = doc.resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name())).value<QImage>();
            else if (f.objectType() == PictureObjectType)
                p.vector = PictureObjectAt(&doc, f);
            else
                continue;
            pictures << p;
        }
    return pictures;
}

// Draws the picture into `target` on a larger transparent image; counts the pixels drawn inside and outside.
void drawnPixels(const ReportPicture &picture, const QRectF &target, int *inside, int *outside)
{
    // The image reaches 20 pixels past the target on the right and at the bottom. The callers
    // place the target at (10, 10), so there is room on all four sides for strokes that leave the
    // frame to be counted.
    QImage img(int(target.right()) + 20, int(target.bottom()) + 20, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        // The painter lives in a scope of its own so that it has finished with the image before
        // the pixels are read.
        QPainter p(&img);
        picture.draw(p, target);
    }
    *inside = *outside = 0;
    // A pixel is judged by its centre, against the target widened by one pixel to allow for
    // smoothed edges. With the target's left edge at 10, column 9 (centre 9.5) still counts as
    // inside and column 8 (centre 8.5) as outside.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 0)
                ++(target.adjusted(-1, -1, 1, 1).contains(QPointF(x + 0.5, y + 0.5)) ? *inside : *outside);
}

// Gives the first match in the document. A fragment has one character format throughout, so a text
// whose format changes in the middle is not found and an invalid fragment comes back. With exact,
// the fragment has to be the text and nothing more.
QTextFragment fragmentWith(const QTextDocument &doc, const QString &text, bool exact = false)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (exact ? it.fragment().text() == text : it.fragment().text().contains(text))
                return it.fragment();
    return {};
}

} // namespace

class TstRtf : public QObject {
    // Starts as true, so emfConverterLoadedOnFirstUse fails if initTestCase did not record the
    // real state.
    bool m_emfConverterAtStart = true;

    Q_OBJECT
private slots:
    // Qt Test runs initTestCase before the other slots and those in the order they are declared.
    // Several tests ahead of emfConverterLoadedOnFirstUse convert EMF pictures, so the state
    // before them has to be recorded here.
    void initTestCase();
    void wordProcessorHeader();
    void paragraphAndCharacterFormats();
    void embeddedPicture();
    void binaryData();
    void notRtf();
    void designHeadersRead_data();
    void designHeadersRead();
    void pictures_data();
    void pictures();
    void brokenPictures();
    void emfConverterLoadedOnFirstUse();
    void pictureLoadedAgainWhenItsFileChanges();
    void plainFolderNames_data();
    void plainFolderNames();
    void loadDesign();
    void realLetterheads_data();
    void realLetterheads();
    void symbolFontCharacters_data();
    void symbolFontCharacters();
    void tabStopsFromTheMargin_data();
    void tabStopsFromTheMargin();
    void leftOutParts_data();
    void leftOutParts();
    void metafileLogos_data();
    void metafileLogos();
    void pictureStaysInItsFrame();
    void largeFramePictures_data();
    void largeFramePictures();
    void designBlocksLoadedOnce();
    void pictureErrors_data();
    void pictureErrors();
    void hostileLetterheads_data();
    void hostileLetterheads();
    void designFilesThatAreNoFiles_data();
    void designFilesThatAreNoFiles();
};

namespace {
// Whether a library whose file name starts with `name` is loaded into this process.
bool libraryLoaded(const char *name)
{
    // dl_iterate_phdr takes a plain C callback, which a lambda can only be if it captures nothing.
    // The name and the result therefore travel through the data pointer in this struct.
    struct Search {
        const char *name;
        bool found = false;
    } search{name};
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto *s = static_cast<Search *>(data);
            const QByteArray path(info->dlpi_name);
            // Compares the file name without its folder. For a path without a slash lastIndexOf
            // gives -1, so mid starts at 0 and takes the whole name. Matching the start lets a
            // version suffix follow.
            if (path.mid(path.lastIndexOf('/') + 1).startsWith(s->name))
                s->found = true;
            // Zero asks for the next library; another value would end the walk.
            return 0;
        },
        &search);
    return search.found;
}
} // namespace

void TstRtf::initTestCase()
{
    m_emfConverterAtStart = libraryLoaded("libemf2svg");
}

void TstRtf::wordProcessorHeader()
{
    QTextDocument doc;
    QString error;
    QVERIFY2(ReadRtf(sampleRtf(), &doc, &error), qPrintable(error));
    // toPlainText turns paragraph ends and line breaks inside a paragraph both into \n, so this
    // list has one entry more than the document has blocks.
    const QStringList lines = doc.toPlainText().split('\n');
    const QStringList expected{
        QStringLiteral("Müller & Söhne Haustechnik"),
        QStringLiteral("Straße der Einheit 5"), // \line: a line break inside the paragraph
        QStringLiteral("01234 Großstadt"),
        QStringLiteral("Preis:\t12,50 €\tnetto"),
        QStringLiteral("Unterstrichen, durch, sichtbar, x2, č (Tschechisch)"),
        QStringLiteral("www.beispiel.example"),
        QStringLiteral("•\tAufzählung – mit “Anführung”"),
        QString(QChar::ObjectReplacementCharacter),
        QStringLiteral("你X äö"),
    };
    QCOMPARE(lines, expected);
    // Nine lines in eight paragraphs, since street and town are joined by \line. The last \par
    // ends the eighth paragraph and must not leave an empty ninth one.
    QCOMPARE(doc.blockCount(), 8);
    // Nothing of the skipped destinations leaks into the text.
    for (const char *hidden : {"Kopfzeile", "Briefkopf", "Sekretariat", "heading", "Riched20", "Normal",
                               "HYPERLINK", "versteckt", "wzName", "010009"})
        QVERIFY2(!doc.toPlainText().contains(QLatin1String(hidden)), hidden);
}

void TstRtf::paragraphAndCharacterFormats()
{
    QTextDocument doc;
    QVERIFY(ReadRtf(sampleRtf(), &doc));
    QTextBlock b = doc.begin();
    // The mask takes off the vertical part of the alignment, so only left, right, centre or
    // justify is compared.
    QCOMPARE(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QTextCharFormat f = fragmentWith(doc, "Müller").charFormat();
    QVERIFY(f.fontWeight() == QFont::Bold);
    // \fs counts half points, so \fs32 is 16 pt and \fs18 further down is 9 pt.
    QCOMPARE(f.fontPointSize(), 16.0);
    QCOMPARE(f.fontFamilies().toStringList(), QStringList{"Arial"});
    // The colour table opens with a lone semicolon, which is entry 0, the automatic colour. \cf1
    // is therefore the first colour written out, the red, and \cf2 the blue of the link.
    QCOMPARE(f.foreground().color(), QColor(192, 0, 0));

    b = b.next();
    QCOMPARE(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QVERIFY(fragmentWith(doc, "Straße").charFormat().fontItalic());
    // \i0 stands before \line, so the town is upright again, while \fs18 has not been taken back
    // and still gives it 9 pt.
    QVERIFY(!fragmentWith(doc, "Großstadt").charFormat().fontItalic());
    QCOMPARE(fragmentWith(doc, "Großstadt").charFormat().fontPointSize(), 9.0);

    b = b.next();
    const QList<QTextOption::Tab> tabs = b.blockFormat().tabPositions();
    QCOMPARE(tabs.size(), 2);
    // Lengths in RTF are twips, 1440 to the inch. At 96 pixels to the inch, 15 twips make one
    // design pixel, so 2835 becomes 189.
    QCOMPARE(tabs.at(0).position, 2835 / 15.0);
    QCOMPARE(tabs.at(0).type, QTextOption::LeftTab);
    QCOMPARE(tabs.at(1).position, 9070 / 15.0);
    // \tqr applies to the next \tx and to no other. The stop before it has to stay a left tab.
    QCOMPARE(tabs.at(1).type, QTextOption::RightTab);
    QCOMPARE(fragmentWith(doc, "Preis").charFormat().fontFamilies().toStringList(), QStringList{"Times New Roman"});
    QCOMPARE(fragmentWith(doc, "Preis").charFormat().fontPointSize(), 12.0);

    b = b.next();
    QCOMPARE(b.blockFormat().leftMargin(), 567 / 15.0);
    // A negative \fi is a hanging indent: the first line starts 283 twips to the left of the
    // paragraph's margin of 567.
    QCOMPARE(b.blockFormat().textIndent(), -283 / 15.0);
    QCOMPARE(b.blockFormat().topMargin(), 8.0);
    QCOMPARE(b.blockFormat().bottomMargin(), 4.0);
    QVERIFY(fragmentWith(doc, "Unterstrichen").charFormat().fontUnderline());
    QVERIFY(!fragmentWith(doc, "sichtbar").charFormat().fontUnderline());
    QVERIFY(fragmentWith(doc, "durch").charFormat().fontStrikeOut());
    // Needs the exact match, because the 2 in "01234" comes earlier in the document and would be
    // found first.
    QCOMPARE(fragmentWith(doc, "2", true).charFormat().verticalAlignment(), QTextCharFormat::AlignSuperScript);

    QTextCharFormat link = fragmentWith(doc, "www.beispiel").charFormat();
    QVERIFY(link.fontUnderline());
    QCOMPARE(link.foreground().color(), QColor(0, 112, 192));
    // QTextDocument comes with a margin of its own. Unless the reader sets it to 0, the text would
    // be shifted against tab stops and indents, which count from the edge.
    QCOMPARE(doc.documentMargin(), 0.0);
}

void TstRtf::embeddedPicture()
{
    QTextDocument doc;
    QVERIFY(ReadRtf(sampleRtf(), &doc));
    QTextImageFormat image;
    int images = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                image = it.fragment().charFormat().toImageFormat();
                ++images;
            }
    QCOMPARE(images, 1); // the metafile fallback is not shown a second time
    // Shown at the size the document asks for (1500 x 750 twips), not the picture's pixel size.
    QCOMPARE(image.width(), 100.0);
    QCOMPARE(image.height(), 50.0);
    // The image format holds just a name; the pixels are kept as a resource of the document under
    // that name. They must still be the original 40 x 20, as scaling to the shown size is left to
    // the drawing.
    const QImage pic = doc.resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>();
    QCOMPARE(pic.size(), QSize(40, 20));
    QCOMPARE(pic.pixelColor(5, 5), QColor(0, 112, 192));
}

void TstRtf::binaryData()
{
    QImage img(6, 3, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    // Raw bytes after \binN, also inside a skipped destination, where they may hold braces.
    const QByteArray rtf = "{\\rtf1\\ansi{\\*\\objdata\\bin4 }}{{}Vor {\\pict\\pngblip\\picwgoal300\\pichgoal150\\bin" +
                           QByteArray::number(png.size()) + " " + png + "} nach}";
    QTextDocument doc;
    // After \bin4 and its blank exactly four bytes are skipped, here }}{{. Taken as braces, they
    // would close the document before "Vor". The PNG is skipped over by its length in the same
    // way, whatever bytes it contains.
    QVERIFY(ReadRtf(rtf, &doc));
    QCOMPARE(doc.toPlainText(), QStringLiteral("Vor ") + QChar::ObjectReplacementCharacter + QStringLiteral(" nach"));
    const QTextFragment f = fragmentWith(doc, QString(QChar::ObjectReplacementCharacter));
    QVERIFY(f.charFormat().isImageFormat());
    // \picwgoal300 is 300 / 15 = 20 design pixels, although the PNG is just 6 pixels wide.
    QCOMPARE(f.charFormat().toImageFormat().width(), 20.0);
}

void TstRtf::notRtf()
{
    QTextDocument doc;
    QString error;
    QVERIFY(!ReadRtf("Nur Text, kein RTF", &doc, &error));
    QVERIFY(!error.isEmpty());
    // A header file that is plain text (as some designs have) shows as text, read as Windows-1252.
    TestFolder folder(false);
    const QString path = folder.file("kopf.txt");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The literals are split because the d and e that follow are hex digits and would otherwise be
    // taken into the escape. Byte 0x80 tells Windows-1252, where it is the euro sign, from
    // Latin-1, where it is a control character.
    f.write("Schr\xf6" "der GmbH\r\nHauptstra\xdf" "e 1 \x80");
    // Closing writes out the buffer; LoadRichTextFile opens the file by its path and would
    // otherwise find it empty.
    f.close();
    QVERIFY(LoadRichTextFile(path, &doc));
    QCOMPARE(doc.toPlainText(), QStringLiteral("Schröder GmbH\nHauptstraße 1 €"));
    QVERIFY(!LoadRichTextFile(folder.file("fehlt.rtf"), &doc, &error));
    QVERIFY(!error.isEmpty());
}

void TstRtf::designHeadersRead_data()
{
    QTest::addColumn<QString>("design");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("contains");
    QTest::newRow("Kolma") << "Kolma" << "Kolma Systemtechnik GmbH" << "Lindenweg 12 • 34567 Beispielstadt";
    QTest::newRow("werkraum9") << "werkraum9" << "werkraum9 – Büro für Netzwerke und Software"
                               << "Stundensatz ab 68,00 € netto";
    QTest::newRow("VQT") << "VQT" << "VQT Service GmbH" << "Industriestraße 3 – 56789 Neustadt";
}

void TstRtf::designHeadersRead()
{
    QFETCH(QString, design);
    QFETCH(QString, first);
    QFETCH(QString, contains);
    TestFolder folder(false);
    QTextDocument doc;
    QVERIFY(LoadRichTextFile(TxtFolder + design + "/Kopf.rtf", &doc));
    // The first line has to match as a whole, so stray characters from skipped groups in front of
    // the text would show up here.
    QCOMPARE(doc.toPlainText().split('\n').first(), first);
    QVERIFY2(doc.toPlainText().contains(contains), qPrintable(doc.toPlainText()));
}

void TstRtf::pictures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<bool>("vector");
    QTest::newRow("EMF") << "Kolma/logo.emf" << QSizeF(180, 72) << true;
    QTest::newRow("PNG") << "werkraum9/logo.png" << QSizeF(160, 64) << false;
    QTest::newRow("BMP") << "VQT/logo.bmp" << QSizeF(172, 64) << false;
    QTest::newRow("report logo") << "berichtlogo.bmp" << QSizeF(200, 50) << false;
}

void TstRtf::pictures()
{
    QFETCH(QString, file);
    QFETCH(QSizeF, size);
    QFETCH(bool, vector);
    TestFolder folder(false);
    QString error;
    const auto pic = ReportPicture::load(TxtFolder + file, &error);
    QVERIFY2(pic, qPrintable(error));
    // Half a pixel is allowed because a metafile's size comes from its frame and is seldom whole:
    // 4763 hundredths of a millimetre are 4763 * 96 / 2540 = 180.02 pixels.
    QVERIFY(qAbs(pic->size().width() - size.width()) < 0.5 && qAbs(pic->size().height() - size.height()) < 0.5);
    QCOMPARE(pic->isVector(), vector);
    // Whatever the format, the picture draws something.
    const QImage img = pic->toImage();
    // Every second pixel in both directions is tested, until one is neither transparent nor white.
    // A picture that decodes to an empty or white area has the right size but fails here.
    bool drawn = false;
    for (int y = 0; y < img.height() && !drawn; y += 2)
        for (int x = 0; x < img.width() && !drawn; x += 2)
            drawn = qAlpha(img.pixel(x, y)) > 0 && (img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
    QVERIFY(drawn);
}

void TstRtf::brokenPictures()
{
    QString error;
    QVERIFY(!ReportPicture::fromData("kein Bild", &error));
    QVERIFY(!error.isEmpty());
    // A truncated EMF header is no EMF; an EMF whose records are garbage does not convert.
    QFile f(QStringLiteral(LB_SOURCE_DIR_DEFAULT "/txt/Kolma/logo.emf"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray emf = f.readAll();
    QVERIFY(IsEmf(emf));
    // The first 60 bytes still contain the EMF signature but not the whole header, so IsEmf has to
    // look at the length too.
    QVERIFY(!IsEmf(emf.left(60)));
    // Frame of 4763 x 1905 hundredths of a millimetre: 180 x 72 pixels at 96 dpi.
    QVERIFY(qAbs(EmfSize(emf).width() - 180) < 0.05 && qAbs(EmfSize(emf).height() - 72) < 0.05);
    QVERIFY(EmfToSvg(emf).contains("<svg"));
    // The message from "kein Bild" is still in the string. Without clearing it, the check below
    // would pass even if EmfToSvg reported nothing.
    error.clear();
    QVERIFY(EmfToSvg(emf.left(60), &error).isEmpty());
    QVERIFY(!error.isEmpty());
    QVERIFY(!ReportPicture::load(QStringLiteral("/nicht/da.png"), &error));
}

// The EMF converter is not loaded with the program but when the first EMF logo is converted.
void TstRtf::emfConverterLoadedOnFirstUse()
{
    // Uses the state saved by initTestCase. By now other tests may have loaded the converter, so
    // asking libraryLoaded here would say nothing about the program start.
    QVERIFY(!m_emfConverterAtStart);
    QFile f(QStringLiteral(LB_SOURCE_DIR_DEFAULT "/txt/Kolma/logo.emf"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QString error;
    QVERIFY2(EmfToSvg(f.readAll(), &error).contains("<svg"), qPrintable(error));
    QVERIFY(libraryLoaded("libemf2svg"));
}

// A picture is decoded once while its file stays as it was; a file replaced (another size or time) or
// gone is read anew.
void TstRtf::pictureLoadedAgainWhenItsFileChanges()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    // Saving stamps the file with the current time, so the wanted time is set afterwards. That way
    // size and time can be changed separately. setFileTime works on an open file only.
    auto write = [&](int width, const QDateTime &when) {
        QImage image(width, 10, QImage::Format_RGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(path, "PNG"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
    };
    const QDateTime at = QDateTime::currentDateTime().addSecs(-60);
    write(20, at);
    const auto first = ReportPicture::load(path);
    QVERIFY(first);
    // Compares the pointers: the second call has to hand out the same decoded object, not an equal
    // copy.
    QCOMPARE(ReportPicture::load(path).get(), first.get());
    write(30, at); // another size, same time
    const auto second = ReportPicture::load(path);
    // first is still held at this point, so its memory cannot be reused. A different address
    // therefore proves that a new object was made; the same goes for second and third below.
    QVERIFY(second && second.get() != first.get());
    QCOMPARE(second->image().width(), 30);
    write(30, at.addSecs(5)); // same size, another time
    const auto third = ReportPicture::load(path);
    QVERIFY(third && third.get() != second.get());
    QVERIFY(QFile::remove(path));
    QString error;
    // The picture was loaded from this path a moment ago, but a decoded copy must not stand in for
    // a file that is gone.
    QVERIFY(!ReportPicture::load(path, &error));
    QVERIFY(!error.isEmpty());
}

void TstRtf::plainFolderNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    QTest::newRow("design") << "Kolma" << true;
    QTest::newRow("with blank and digit") << "werk raum 9" << true;
    // Single dots are allowed, since the same check has to accept file names with an extension.
    QTest::newRow("file name") << "Kopf.rtf" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("parent") << ".." << false;
    // Two dots in a row are refused wherever they stand, not just as the whole name.
    QTest::newRow("parent inside") << "a..b" << false;
    QTest::newRow("slash") << "a/b" << false;
    // The backslash is refused although it is an ordinary character in file names on Linux.
    QTest::newRow("backslash") << "a\\b" << false;
    QTest::newRow("absolute") << "/etc" << false;
}

void TstRtf::plainFolderNames()
{
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QCOMPARE(IsPlainFolderName(name), plain);
}

void TstRtf::loadDesign()
{
    TestFolder folder(false);
    FirmDesign d = LoadFirmDesign(QStringLiteral("werkraum9"), TxtFolder);
    QVERIFY2(d.problems.isEmpty(), qPrintable(d.problems.join('\n')));
    // std.sys of this design sets 170. The default is 200, as the Kolma case below shows once its
    // std.sys is removed, so this value proves that the file was read.
    QCOMPARE(d.logoX, 170);
    QCOMPARE(d.logoFile, QStringLiteral("logo.png"));
    QVERIFY(d.header && d.logo);
    QCOMPARE(d.footers.at(0), QStringLiteral("werkraum9\nAm Mühlbach 9\n45678 Musterhausen"));
    QVERIFY(d.message().isEmpty());

    // Letter case of folder and files does not matter; a missing std.sys gives the defaults.
    QVERIFY(QFile::remove(TxtFolder + "Kolma/std.sys"));
    // On a file system that tells upper from lower case, the fixed name Fuss2.txt no longer exists
    // now. The footer can be found only by a comparison that ignores case.
    QVERIFY(QFile::rename(TxtFolder + "Kolma/Fuss2.txt", TxtFolder + "Kolma/FUSS2.TXT"));
    d = LoadFirmDesign(QStringLiteral("KOLMA"), TxtFolder);
    QVERIFY2(d.problems.isEmpty(), qPrintable(d.problems.join('\n')));
    QCOMPARE(d.logoX, 200);
    QCOMPARE(d.textFile, QStringLiteral("Kopf.rtf"));
    QCOMPARE(d.logoFile, QStringLiteral("logo.emf"));
    QVERIFY(d.footers.at(1).startsWith("Telefon 0123"));

    // A missing folder is one problem, and the message names the design.
    d = LoadFirmDesign(QStringLiteral("Gibtsnicht"), TxtFolder);
    // The missing folder is reported once, not again for the header, the logo and each footer that
    // would be in it.
    QCOMPARE(d.problems.size(), 1);
    QVERIFY(d.message().contains("Gibtsnicht"));
    QVERIFY(!d.header && !d.logo);

    // File names in std.sys stay inside the folder too.
    QFile sys(TxtFolder + "VQT/std.sys");
    // Opening with WriteOnly empties the file, so the entry for the logo is gone as well and the
    // default name takes its place.
    QVERIFY(sys.open(QIODevice::WriteOnly));
    sys.write("[Dateinamen]\r\nText=../Kolma/Kopf.rtf\r\n");
    sys.close();
    d = LoadFirmDesign(QStringLiteral("VQT"), TxtFolder);
    QVERIFY(!d.header);
    QCOMPARE(d.problems.size(), 2); // the refused header and the default logo.emf, which VQT does not have
    QVERIFY(d.message().contains("../Kolma/Kopf.rtf"));
}

void TstRtf::realLetterheads_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<QSizeF>>("pictures"); // as shown, design pixels
    QTest::addColumn<QStringList>("problems");
    const QString obj(QChar::ObjectReplacementCharacter);
    // The floating logo and the text frame stand in paragraphs of their own where they are anchored.
    QTest::newRow("LibreOffice Writer")
        << "kopf-writer.rtf"
        << QStringList{obj, "Kolma Systemtechnik GmbH", "Lindenweg 12 · 34567 Beispielstadt", " •\tNetzwerke und Server",
                       " •\tWartung vor Ort", "Geschäftsführerin: Anna Berger", "Telefon 0123 45678"}
        << QList<QSizeF>{{1189 / 15.0, 1189 / 15.0}} << QStringList();
    QTest::newRow("pandoc") << "kopf-pandoc.rtf"
                            << QStringList{"werkraum9 – Büro für Netzwerke und Software",
                                           "Am Mühlbach 9 · 45678 Musterhausen", "•\tBeratung und Einrichtung",
                                           "•\tStundensatz ab 68,00 € netto", obj}
                            << QList<QSizeF>{{1190 / 15.0, 1190 / 15.0}} << QStringList();
    // Ends with CR LF NUL after the closing brace.
    QTest::newRow("WordPad") << "kopf-wordpad.rtf"
                             << QStringList{"VQT Service GmbH", "Industriestraße 3 – 56789 Neustadt",
                                            "•\tKundendienst rund um die Uhr", "•\tErsatzteile ab Lager", obj}
                             << QList<QSizeF>{{120, 48}} << QStringList();
    // The drawn line is the one thing left out; the text box's \shprslt does not repeat its text.
    QTest::newRow("Word") << "kopf-word.rtf"
                          << QStringList{obj, "Kolma Systemtechnik GmbH", "Lindenweg 12 · 34567 Beispielstadt",
                                         "•\tNetzwerke und Server", "•\tWartung vor Ort", "✓\tZertifiziert nach ISO 9001",
                                         "Geschäftsführer: Bernd Özdemir", "Telefon 0123 45678", obj}
                          << QList<QSizeF>{{1190 / 15.0, 1134 / 15.0}, {570 / 15.0, 562 / 15.0}}
                          << QStringList{"Kopf.rtf: 1 Zeichnungsobjekt ausgelassen"};
}

void TstRtf::realLetterheads()
{
    QFETCH(QString, file);
    QFETCH(QStringList, lines);
    QFETCH(QList<QSizeF>, pictures);
    QFETCH(QStringList, problems);
    TestFolder folder(false);
    const FirmDesign d = loadProbe(fileData(file));
    QVERIFY(d.header);
    // A part that cannot be shown is a note, not a failure: the header is there, and the list says
    // what was left out.
    QCOMPARE(d.problems, problems);
    const QTextDocument &doc = *d.header;
    QCOMPARE(doc.toPlainText().split('\n'), lines);

    // Bullets from symbol fonts are Unicode in the paragraph's font: no character is left in Symbol or
    // Wingdings, and a bullet has the font of its paragraph's text.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QStringList families;
        QString bulletFamily;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            // value(0) gives an empty string for a fragment that names no font, where at(0) would
            // stop the program.
            const QString family = it.fragment().charFormat().fontFamilies().toStringList().value(0);
            QVERIFY2(family != "Symbol" && !family.startsWith("Wingdings"), qPrintable(it.fragment().text()));
            if (it.fragment().text().contains(QRegularExpression("[•✓]")))
                bulletFamily = family;
            families << family;
        }
        // The bullet stands at the start of its paragraph, so the last fragment belongs to the
        // text whose font the bullet has to take over.
        if (!bulletFamily.isEmpty())
            QCOMPARE(bulletFamily, families.last());
    }

    // Every picture is there at the size the document gives, and draws inside that size only.
    const QList<ShownPicture> shown = picturesIn(doc);
    // The number is compared first because the loop uses one index for both lists; QCOMPARE leaves
    // the test when it differs.
    QCOMPARE(shown.size(), pictures.size());
    for (int n = 0; n < shown.size(); ++n) {
        QVERIFY2(qAbs(shown[n].size.width() - pictures[n].width()) < 0.1 &&
                     qAbs(shown[n].size.height() - pictures[n].height()) < 0.1,
                 qPrintable(QStringLiteral("%1 x %2").arg(shown[n].size.width()).arg(shown[n].size.height())));
        // A bitmap is checked just for being there. The drawing test below is for vector pictures,
        // whose records can reach past their frame.
        if (!shown[n].vector) {
            QVERIFY(!shown[n].bitmap.isNull());
            continue;
        }
        int inside = 0, outside = 0;
        drawnPixels(*shown[n].vector, QRectF(QPointF(10, 10), shown[n].size), &inside, &outside);
        // A quarter of the area must be covered, which rules out a picture that is present but
        // draws next to nothing, and leaves room for transparent parts.
        QVERIFY(inside > shown[n].size.width() * shown[n].size.height() / 4);
        QCOMPARE(outside, 0);
    }
}

void TstRtf::symbolFontCharacters_data()
{
    QTest::addColumn<QByteArray>("symbol");
    QTest::addColumn<QString>("text");
    QTest::newRow("Symbol bullet") << QByteArray("{\\f1\\'b7}") << "•";
    QTest::newRow("Symbol bullet as Word's Unicode") << QByteArray("{\\f1\\u-3913 ?}") << "•";
    // Symbol has Greek letters in the places of Latin ones: a is alpha, and 57, the W, is capital
    // omega. Plain letters have to be translated just like escapes.
    QTest::newRow("Symbol Greek") << QByteArray("{\\f1 a\\'57}") << "αΩ";
    QTest::newRow("Symbol signs") << QByteArray("{\\f1\\'ae\\'b0\\'b1\\'a5\\'e5}") << "→°±∞∑";
    QTest::newRow("Wingdings bullets") << QByteArray("{\\f2\\'a7\\'d8l\\'fc}") << "▪➢●✓";
}

void TstRtf::symbolFontCharacters()
{
    QFETCH(QByteArray, symbol);
    QFETCH(QString, text);
    // Three fonts keep the outcomes apart: Arial is the document's default, Symbol or Wingdings is
    // named for the bullet, and Verdana belongs to the text. If the bullet fell back to the
    // default font, the check below would notice.
    const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fnil\\fcharset2 Symbol;}"
                           "{\\f2\\fnil\\fcharset2 Wingdings;}{\\f3\\fswiss\\fcharset0 Verdana;}}\\pard" +
                           symbol + "\\tab{\\f3 Text}\\par}";
    QTextDocument doc;
    QVERIFY(ReadRtf(rtf, &doc));
    QCOMPARE(doc.toPlainText(), text + "\tText");
    // Drawn in the paragraph's font, which follows the bullet.
    QCOMPARE(fragmentWith(doc, text).charFormat().fontFamilies().toStringList(), QStringList{"Verdana"});
}

void TstRtf::tabStopsFromTheMargin_data()
{
    QTest::addColumn<QByteArray>("paragraph");
    QTest::addColumn<qreal>("x"); // of the text after the tab
    // The left indent of 720 twips is 48 pixels and the first line starts at 24. The indent itself
    // acts as a tab stop, so the text after the tab lines up with the lines below it.
    QTest::newRow("hanging indent is the first stop") << QByteArray("\\fi-360\\li720") << 48.0;
    // The stop at 1440 twips is 96 pixels. The indent at 48 comes first and has to win.
    QTest::newRow("stop behind the hanging indent") << QByteArray("\\fi-360\\li720\\tx1440") << 48.0;
    // Stops count from the margin, not from the indent: 1440 / 15 = 96. Added to the indent it
    // would wrongly be 48 + 96 = 144.
    QTest::newRow("stop with left indent") << QByteArray("\\li720\\tx1440") << 96.0;
    QTest::newRow("stop without indent") << QByteArray("\\tx1440") << 96.0;
}

void TstRtf::tabStopsFromTheMargin()
{
    QFETCH(QByteArray, paragraph);
    QFETCH(qreal, x);
    QTextDocument doc;
    QVERIFY(ReadRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard" + paragraph + " A\\tab B\\par}", &doc));
    // The device decides the resolution in which fonts are measured, so it is set before the
    // width, which lays the text out.
    doc.documentLayout()->setPaintDevice(MeasureDevice());
    doc.setTextWidth(461);
    const QTextLayout *layout = doc.begin().layout();
    // The blanks after the control words belong to them, so the text is A, tab, B and cursor
    // position 2 lies just before B. The layout's own position is added because cursorToX counts
    // from there.
    QCOMPARE(layout->position().x() + layout->lineAt(0).cursorToX(2), x);
}

void TstRtf::leftOutParts_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("omitted");
    const QByteArray jpeg = fileData("logo.jpg");
    // Half a JPEG still shows its upper part, so the picture stays in the text and the note calls
    // it incomplete. The rows for the Mac picture and the damaged EMF leave no character behind.
    QTest::newRow("half a JPEG") << "{\\pict\\jpegblip " + jpeg.left(jpeg.size() / 2).toHex() + "}"
                                 << QString(QChar::ObjectReplacementCharacter) << "1 Bild unvollständig";
    QTest::newRow("Mac picture") << QByteArray("{\\pict\\macpict 0011}") << ""
                                 << "1 Bild ausgelassen (Bildformat wird nicht unterstützt)";
    QTest::newRow("damaged EMF") << QByteArray("{\\pict\\emfblip 0100000058}") << ""
                                 << "1 Bild ausgelassen (keine EMF-Datei)";
    QTest::newRow("object without result")
        << QByteArray("{\\object\\objemb{\\*\\objclass Excel.Sheet.8}{\\*\\objdata 0105}}") << ""
        << "1 eingebettetes Objekt ausgelassen";
    // An embedded object brings along what the other program displayed as its result. If that is
    // present it is shown as text and nothing counts as left out.
    QTest::newRow("object with result") << QByteArray("{\\object{\\*\\objdata 0105}{\\result Tabelle}}") << "Tabelle"
                                        << "";
    // The shape with \shptxt gives its text, without an empty line for its \par, while the note
    // counts three drawings. Shapes nested in a group have to be handled like those standing
    // alone.
    QTest::newRow("two drawings and a text box")
        << QByteArray("{\\shp{\\*\\shpinst{\\sp{\\sn shapeType}{\\sv 1}}}}{\\shpgrp{\\*\\shpinst{\\shp{\\*\\shpinst"
                      "{\\sp{\\sn shapeType}{\\sv 20}}}}{\\shp{\\*\\shpinst{\\shptxt Rahmen\\par}}}}}"
                      "{\\*\\do\\dobxpage\\dpline}")
        << "Rahmen" << "3 Zeichnungsobjekte ausgelassen";
}

void TstRtf::leftOutParts()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    QFETCH(QString, omitted);
    QTextDocument doc;
    // Starts with a value that no row expects. The reader must therefore write the note even when
    // nothing was left out, and cannot leave an old one standing.
    QString note = QStringLiteral("unset");
    QVERIFY(ReadRtf("{\\rtf1\\ansi " + body + "}", &doc, nullptr, &note));
    QCOMPARE(doc.toPlainText(), text);
    QCOMPARE(note, omitted);
}

void TstRtf::metafileLogos_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSizeF>("size");
    // Size in logical units divided by the units per inch, times 96 pixels: 1499 / 1200 * 96 is
    // about 119.9, and 599 gives about 47.9. The second file counts 2540 units to the inch, that
    // is hundredths of a millimetre.
    QTest::newRow("Inkscape") << "logo-vqt.wmf" << QSizeF(1499 * 96 / 1200.0, 599 * 96 / 1200.0);
    QTest::newRow("LibreOffice, with text") << "logo-vqt-lo.wmf" << QSizeF(3019 * 96 / 2540.0, 1114 * 96 / 2540.0);
}

void TstRtf::metafileLogos()
{
    QFETCH(QString, file);
    QFETCH(QSizeF, size);
    TestFolder folder(false);
    // This header is read without any note, as realLetterheads shows, so an entry in problems can
    // come from the logo.
    const FirmDesign d = loadProbe(fileData("kopf-pandoc.rtf"), QStringLiteral("logo.wmf"), fileData(file));
    QVERIFY2(d.problems.isEmpty(), qPrintable(d.problems.join('\n')));
    QVERIFY(d.logo && d.logo->isVector());
    QVERIFY2(qAbs(d.logo->size().width() - size.width()) < 0.5 && qAbs(d.logo->size().height() - size.height()) < 0.5,
             qPrintable(QStringLiteral("%1 x %2").arg(d.logo->size().width()).arg(d.logo->size().height())));
    // The blue box, the yellow disc and the white lettering are drawn where the SVG has them.
    const QImage img = d.logo->toImage(2);
    // Takes coordinates of the 120 x 48 drawing and scales them to the image. The same points can
    // then be used for both files, although their sizes differ.
    const auto at = [&](qreal x, qreal y) {
        return img.pixelColor(int(x / 120 * img.width()), int(y / 48 * img.height()));
    };
    QVERIFY(at(100, 10).blue() > 150 && at(100, 10).red() < 60);    // box
    QVERIFY(at(24, 24).red() > 200 && at(24, 24).blue() < 120);     // disc
    // Lettering cannot be pinned to single pixels, as fonts may differ. Of the 55 places looked at
    // along the middle line, more than 5 have to be nearly white.
    int white = 0;
    for (int x = 50; x < 105; ++x)
        white += at(x, 24).lightness() > 230;
    QVERIFY2(white > 5, "lettering");

    // A metafile without placeable header and without window has no size of its own.
    QString error;
    QVERIFY(!ReportPicture::fromData(QByteArray::fromHex("0100090000030500000000000000030000000000"), &error));
    QCOMPARE(error, QStringLiteral("WMF-Datei ohne Größe"));
}

void TstRtf::pictureStaysInItsFrame()
{
    // LibreOffice draws a radial gradient as rings, the outer ones reaching past the frame; the frame is a clip.
    TestFolder folder(false);
    const FirmDesign d = loadProbe(fileData("kopf-pandoc.rtf"), QStringLiteral("logo.emf"), fileData("sonne.emf"));
    QVERIFY2(d.problems.isEmpty(), qPrintable(d.problems.join('\n')));
    QVERIFY(d.logo && d.logo->isVector());
    const QByteArray svg = EmfToSvg(fileData("sonne.emf"));
    // If the converter's output kept within the frame by itself, the test would pass without any
    // clipping. This line makes sure that the sample still needs it.
    QVERIFY(svg.contains("-1.1")); // the converter's output does reach beyond the frame
    // Drawn at its own size and three times as large, so a clip that did not follow the target
    // rectangle would show as pixels outside.
    for (const qreal scale : {1.0, 3.0}) {
        int inside = 0, outside = 0;
        drawnPixels(*d.logo, QRectF(QPointF(10, 10), d.logo->size() * scale), &inside, &outside);
        // The area grows with the square of the scale, ninefold at 3, and half of it has to be
        // covered.
        QVERIFY(inside > d.logo->size().width() * d.logo->size().height() * scale * scale / 2);
        QCOMPARE(outside, 0);
    }
}

void TstRtf::largeFramePictures_data()
{
    QTest::addColumn<qint32>("width");
    QTest::addColumn<qint32>("height");
    // Frames are given in hundredths of a millimetre: 84100 x 118900 is 841 x 1189 mm, and 1000000
    // is 10 m.
    QTest::newRow("A0") << 84100 << 118900;
    QTest::newRow("10 m") << 1000000 << 1000000;
}

void TstRtf::largeFramePictures()
{
    QFETCH(qint32, width);
    QFETCH(qint32, height);
    TestFolder folder(false);
    const QByteArray emf = LargeFrameEmf(fileData("sonne.emf"), width, height);
    const FirmDesign d = loadProbe(rtfWithEmf(emf, width, height));
    QVERIFY2(d.problems.isEmpty(), qPrintable(d.problems.join('\n')));
    const QList<ShownPicture> shown = picturesIn(*d.header);
    QCOMPARE(shown.size(), 1);
    // Kept as a vector picture, shown 2.1 cm wide, drawn at the size it is shown.
    QVERIFY(shown[0].vector);
    // 2.1 cm were written as 1191 twips, which is 79.4 design pixels. The size shown follows the
    // document, however large the frame in the metafile is.
    QVERIFY(qAbs(shown[0].size.width() - 1191 / 15.0) < 0.01);
    int inside = 0, outside = 0;
    drawnPixels(*shown[0].vector, QRectF(QPointF(10, 10), shown[0].size), &inside, &outside);
    // Reckons with the square over the width. Neither frame is wider than it is high, so this is
    // at most the picture's area, and a quarter of it has to be covered.
    QVERIFY(inside > shown[0].size.width() * shown[0].size.width() / 4);
    QCOMPARE(outside, 0);
    // A bitmap of such a picture stays within the pixel cap.
    const QImage img = shown[0].vector->toImage(2);
    // One factor is widened before multiplying, so the product cannot overflow and slip under the
    // limit.
    QVERIFY(qint64(img.width()) * img.height() <= ReportPicture::MaxRenderPixels);
    QVERIFY(!img.isNull());
}

void TstRtf::designBlocksLoadedOnce()
{
    TestFolder folder(false);
    const FirmDesign first = loadProbe(fileData("kopf-word.rtf"));
    const FirmDesign second = LoadFirmDesign(QStringLiteral("Probe"), TxtFolder);
    // The next sheet gets the same header and logo, and the same note about what the header leaves out.
    QVERIFY(first.header && first.logo);
    // The same pointer, not just equal text: the document is shared between the two designs.
    QCOMPARE(second.header.get(), first.header.get());
    QCOMPARE(second.logo.get(), first.logo.get());
    // The header is not parsed a second time, so the note about its left-out drawing has to be
    // kept together with it.
    QCOMPARE(second.problems, first.problems);

    // A changed file is read again.
    writeFile(TxtFolder + "Probe/Kopf.rtf", fileData("kopf-pandoc.rtf"));
    const FirmDesign changed = LoadFirmDesign(QStringLiteral("Probe"), TxtFolder);
    QVERIFY(changed.header.get() != first.header.get());
    QVERIFY(changed.header->toPlainText().startsWith("werkraum9"));
    QVERIFY(changed.problems.isEmpty());
    // Header and logo are renewed independently. Replacing Kopf.rtf must not cause the logo to be
    // decoded again.
    QCOMPARE(changed.logo.get(), first.logo.get());
}

void TstRtf::pictureErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("problem"); // empty: read whole
    QTest::addColumn<bool>("shown");
    const QByteArray jpeg = fileData("logo.jpg"), bmp = fileData("logo.bmp"), png = fileData("sonne-klein.png");
    const QString cut = QStringLiteral("Bilddatei ist unvollständig, nur ein Teil des Bildes wird gezeigt");
    // The whole files come first and must give no message, so the messages for the halves below
    // are due to the cut alone.
    QTest::newRow("JPEG") << "logo.jpg" << jpeg << "" << true;
    QTest::newRow("BMP") << "logo.bmp" << bmp << "" << true;
    QTest::newRow("half a JPEG") << "logo.jpg" << jpeg.left(jpeg.size() / 2) << cut << true;
    QTest::newRow("half a BMP") << "logo.bmp" << bmp.left(bmp.size() / 2) << cut << true;
    // Unlike JPEG and BMP, half a PNG is not shown in part, so it has a message of its own and no
    // logo.
    QTest::newRow("half a PNG") << "logo.png" << png.left(png.size() / 2)
                                << "Bilddaten sind beschädigt oder unvollständig" << false;
    QTest::newRow("no picture") << "logo.gif" << QByteArray("kein Bild, nur Text") << "Bildformat wird nicht unterstützt"
                                << false;
    QTest::newRow("empty") << "logo.bmp" << QByteArray() << "Bilddatei ist leer" << false;

    // A PNG of 20000 x 20000 pixels: its header alone says how large it is.
    const auto chunk = [](const QByteArray &type, const QByteArray &body) {
        // Type and body are joined first because the checksum covers both, while the length
        // written in front counts the body alone.
        QByteArray c = type + body;
        // The CRC-32 that PNG prescribes, bit by bit: it starts with all ones and is inverted when
        // written out. 0u - (crc & 1) is all ones if the lowest bit is set and 0 otherwise, so the
        // polynomial is applied only in the first case. With a wrong checksum the file could be
        // refused as damaged before its size is looked at.
        quint32 crc = 0xFFFFFFFF;
        for (const char ch : c) {
            crc ^= uchar(ch);
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
        }
        char be[4];
        QByteArray out;
        qToBigEndian(quint32(body.size()), be);
        out.append(be, 4).append(c);
        qToBigEndian(~crc, be);
        return out.append(be, 4);
    };
    // 4e20 is 20000, given for width and height. The lengths 8 and 13 are spelt out because the
    // data contains zero bytes, at which a plain C string would end. The file stays tiny, so the
    // refusal must come from the size in the header.
    const QByteArray huge = QByteArray("\x89PNG\r\n\x1a\n", 8) +
                            chunk("IHDR", QByteArray("\x00\x00\x4e\x20\x00\x00\x4e\x20\x08\x00\x00\x00\x00", 13)) +
                            chunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + chunk("IEND", {});
    QTest::newRow("too large") << "logo.png" << huge << "Das Bild ist zu groß (20000 × 20000 Bildpunkte)" << false;
}

void TstRtf::pictureErrors()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, data);
    QFETCH(QString, problem);
    QFETCH(bool, shown);
    TestFolder folder(false);
    const FirmDesign d = loadProbe(fileData("kopf-pandoc.rtf"), name, data);
    // A logo can be present and still have a message, as with the cut JPEG and BMP, so both are
    // checked separately.
    QCOMPARE(bool(d.logo), shown);
    // One German line for the logo, also when it is shown in part.
    QCOMPARE(d.problems, problem.isEmpty() ? QStringList() : QStringList{name + ": " + problem});
}

// Letterheads as they come from outside, read as the work-record sheet reads its design: a mark before the
// RTF is skipped, font sizes stay between 1 and 1638 pt, a file that is no text is refused with its name.
void TstRtf::hostileLetterheads_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("lines"); // empty: no header
    QTest::addColumn<QString>("word");      // and its size in points
    QTest::addColumn<qreal>("points");
    QTest::addColumn<QStringList>("problems");
    QTest::newRow("byte-order mark") << "bom-kopf.rtf" << QStringList{"Müller Haustechnik GmbH", "Hauptstraße 5"}
                                     << "Müller" << 14.0 << QStringList();
    // \fs0 and a negative size are both raised to 1 pt. The text stays in the document, so it can
    // still be found by its word.
    QTest::newRow("fs0") << "fs0.rtf" << QStringList{"Normal Nullgroesse Ende"} << "Nullgroesse" << 1.0 << QStringList();
    QTest::newRow("fs-20") << "fs-minus20.rtf" << QStringList{"Normal Negativgroesse Ende"} << "Negativgroesse" << 1.0
                           << QStringList();
    // 99999 half points would be 49999.5 pt; the size is held at the upper limit of 1638.
    QTest::newRow("fs99999") << "fs99999.rtf" << QStringList{"Normal Riesengroesse Ende"} << "Riesengroesse" << 1638.0
                             << QStringList();
    QTest::newRow("plain text in UTF-8") << "fuss-utf8.txt"
                                         << QStringList{"Müller & Söhne GmbH", "Straße der Einheit 5", "01234 Großstadt", ""}
                                         << "Müller" << 12.0 << QStringList();
    QTest::newRow("renamed DOCX") << "kopf-docx-umbenannt.rtf" << QStringList() << "" << 0.0
                                  << QStringList{"Kopf.rtf: weder RTF noch Text, sondern Binärdaten (etwa ein umbenanntes "
                                                 "Word-Dokument im DOCX-Format); bitte im Textprogramm als RTF speichern"};
}

void TstRtf::hostileLetterheads()
{
    QFETCH(QString, file);
    QFETCH(QStringList, lines);
    QFETCH(QString, word);
    QFETCH(qreal, points);
    QFETCH(QStringList, problems);
    TestFolder folder(false);
    const FirmDesign d = loadProbe(fileData(QStringLiteral("hostile-rtf/") + file));
    QCOMPARE(d.problems, problems);
    QCOMPARE(bool(d.header), !lines.isEmpty());
    // For a refused file the message and the missing header are all there is to check; the lines
    // below need the document.
    if (!d.header)
        return;
    QCOMPARE(d.header->toPlainText().split('\n'), lines);
    const QTextFragment f = fragmentWith(*d.header, word);
    QVERIFY(f.isValid());
    const QTextCharFormat format = f.charFormat();
    // Text from a plain file may carry no size in its format, and fontPointSize would then return
    // 0. In that case the document's default font decides, which is what is drawn.
    QCOMPARE(format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize()
                                                             : d.header->defaultFont().pointSizeF(),
             points);
}

// A pipe or a link to a device under a design file's name is refused at once, with the file's name.
void TstRtf::designFilesThatAreNoFiles_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fifo"); // else a link to /dev/zero
    QTest::newRow("letterhead as pipe") << "Kopf.rtf" << true;
    QTest::newRow("letterhead as link to /dev/zero") << "Kopf.rtf" << false;
    QTest::newRow("footer as pipe") << "Fuss1.txt" << true;
    QTest::newRow("logo as link to /dev/zero") << "logo.wmf" << false;
}

void TstRtf::designFilesThatAreNoFiles()
{
    QFETCH(QString, name);
    QFETCH(bool, fifo);
    TestFolder folder(false);
    // The result is not needed: the call writes a complete design and loads it once. The exchange
    // below then happens to a file that was already read successfully.
    loadProbe(fileData(QStringLiteral("kopf-wordpad.rtf")));
    const QString path = TxtFolder + QStringLiteral("Probe/") + name;
    // The old file has to go first, since neither mkfifo nor link replaces an existing name.
    QVERIFY(QFile::remove(path));
    if (fifo)
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
    QElapsedTimer clock;
    clock.start();
    // Opening a pipe for reading waits for a writer, and there is none here; /dev/zero can be read
    // without end. The kind of file must therefore be checked before its content is touched, also
    // when the name is a link.
    const FirmDesign d = LoadFirmDesign(QStringLiteral("Probe"), TxtFolder);
    QVERIFY(clock.elapsed() < 5000);
    // One problem shows that the other files of the design are still read as usual.
    QCOMPARE(d.problems.size(), 1);
    QVERIFY2(d.problems.first().startsWith(name + QStringLiteral(": ")) &&
                 d.problems.first().contains(QStringLiteral("keine gewöhnliche Datei")),
             qPrintable(d.problems.first()));
}

// Creates the application object before the tests run; fonts and text layout need it. The
// generated moc file is included below because the test class is declared in this source and not
// in a header.
QTEST_MAIN(TstRtf)
#include "tst_rtf.moc"
