/*
 * Reads files under a size limit, splits text into lines and reports NUL characters.
 * ReadLimitedFile opens the file first and does its checks on the open descriptor, so what was
 * checked is also what is read. One template splits both bytes and UTF-16 text, so ForEachLine and
 * SplitLines agree on what a line is.
 */
#include "core/data/FileInput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lb {

namespace {

// Messages name the absolute path, so a relative one can still be found.
QString shownPath(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Owns a descriptor and closes it on every way out of the reading function; a negative one, from a
// failed open, is left alone.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor twice.
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// A `size` not above the limit, such as -1, means the size is unknown, and the message then says
// only "größer als" the limit.
QString tooLarge(const QString &path, qint64 size, qint64 limit)
{
    const QString is = size > limit ? QStringLiteral("%1 Bytes groß").arg(QLocale(QLocale::German).toString(size))
                                    : QStringLiteral("größer als %1").arg(SizeText(limit));
    return QStringLiteral("Die Datei %1 ist %2; Dateien dieser Art werden nur bis %3 gelesen.").arg(shownPath(path), is, SizeText(limit));
}

// Calls `each` with the pieces of `text` between line ends (CR LF, LF, CR) until it returns false.
template <typename View, typename Char, typename Each>
bool eachLine(View text, Char cr, Char lf, Each &&each)
{
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != cr && text[i] != lf)
            continue;
        if (!each(text.sliced(from, i - from)))
            return false;
        // Steps over the LF of a CR LF pair; otherwise "a\r\nb" would give an empty line between
        // "a" and "b".
        if (text[i] == cr && i + 1 < text.size() && text[i + 1] == lf)
            ++i;
        from = i + 1;
    }
    return each(text.sliced(from));
}

const QString NulMessage = QStringLiteral("Der Wert enthält ein Nullzeichen (Byte 0); solche Werte werden nicht gespeichert.");

} // namespace

FileRead ReadLimitedFile(const QString &path, qint64 limit, QByteArray *data, QString *error)
{
    // Cleared first, so `data` is empty unless the result is Read. `error` is set only with
    // Refused; both pointers must be valid.
    data->clear();
    if (path.isEmpty())
        return FileRead::Missing;
    const auto cannot = [&](int err) {
        *error = QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2").arg(shownPath(path), QString::fromLocal8Bit(std::strerror(err)));
        return FileRead::Refused;
    };
    // Non-blocking, so a pipe without a writer cannot hold the open; a regular file ignores the flag.
    const Fd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    // Only a path that does not exist counts as Missing; a file without read permission, for
    // example, is Refused.
    if (fd.get() < 0)
        return errno == ENOENT || errno == ENOTDIR ? FileRead::Missing : cannot(errno);
    struct stat st;
    if (::fstat(fd.get(), &st) != 0)
        return cannot(errno);
    if (!S_ISREG(st.st_mode)) {
        *error = S_ISDIR(st.st_mode) ? QStringLiteral("%1 ist ein Ordner, keine Datei.").arg(shownPath(path))
                                     : QStringLiteral("%1 ist keine gewöhnliche Datei (sondern ein Gerät oder eine Pipe) "
                                                      "und wird nicht gelesen.")
                                           .arg(shownPath(path));
        return FileRead::Refused;
    }
    // Turns a large file away before a buffer is allocated for it.
    if (st.st_size > limit) {
        *error = tooLarge(path, st.st_size, limit);
        return FileRead::Refused;
    }
    // One byte beyond the limit tells a file that grew since fstat from one that fits.
    const qint64 cap = limit + 1;
    // One byte more than the file's size: a 100-byte file gets 101, so the read that finds the end
    // needs no larger buffer. It also keeps the size above zero, without which doubling could not
    // grow it.
    QByteArray out(qMin<qint64>(cap, qint64(st.st_size) + 1), Qt::Uninitialized);
    qint64 got = 0;
    while (got < cap) {
        if (got == out.size())
            out.resize(qMin<qint64>(cap, out.size() * 2));
        // A read may deliver less than asked for, so only 0 marks the end.
        const ssize_t n = ::read(fd.get(), out.data() + got, size_t(out.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return cannot(errno);
        }
        if (n == 0)
            break;
        got += n;
    }
    if (got > limit) {
        *error = tooLarge(path, -1, limit);
        return FileRead::Refused;
    }
    out.resize(got);
    *data = std::move(out);
    return FileRead::Read;
}

QString SizeText(qint64 bytes)
{
    const QLocale german(QLocale::German);
    // Takes the largest unit that divides evenly, so nothing is rounded: 1572864 is "1.536 KB",
    // not 1,5 MB.
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MB").arg(german.toString(bytes / (1024 * 1024)));
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KB").arg(german.toString(bytes / 1024));
    return QStringLiteral("%1 Bytes").arg(german.toString(bytes));
}

bool ForEachLine(QByteArrayView text, const std::function<bool(QByteArrayView line)> &each)
{
    return eachLine(text, '\r', '\n', each);
}

QStringList SplitLines(const QString &text)
{
    QStringList lines;
    // Returning true each time keeps the split going to the last line.
    eachLine(QStringView(text), QChar(u'\r'), QChar(u'\n'), [&](QStringView line) {
        lines << line.toString();
        return true;
    });
    return lines;
}

QString NulRefusal(QStringView value)
{
    return value.contains(QChar(u'\0')) ? NulMessage : QString();
}

QString NulRefusal(QByteArrayView value)
{
    return value.contains('\0') ? NulMessage : QString();
}

} // namespace lb
