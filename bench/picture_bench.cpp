// Letterhead picture benchmark: a logo EMF whose frame is an A0 page, shown 2.1 cm wide in the header
// text of a firm design. Measures reading the header, loading the design for a run of sheets (the first
// load reads the files, the others find them loaded), and painting the header into a PDF and a preview page;
// each with the time and the growth of the process's peak memory. Exits with 1 when reading the header or
// painting it takes longer than 1 s or more than 64 MB.
//   picture_bench [sheets]
#include "../tests/files/LargeFrameEmf.h"
#include "core/data/Ptools.h"
#include "reports/engine/FirmDesign.h"
#include "reports/engine/ReportPicture.h"
#include "reports/engine/RtfReader.h"
#include "reports/engine/TextMeasure.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextStream>

using namespace lb;

namespace {

constexpr qint32 A0Width = 84100, A0Height = 118900; // hundredths of a millimetre
constexpr qint64 TimeLimitMs = 1000;
constexpr qint64 MemoryLimitKb = 64 * 1024;

QTextStream out(stdout);

// Peak resident memory in KiB, reset to the current size by startPeak().
qint64 peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

void startPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct Measure {
    QElapsedTimer timer;
    qint64 before = 0;
    Measure()
    {
        startPeak();
        before = peakKb();
        timer.start();
    }
    // Prints the line and tells whether it stayed within the limits.
    bool report(const QString &what, int repeats = 1, bool bounded = false)
    {
        const qint64 ms = timer.elapsed();
        const qint64 kb = qMax<qint64>(0, peakKb() - before);
        out << QStringLiteral("%1: %2 ms").arg(what, -44).arg(double(ms) / repeats, 8, 'f', 2)
            << QStringLiteral(", peak memory +%1 MB").arg(kb / 1024.0, 0, 'f', 1) << Qt::endl;
        return !bounded || (ms / repeats <= TimeLimitMs && kb <= MemoryLimitKb);
    }
};

void paintHeader(QTextDocument &doc, QPaintDevice *device, qreal scale)
{
    QPainter p(device);
    p.scale(scale, scale);
    QAbstractTextDocumentLayout::PaintContext ctx;
    doc.documentLayout()->draw(&p, ctx);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int sheets = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 50;

    QFile logo(QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../tests/files/sonne.emf")));
    if (!logo.open(QIODevice::ReadOnly)) {
        out << "tests/files/sonne.emf not found" << Qt::endl;
        return 2;
    }
    const QByteArray emf = LargeFrameEmf(logo.readAll(), A0Width, A0Height);
    const int goalW = 1191; // 2.1 cm in twips
    const QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard Kolma Systemtechnik GmbH\\par"
                           "{\\pict\\emfblip\\picw" + QByteArray::number(A0Width) + "\\pich" +
                           QByteArray::number(A0Height) + "\\picwgoal" + QByteArray::number(goalW) + "\\pichgoal" +
                           QByteArray::number(qint64(goalW) * A0Height / A0Width) + " " + emf.toHex() + "}\\par}";
    out << QStringLiteral("EMF frame %1 x %2 mm (%3 x %4 px), shown 21 mm wide; %5 sheets")
               .arg(A0Width / 100)
               .arg(A0Height / 100)
               .arg(qRound(EmfSize(emf).width()))
               .arg(qRound(EmfSize(emf).height()))
               .arg(sheets)
        << Qt::endl;
    bool ok = true;

    QTextDocument doc;
    {
        Measure m;
        ReadRtf(rtf, &doc);
        ok &= m.report(QStringLiteral("read the header"), 1, true);
    }

    QTemporaryDir dir;
    SetProgramFolder(dir.path());
    QDir().mkpath(TxtFolder + QStringLiteral("A0"));
    for (const char *name : {"Kopf.rtf", "logo.emf", "Fuss1.txt", "Fuss2.txt", "Fuss3.txt", "Fuss4.txt"}) {
        QFile f(TxtFolder + QStringLiteral("A0/") + QLatin1String(name));
        f.open(QIODevice::WriteOnly);
        f.write(qstrcmp(name, "Kopf.rtf") == 0 ? rtf : qstrcmp(name, "logo.emf") == 0 ? emf : QByteArray("Fuss"));
    }
    {
        Measure m;
        const FirmDesign d = LoadFirmDesign(QStringLiteral("A0"), TxtFolder);
        m.report(QStringLiteral("load the design, first sheet"));
        if (!d.header || !d.logo) {
            out << "design not loaded: " << d.message() << Qt::endl;
            return 2;
        }
    }
    {
        Measure m;
        for (int n = 0; n < sheets; ++n)
            LoadFirmDesign(QStringLiteral("A0"), TxtFolder);
        m.report(QStringLiteral("load the design, each further sheet"), sheets);
    }

    doc.documentLayout()->setPaintDevice(MeasureDevice());
    doc.setTextWidth(461);
    {
        QTemporaryDir pdfDir;
        Measure m;
        QPdfWriter pdf(pdfDir.filePath(QStringLiteral("kopf.pdf")));
        paintHeader(doc, &pdf, pdf.resolution() / 96.0);
        ok &= m.report(QStringLiteral("paint the header into a PDF"), 1, true);
    }
    {
        QImage page(QSize(qRound(794 * 1.5), qRound(1123 * 1.5)), QImage::Format_ARGB32_Premultiplied);
        page.fill(Qt::white);
        Measure m;
        paintHeader(doc, &page, 1.5);
        ok &= m.report(QStringLiteral("paint the header on a preview page at 150 %"), 1, true);
    }
    out << (ok ? "within the limits" : "LIMIT EXCEEDED")
        << QStringLiteral(" (%1 ms, %2 MB)").arg(TimeLimitMs).arg(MemoryLimitKb / 1024) << Qt::endl;
    return ok ? 0 : 1;
}
