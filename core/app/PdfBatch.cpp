// The naming of the PDFs one command writes in a row (PdfBatch, Globals.h).
#include "core/app/Globals.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

namespace lb {

struct PdfBatch::State {
    QStringList written;  // full paths, in order
    QSet<QString> taken;  // the same, case-folded
    int renamed = 0;

    // `path`, or with " (2)", " (3)", ... before ".pdf" when the batch has written that name already.
    QString freeName(const QString &path) const
    {
        if (!taken.contains(path.toCaseFolded()))
            return path;
        const QString stem = path.chopped(4); // PdfFileName always ends in ".pdf"
        for (int n = 2;; ++n) {
            const QString candidate = QStringLiteral("%1 (%2).pdf").arg(stem).arg(n);
            if (!taken.contains(candidate.toCaseFolded()))
                return candidate;
        }
    }
    void note(const QString &path, bool suffixed)
    {
        written << path;
        taken.insert(path.toCaseFolded());
        if (suffixed)
            ++renamed;
    }
};

namespace {
PdfBatch::State *g_batch = nullptr; // the batch whose names PDFs take now
} // namespace

QString PdfBatch::FreeName(const QString &path)
{
    return g_batch ? g_batch->freeName(path) : path;
}

void PdfBatch::Written(const QString &path, const QString &wanted)
{
    if (g_batch)
        g_batch->note(path, path != wanted);
}

PdfBatch::PdfBatch()
    : d(std::make_unique<State>())
{
    if (!g_batch)
        g_batch = d.get();
}

PdfBatch::~PdfBatch()
{
    if (g_batch == d.get())
        g_batch = nullptr;
}

int PdfBatch::written() const
{
    return int(d->written.size());
}

int PdfBatch::renamed() const
{
    return d->renamed;
}

QString PdfBatch::summary() const
{
    if (d->written.isEmpty())
        return {};
    const QString folder = QDir::toNativeSeparators(QFileInfo(d->written.first()).absolutePath());
    QString text = d->written.size() == 1
                       ? QStringLiteral("1 PDF-Datei wurde in %1 geschrieben.").arg(folder)
                       : QStringLiteral("%1 PDF-Dateien wurden in %2 geschrieben.").arg(d->written.size()).arg(folder);
    if (d->renamed > 0)
        text += (d->renamed == 1 ? QStringLiteral("\n1 davon trägt") : QStringLiteral("\n%1 davon tragen").arg(d->renamed)) +
                QStringLiteral(" einen Zusatz wie \" (2)\" vor \".pdf\", weil eine andere Datei dieses Laufs schon so "
                               "hieß (gleicher Kunde und Titel).");
    return text;
}

} // namespace lb
