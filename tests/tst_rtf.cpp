// Header texts and logos of the firm designs: the RTF reader, pictures (EMF, PNG, BMP) and the
// design folders.
#include "core/data/Ptools.h"
#include "reports/engine/FirmDesign.h"
#include "reports/engine/ReportPicture.h"
#include "reports/engine/RtfReader.h"
#include "support/TestFolder.h"

#include <QGuiApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QtTest>

using namespace lb;
using namespace lbtest;

namespace {

QByteArray pngHex()
{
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
    Q_OBJECT
private slots:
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
    void plainFolderNames_data();
    void plainFolderNames();
    void loadDesign();
};

void TstRtf::wordProcessorHeader()
{
    QTextDocument doc;
    QString error;
    QVERIFY2(ReadRtf(sampleRtf(), &doc, &error), qPrintable(error));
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
    QCOMPARE(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QTextCharFormat f = fragmentWith(doc, "Müller").charFormat();
    QVERIFY(f.fontWeight() == QFont::Bold);
    QCOMPARE(f.fontPointSize(), 16.0);
    QCOMPARE(f.fontFamilies().toStringList(), QStringList{"Arial"});
    QCOMPARE(f.foreground().color(), QColor(192, 0, 0));

    b = b.next();
    QCOMPARE(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QVERIFY(fragmentWith(doc, "Straße").charFormat().fontItalic());
    QVERIFY(!fragmentWith(doc, "Großstadt").charFormat().fontItalic());
    QCOMPARE(fragmentWith(doc, "Großstadt").charFormat().fontPointSize(), 9.0);

    b = b.next();
    const QList<QTextOption::Tab> tabs = b.blockFormat().tabPositions();
    QCOMPARE(tabs.size(), 2);
    QCOMPARE(tabs.at(0).position, 2835 / 15.0);
    QCOMPARE(tabs.at(0).type, QTextOption::LeftTab);
    QCOMPARE(tabs.at(1).position, 9070 / 15.0);
    QCOMPARE(tabs.at(1).type, QTextOption::RightTab);
    QCOMPARE(fragmentWith(doc, "Preis").charFormat().fontFamilies().toStringList(), QStringList{"Times New Roman"});
    QCOMPARE(fragmentWith(doc, "Preis").charFormat().fontPointSize(), 12.0);

    b = b.next();
    QCOMPARE(b.blockFormat().leftMargin(), 567 / 15.0);
    QCOMPARE(b.blockFormat().textIndent(), -283 / 15.0);
    QCOMPARE(b.blockFormat().topMargin(), 8.0);
    QCOMPARE(b.blockFormat().bottomMargin(), 4.0);
    QVERIFY(fragmentWith(doc, "Unterstrichen").charFormat().fontUnderline());
    QVERIFY(!fragmentWith(doc, "sichtbar").charFormat().fontUnderline());
    QVERIFY(fragmentWith(doc, "durch").charFormat().fontStrikeOut());
    QCOMPARE(fragmentWith(doc, "2", true).charFormat().verticalAlignment(), QTextCharFormat::AlignSuperScript);

    QTextCharFormat link = fragmentWith(doc, "www.beispiel").charFormat();
    QVERIFY(link.fontUnderline());
    QCOMPARE(link.foreground().color(), QColor(0, 112, 192));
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
    QVERIFY(ReadRtf(rtf, &doc));
    QCOMPARE(doc.toPlainText(), QStringLiteral("Vor ") + QChar::ObjectReplacementCharacter + QStringLiteral(" nach"));
    const QTextFragment f = fragmentWith(doc, QString(QChar::ObjectReplacementCharacter));
    QVERIFY(f.charFormat().isImageFormat());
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
    f.write("Schr\xf6" "der GmbH\r\nHauptstra\xdf" "e 1 \x80");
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
    QVERIFY(qAbs(pic->size().width() - size.width()) < 0.5 && qAbs(pic->size().height() - size.height()) < 0.5);
    QCOMPARE(pic->isVector(), vector);
    // Whatever the format, the picture draws something.
    const QImage img = pic->toImage();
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
    QVERIFY(!IsEmf(emf.left(60)));
    // Frame of 4763 x 1905 hundredths of a millimetre: 180 x 72 pixels at 96 dpi.
    QVERIFY(qAbs(EmfSize(emf).width() - 180) < 0.05 && qAbs(EmfSize(emf).height() - 72) < 0.05);
    QVERIFY(EmfToSvg(emf).contains("<svg"));
    error.clear();
    QVERIFY(EmfToSvg(emf.left(60), &error).isEmpty());
    QVERIFY(!error.isEmpty());
    QVERIFY(!ReportPicture::load(QStringLiteral("/nicht/da.png"), &error));
}

void TstRtf::plainFolderNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    QTest::newRow("design") << "Kolma" << true;
    QTest::newRow("with blank and digit") << "werk raum 9" << true;
    QTest::newRow("file name") << "Kopf.rtf" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("parent") << ".." << false;
    QTest::newRow("parent inside") << "a..b" << false;
    QTest::newRow("slash") << "a/b" << false;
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
    QCOMPARE(d.logoX, 170);
    QCOMPARE(d.logoFile, QStringLiteral("logo.png"));
    QVERIFY(d.header && d.logo);
    QCOMPARE(d.footers.at(0), QStringLiteral("werkraum9\nAm Mühlbach 9\n45678 Musterhausen"));
    QVERIFY(d.message().isEmpty());

    // Letter case of folder and files does not matter; a missing std.sys gives the defaults.
    QVERIFY(QFile::remove(TxtFolder + "Kolma/std.sys"));
    QVERIFY(QFile::rename(TxtFolder + "Kolma/Fuss2.txt", TxtFolder + "Kolma/FUSS2.TXT"));
    d = LoadFirmDesign(QStringLiteral("KOLMA"), TxtFolder);
    QVERIFY2(d.problems.isEmpty(), qPrintable(d.problems.join('\n')));
    QCOMPARE(d.logoX, 200);
    QCOMPARE(d.textFile, QStringLiteral("Kopf.rtf"));
    QCOMPARE(d.logoFile, QStringLiteral("logo.emf"));
    QVERIFY(d.footers.at(1).startsWith("Telefon 0123"));

    // A missing folder is one problem, and the message names the design.
    d = LoadFirmDesign(QStringLiteral("Gibtsnicht"), TxtFolder);
    QCOMPARE(d.problems.size(), 1);
    QVERIFY(d.message().contains("Gibtsnicht"));
    QVERIFY(!d.header && !d.logo);

    // File names in std.sys stay inside the folder too.
    QFile sys(TxtFolder + "VQT/std.sys");
    QVERIFY(sys.open(QIODevice::WriteOnly));
    sys.write("[Dateinamen]\r\nText=../Kolma/Kopf.rtf\r\n");
    sys.close();
    d = LoadFirmDesign(QStringLiteral("VQT"), TxtFolder);
    QVERIFY(!d.header);
    QCOMPARE(d.problems.size(), 2); // the refused header and the default logo.emf, which VQT does not have
    QVERIFY(d.message().contains("../Kolma/Kopf.rtf"));
}

QTEST_MAIN(TstRtf)
#include "tst_rtf.moc"
