#pragma once
// A logo drawn on a large page: the EMF header's frame (hundredths of a millimetre) set to the page, so
// the drawing fills it. Made at test time from a real EMF rather than kept as a file.
#include <QByteArray>
#include <QtEndian>

inline QByteArray LargeFrameEmf(QByteArray emf, qint32 widthHimetric, qint32 heightHimetric)
{
    if (emf.size() < 40)
        return emf;
    char *frame = emf.data() + 24; // rclFrame: left, top, right, bottom
    qToLittleEndian<qint32>(0, frame);
    qToLittleEndian<qint32>(0, frame + 4);
    qToLittleEndian<qint32>(widthHimetric, frame + 8);
    qToLittleEndian<qint32>(heightHimetric, frame + 12);
    return emf;
}
