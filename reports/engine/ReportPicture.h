#pragma once
// Pictures for reports: bitmaps (BMP, PNG, JPEG, GIF, ICO through Qt) and vector pictures (SVG, and EMF
// and WMF converted to SVG), each with its natural size in design pixels at 96 dpi. Vector pictures stay
// vectors up to the output: they are drawn at whatever resolution the page is painted, so a picture whose
// frame is far larger than the place it is shown in costs no more than a small one.
#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QTextFormat>
#include <memory>

class QPainter;
class QRectF;
class QSvgRenderer;
class QTextCursor;
class QTextDocument;

namespace lb {

class ReportPicture {
public:
    ReportPicture();
    ~ReportPicture();
    ReportPicture(const ReportPicture &) = delete;
    ReportPicture &operator=(const ReportPicture &) = delete;

    // By content, whatever the file name says. Null with `error` filled (German) when the file cannot be read
    // or decoded.
    static std::shared_ptr<const ReportPicture> load(const QString &path, QString *error = nullptr);
    static std::shared_ptr<const ReportPicture> fromData(const QByteArray &data, QString *error = nullptr);
    static std::shared_ptr<const ReportPicture> fromImage(const QImage &image);
    static std::shared_ptr<const ReportPicture> fromSvg(const QByteArray &svg, const QSizeF &size = {},
                                                        QString *error = nullptr);
    static std::shared_ptr<const ReportPicture> fromEmf(const QByteArray &emf, QString *error = nullptr);
    // `frame` (hundredths of a millimetre) sizes a metafile without placeable header, as documents embed them.
    static std::shared_ptr<const ReportPicture> fromWmf(const QByteArray &wmf, const QSizeF &frame = {},
                                                        QString *error = nullptr);

    bool isVector() const { return m_svg != nullptr; }
    QSizeF size() const { return m_size; } // design pixels
    const QImage &image() const { return m_image; }
    // Set when the picture could be read only in part (a cut-off file); empty otherwise.
    const QString &problem() const { return m_problem; }
    // Draws the picture into `target`; nothing is drawn outside it.
    void draw(QPainter &painter, const QRectF &target) const;
    // A bitmap of the picture at `scale` times its design size (vector pictures are rendered), at most
    // MaxRenderPixels large: a larger request is scaled down to that.
    QImage toImage(qreal scale = 1) const;
    static constexpr qint64 MaxRenderPixels = 16 * 1024 * 1024;

private:
    QImage m_image;
    std::unique_ptr<QSvgRenderer> m_svg;
    QSizeF m_size;
    QString m_problem;
};

// True when `data` starts like an Enhanced Metafile.
bool IsEmf(const QByteArray &data);
// Size of an EMF picture from its header frame (hundredths of a millimetre) in pixels at 96 dpi.
QSizeF EmfSize(const QByteArray &emf);
// Converts an EMF picture to SVG text; empty with `error` filled when the data is no EMF or cannot be converted.
QByteArray EmfToSvg(const QByteArray &emf, QString *error = nullptr);

// True when `data` starts like a Windows metafile (with or without placeable header).
bool IsWmf(const QByteArray &data);
// Converts a Windows metafile into an EMF with the same drawing, so both take one path to SVG. `frame`
// (hundredths of a millimetre) gives the size of a metafile without placeable header. Empty with `error`
// filled when the data is no metafile or has no size.
QByteArray WmfToEmf(const QByteArray &wmf, const QSizeF &frame = {}, QString *error = nullptr);

// The whole content of a regular file of at most 64 MB; false with a German `error` when it cannot be read.
bool ReadFileBytes(const QString &path, QByteArray *data, QString *error = nullptr);

// Vector pictures inside a text document: an object that draws through the picture whenever the
// document is painted, sized `size` in design pixels.
constexpr int PictureObjectType = QTextFormat::UserObject + 1;
void InsertPictureObject(QTextCursor &cursor, const std::shared_ptr<const ReportPicture> &picture,
                         const QSizeF &size);
// The picture of such an object's format; null for any other format.
std::shared_ptr<const ReportPicture> PictureObjectAt(const QTextDocument *doc, const QTextFormat &format);

} // namespace lb
