#include "reports/engine/ReportPicture.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QRectF>
#include <QSvgRenderer>
#include <QtEndian>

#include <emf2svg.h>

namespace lb {

namespace {

constexpr quint32 EmrHeader = 1;
constexpr quint32 EmfSignature = 0x464D4520; // " EMF"
constexpr int EmfHeaderMinSize = 88;

qint32 readI32(const QByteArray &data, int offset)
{
    return qFromLittleEndian<qint32>(data.constData() + offset);
}

} // namespace

ReportPicture::ReportPicture() = default;
ReportPicture::~ReportPicture() = default;

bool IsEmf(const QByteArray &data)
{
    return data.size() >= EmfHeaderMinSize && quint32(readI32(data, 0)) == EmrHeader &&
           quint32(readI32(data, 40)) == EmfSignature;
}

QSizeF EmfSize(const QByteArray &emf)
{
    if (!IsEmf(emf))
        return {};
    // rclFrame: inclusive bounds in hundredths of a millimetre.
    const qreal w = readI32(emf, 32) - readI32(emf, 24);
    const qreal h = readI32(emf, 36) - readI32(emf, 28);
    if (w <= 0 || h <= 0)
        return {};
    return QSizeF(w / 100.0 * 96.0 / 25.4, h / 100.0 * 96.0 / 25.4);
}

QByteArray EmfToSvg(const QByteArray &emf, QString *error)
{
    if (!IsEmf(emf)) {
        if (error)
            *error = QStringLiteral("keine EMF-Datei");
        return {};
    }
    generatorOptions options{};
    char ns[] = "";
    options.nameSpace = ns;
    options.svgDelimiter = true;
    options.emfplus = true;
    const QSizeF size = EmfSize(emf);
    options.imgWidth = size.width();
    options.imgHeight = size.height();
    QByteArray copy = emf; // the converter takes a non-const buffer
    char *out = nullptr;
    size_t outLength = 0;
    const int ok = emf2svg(copy.data(), size_t(copy.size()), &out, &outLength, &options);
    QByteArray svg;
    if (out) {
        svg = QByteArray(out, qsizetype(outLength));
        free(out);
    }
    if (!ok || svg.isEmpty()) {
        if (error)
            *error = QStringLiteral("EMF-Datei kann nicht umgesetzt werden");
        return {};
    }
    return svg;
}

std::shared_ptr<const ReportPicture> ReportPicture::load(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return nullptr;
    }
    return fromData(f.readAll(), error);
}

std::shared_ptr<const ReportPicture> ReportPicture::fromData(const QByteArray &data, QString *error)
{
    if (IsEmf(data))
        return fromEmf(data, error);
    const QByteArray head = data.left(256).trimmed();
    if (head.startsWith("<svg") || (head.startsWith("<?xml") && data.left(1024).contains("<svg")))
        return fromSvg(data, {}, error);
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image = reader.read();
    if (image.isNull()) {
        if (error)
            *error = reader.errorString();
        return nullptr;
    }
    return fromImage(image);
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
        if (error)
            *error = QStringLiteral("SVG-Grafik kann nicht gelesen werden");
        return nullptr;
    }
    auto p = std::make_shared<ReportPicture>();
    p->m_size = size.isValid() && !size.isEmpty() ? size : QSizeF(renderer->defaultSize());
    p->m_svg = std::move(renderer);
    return p;
}

std::shared_ptr<const ReportPicture> ReportPicture::fromEmf(const QByteArray &emf, QString *error)
{
    const QByteArray svg = EmfToSvg(emf, error);
    if (svg.isEmpty())
        return nullptr;
    return fromSvg(svg, EmfSize(emf), error);
}

void ReportPicture::draw(QPainter &painter, const QRectF &target) const
{
    if (m_svg) {
        m_svg->render(&painter, target);
        return;
    }
    if (!m_image.isNull()) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_image);
        painter.restore();
    }
}

QImage ReportPicture::toImage(qreal scale) const
{
    if (!m_svg)
        return scale == 1 ? m_image : m_image.scaled((m_size * scale).toSize(), Qt::IgnoreAspectRatio,
                                                     Qt::SmoothTransformation);
    const QSize px = (m_size * scale).toSize().expandedTo(QSize(1, 1));
    QImage img(px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    m_svg->render(&p, QRectF(QPointF(0, 0), QSizeF(px)));
    return img;
}

} // namespace lb
