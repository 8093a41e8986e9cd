#pragma once
// Pictures for reports: bitmaps (BMP, PNG, JPEG through Qt) and vector pictures (SVG, and EMF
// converted to SVG), each with its natural size in design pixels at 96 dpi.
#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <memory>

class QPainter;
class QRectF;
class QSvgRenderer;

namespace lb {

class ReportPicture {
public:
    ReportPicture();
    ~ReportPicture();
    ReportPicture(const ReportPicture &) = delete;
    ReportPicture &operator=(const ReportPicture &) = delete;

    // By content, whatever the file name says. Null with `error` filled when the file cannot be read or decoded.
    static std::shared_ptr<const ReportPicture> load(const QString &path, QString *error = nullptr);
    static std::shared_ptr<const ReportPicture> fromData(const QByteArray &data, QString *error = nullptr);
    static std::shared_ptr<const ReportPicture> fromImage(const QImage &image);
    static std::shared_ptr<const ReportPicture> fromSvg(const QByteArray &svg, const QSizeF &size = {},
                                                        QString *error = nullptr);
    static std::shared_ptr<const ReportPicture> fromEmf(const QByteArray &emf, QString *error = nullptr);

    bool isVector() const { return m_svg != nullptr; }
    QSizeF size() const { return m_size; } // design pixels
    const QImage &image() const { return m_image; }
    void draw(QPainter &painter, const QRectF &target) const;
    // A bitmap of the picture at `scale` times its design size (vector pictures are rendered).
    QImage toImage(qreal scale = 1) const;

private:
    QImage m_image;
    std::unique_ptr<QSvgRenderer> m_svg;
    QSizeF m_size;
};

// True when `data` starts like an Enhanced Metafile.
bool IsEmf(const QByteArray &data);
// Size of an EMF picture from its header frame (hundredths of a millimetre) in pixels at 96 dpi.
QSizeF EmfSize(const QByteArray &emf);
// Converts an EMF picture to SVG text; empty with `error` filled when the data is no EMF or cannot be converted.
QByteArray EmfToSvg(const QByteArray &emf, QString *error = nullptr);

} // namespace lb
