#pragma once
// Golden text of produced PDFs: `pdftotext -layout` compared with tests/golden/<name>.txt. A mismatch
// fails with a unified diff (golden, then produced); LB_UPDATE_GOLDEN=1 rewrites the golden files
// instead, so a deliberate layout change is one run and a reviewed diff.
#include "tst_reportengine/PdfProbe.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace lbtest {

inline QString goldenFolder()
{
    return qEnvironmentVariable("LB_SOURCE_DIR", QStringLiteral(LB_SOURCE_DIR_DEFAULT)) + QStringLiteral("/tests/golden/");
}

// The text of a PDF as kept in a golden file: pages marked "=== Seite n ===", blanks at line ends
// dropped, empty lines at a page's end dropped.
inline QString goldenText(const QString &pdf)
{
    QStringList pages = pdfText(pdf).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    QString out;
    for (int p = 0; p < pages.size(); ++p) {
        QStringList lines = pages.at(p).split(QLatin1Char('\n'));
        for (QString &l : lines)
            l.remove(QRegularExpression(QStringLiteral("\\s+$")));
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        out += QStringLiteral("=== Seite %1 ===\n").arg(p + 1) + lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    return out;
}

// Empty when `actual` equals the golden file `name` in `folder` (or the file was rewritten); else the
// failure text.
inline QString goldenMismatch(const QString &name, const QString &actual, const QString &folder = goldenFolder())
{
    const QString path = folder + name + QStringLiteral(".txt");
    if (qEnvironmentVariableIntValue("LB_UPDATE_GOLDEN") == 1) {
        QDir().mkpath(folder);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QStringLiteral("cannot write %1").arg(path);
        f.write(actual.toUtf8());
        qInfo("golden file written: %s", qPrintable(path));
        return {};
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("no golden file %1 (LB_UPDATE_GOLDEN=1 writes it); produced:\n%2").arg(path, actual);
    if (QString::fromUtf8(f.readAll()) == actual)
        return {};
    QTemporaryDir dir;
    QFile produced(dir.filePath(name + QStringLiteral(".txt")));
    if (!produced.open(QIODevice::WriteOnly))
        return QStringLiteral("%1 differs (no room for the diff)").arg(path);
    produced.write(actual.toUtf8());
    produced.close();
    QProcess diff;
    diff.start(QStringLiteral("diff"), {QStringLiteral("-u"), QStringLiteral("--label"), QStringLiteral("golden/") + name,
                                        QStringLiteral("--label"), QStringLiteral("produced/") + name, path,
                                        produced.fileName()});
    diff.waitForFinished(30000);
    return QStringLiteral("%1 differs from the produced text (LB_UPDATE_GOLDEN=1 rewrites it):\n%2")
        .arg(path, QString::fromUtf8(diff.readAllStandardOutput()));
}

} // namespace lbtest

// Compares the text of the PDF `pdf` with the golden file `name`.
#define LBTEST_COMPARE_GOLDEN(pdf, name)                                                                              \
    do {                                                                                                              \
        const QString mismatch_ = lbtest::goldenMismatch((name), lbtest::goldenText(pdf));                           \
        QVERIFY2(mismatch_.isEmpty(), qPrintable(mismatch_));                                                         \
    } while (false)
