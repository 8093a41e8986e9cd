/*
 * Turns a semicolon-separated text file of time entries into rows of the table Std.
 * ImportTimeEntryFile drives the run: it reads the bytes, has ParseTimeEntries check the whole
 * file, and only then hands the entries to StoreTimeEntries, which numbers and inserts them inside
 * one write transaction. Bad content is refused with a message naming line and field; a DbError
 * from storing becomes a message too. An entry's number is the first number plus its position in
 * the list, so the list must keep its order from parsing to the log.
 */
#include "records/TimeEntryImport.h"

#include "core/data/Codec.h"
#include "core/data/Db.h"
#include "core/data/DbError.h"
#include "core/data/DisplayFormat.h"
#include "core/data/EntryParser.h"
#include "core/data/FileInput.h"
#include "core/data/Progress.h"
#include "core/data/Ptools.h"
#include "records/WorkRecordNumbering.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace lb {

// Cuts the line at each separator and returns the number of fields, at most ImportFieldCount; text
// behind the separator of the last possible field is ignored. With "a;b" the first pass finds the
// separator at 1 and takes "a", the second finds none and takes the rest, "b", so the result is 2.
// "a;" also gives 2, the second field being empty.
int SplitImportLine(const QByteArray &line, char separator, ImportFields &fields)
{
    // ParseTimeEntries reuses one array for its lines, so a short line must not keep fields of the
    // line before.
    for (QByteArray &f : fields)
        f.clear();
    if (line.isEmpty())
        return 0;
    int count = 0;
    qsizetype from = 0;
    while (count < ImportFieldCount) {
        const qsizetype at = line.indexOf(separator, from);
        fields[size_t(count++)] = line.mid(from, at < 0 ? -1 : at - from);
        if (at < 0)
            break;
        from = at + 1;
    }
    return count;
}

namespace {

// Keeps the characters of `keep` and the digits.
QString cleaned(const QByteArray &field, const char *keep)
{
    QString out;
    for (char c : field)
        if ((c >= '0' && c <= '9') || std::strchr(keep, c))
            out += QLatin1Char(c);
    return out;
}

// A field's text in a message: quoted, and cut short, so that a long field cannot flood the message.
QString quoted(const QString &text)
{
    const QString t = text.trimmed();
    return QLatin1Char('\'') + (t.size() > 40 ? t.left(40) + QStringLiteral("…") : t) + QLatin1Char('\'');
}
QString quoted(const QByteArray &field)
{
    return quoted(FromWin1252(field));
}

// "1,5", "1.5", "1,5h", "2 h": hours with a decimal comma or point, from 0 to MaxEntryHours; no sign,
// no exponent. The reason when not.
QString readHours(const QByteArray &field, double *hours)
{
    QString t = FromWin1252(field);
    // Only the first comma becomes a point, and the text is cut at the first "h": "1,5h" turns
    // into "1.5h" and then "1.5". A second comma stays in the text and fails the pattern below.
    // The output is written only on success.
    const qsizetype comma = t.indexOf(QLatin1Char(','));
    if (comma >= 0)
        t[comma] = QLatin1Char('.');
    const qsizetype h = t.indexOf(QLatin1Char('h'));
    if (h >= 0)
        t = t.left(h);
    t = t.trimmed();
    static const QRegularExpression decimal(QStringLiteral("^([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    if (!decimal.match(t).hasMatch())
        return QStringLiteral("%1 ist keine Dauer in Stunden (z. B. 1,5).").arg(quoted(field));
    bool ok = false; // false only for digits beyond a double
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || v > MaxEntryHours)
        return QStringLiteral("%1 Stunden sind mehr, als ein Eintrag haben kann (höchstens %2 Stunden).")
            .arg(quoted(field))
            .arg(MaxEntryHours);
    *hours = v;
    return {};
}

// The cleaned start: hours ':' minutes with one or two digits each ("8:5" is 08:05), seconds allowed.
// The reason names the field as it stands in the file.
QString readTime(const QString &text, const QByteArray &field, QTime *time)
{
    static const QRegularExpression hm(QStringLiteral("^([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?$"));
    const QRegularExpressionMatch m = hm.match(text);
    if (!m.hasMatch())
        return QStringLiteral("%1 ist keine Uhrzeit (hh:mm).").arg(quoted(field));
    // The pattern allows at most two digits a part, so toInt cannot fail; the ranges are left to
    // QTime, for which 24:00 and 12:60 are invalid.
    const QTime t(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
    if (!t.isValid())
        return QStringLiteral("%1 ist keine gültige Uhrzeit – die Stunden gehen von 0 bis 23, die Minuten von 0 bis 59.")
            .arg(quoted(field));
    *time = t;
    return {};
}

QString refusal(int line, const char *field, const QString &reason)
{
    return QStringLiteral("Zeile %1, Feld \"%2\": %3").arg(line).arg(QLatin1String(field), reason);
}

// Whole seconds of `hours`: 2.05 h is 7380 s, although 2.05 * 3600 is a hair below it in doubles.
qint64 secondsOf(double hours)
{
    return std::llround(hours * 3600.0);
}

// In the order of the fields in a line, because ParseTimeEntries uses one index for both.
const char *const FieldNames[] = {"Datum", "Beginn", "Dauer", "Ansprechpartner", "Inhalt"};

// Lines of at most LogLines, each cut at LogLineChars; the rest counted.
class BoundedLog {
public:
    void add(const QString &line)
    {
        if (m_lines.size() >= LogLines)
            ++m_dropped;
        else
            m_lines << (line.size() > LogLineChars ? line.left(LogLineChars) + QStringLiteral(" …") : line);
    }
    // A line of the file (Windows-1252), decoded only when shown.
    void add(QByteArrayView line)
    {
        // One byte is one character in Windows-1252, so the line can be cut before it is decoded.
        // The one character beyond the limit lets the QString overload see that the line was too
        // long and mark the cut.
        if (m_lines.size() >= LogLines)
            ++m_dropped;
        else
            add(FromWin1252(line.first(qMin<qsizetype>(line.size(), LogLineChars + 1)).toByteArray()));
    }
    QString text() const
    {
        QString out = m_lines.join(QLatin1Char('\n'));
        if (m_dropped > 0)
            out += QStringLiteral("\n… und %1 weitere Zeilen, die hier nicht gezeigt werden.").arg(m_dropped);
        return out;
    }

private:
    QStringList m_lines;
    qsizetype m_dropped = 0;
};

} // namespace

// The first refused field sets the error and returns false from the callback. Entries read before
// it are then still in the list, so a caller must discard them, as ImportTimeEntryFile does.
bool ParseTimeEntries(const QByteArray &file, QList<TimeEntry> *entries, QString *error,
                      const std::function<void(const TimeEntry &)> &progress)
{
    entries->clear();
    if (file.startsWith("\xFF\xFE") || file.startsWith("\xFE\xFF")) {
        *error = QStringLiteral("Die Datei ist als Unicode (UTF-16) gespeichert. Bitte speichern Sie sie als Text "
                                "(ANSI oder UTF-8) und importieren Sie sie dann.");
        return false;
    }
    // Taken once, so that all dates of the file are read against the same day, even when the run
    // passes midnight.
    const QDate today = EntryToday();
    // A UTF-8 byte order mark is skipped, or it would stand in the raw line and the date text of
    // the first entry.
    const QByteArrayView text = file.startsWith("\xEF\xBB\xBF") ? QByteArrayView(file).sliced(3) : QByteArrayView(file);
    ImportFields f;
    int lineNo = 0;
    return ForEachLine(text, [&](QByteArrayView view) {
        // Blank lines are counted before they are skipped, so that a message gives the line's
        // place in the file.
        ++lineNo;
        if (view.trimmed().isEmpty())
            return true;
        const QByteArray line = view.toByteArray();
        SplitImportLine(line, ';', f);
        // This check comes before cleaned(), where strchr also matches the NUL that ends its set
        // of characters and would keep such a byte.
        for (int i = 0; i < 5; ++i)
            if (const QString why = NulRefusal(f[size_t(i)]); !why.isEmpty()) {
                *error = refusal(lineNo, FieldNames[i], why);
                return false;
            }

        TimeEntry e;
        e.line = lineNo;
        e.raw = line;
        e.dateText = FromWin1252(f[0]);
        QString reason;
        // Letters and blanks drop out, so "Di 03.02.2009" is read as "03.02.2009". The refusal
        // quotes the field itself, not this shortened text.
        const QString date = cleaned(f[0], ".");
        QDate d;
        // "03.02.2009" is the longest date; a longer text is none, and is not quoted whole.
        if (!date.contains(QLatin1Char('.')) || date.size() > 10) {
            *error = refusal(lineNo, "Datum", QStringLiteral("%1 ist kein Datum (TT.MM.JJJJ).").arg(quoted(f[0])));
            return false;
        }
        if (!ParseDateEntry(date, &d, &reason, today)) {
            *error = refusal(lineNo, "Datum", reason);
            return false;
        }
        e.timeText = cleaned(f[1], ":");
        QTime t;
        if (const QString why = readTime(e.timeText, f[1], &t); !why.isEmpty()) {
            *error = refusal(lineNo, "Beginn", why);
            return false;
        }
        if (const QString why = readHours(f[2], &e.hours); !why.isEmpty()) {
            *error = refusal(lineNo, "Dauer", why);
            return false;
        }
        e.start = WallClock(d, t);
        // The end carries its own date: 08:30 with 1.5 hours adds 5400 s and ends at 10:00, while
        // 23:00 with 2 hours ends at 01:00 on the next day.
        e.end = e.start.addSecs(secondsOf(e.hours));
        e.contact = FromWin1252(f[3]);
        e.description = FromWin1252(RepairUtf8Umlauts(f[4]));
        // Must run before the entry is moved into the list, which leaves `e` without its texts.
        if (progress)
            progress(e);
        entries->append(std::move(e));
        return true;
    });
}

// The duration is split from whole seconds: 1.75 hours are 6300 s, so hour 1 and, from the
// remaining 2700 s, minute 45. Using secondsOf, as the end time does, keeps 2.05 hours at 3
// minutes instead of 2.
QString TimeEntryLogLine(const TimeEntry &entry)
{
    const qint64 seconds = secondsOf(entry.hours);
    return QStringLiteral("dauer: %1, zeit: %2; Stunde: %3, Minute: %4")
        .arg(FloatToText(entry.hours), entry.timeText)
        .arg(seconds / 3600)
        .arg(seconds % 3600 / 60);
}

// Returns the number of the first entry, the others following without a gap, or 0 for an empty
// list. `goOn` is asked before each entry; when it says no, the entries before that one are still
// stored and the function returns normally. Failures are thrown as DbError.
qint64 StoreTimeEntries(QSqlDatabase db, const QList<TimeEntry> &entries, const TimeEntryTarget &target,
                        const std::function<bool(qsizetype at)> &goOn, qsizetype *stored)
{
    if (stored)
        *stored = 0;
    if (entries.isEmpty())
        return 0;
    const Db::TableInfo info = Db::tableInfo(db, QStringLiteral("Std"));
    // Checked for all entries before the transaction starts, so that a contact that is too long is
    // refused with its line in the file. A width of 0 or less means no check.
    if (const Db::Column *contact = info.column(QStringLiteral("Ansprechpartner")); contact && contact->width > 0)
        for (const TimeEntry &e : entries)
            if (e.contact.size() > contact->width)
                throw DbError(refusal(e.line, "Ansprechpartner",
                                      QStringLiteral("%1 ist länger als %2 Zeichen.").arg(quoted(e.contact)).arg(contact->width)));

    static const QStringList columns = {
        QStringLiteral("Nr"),       QStringLiteral("adrkdnr"),   QStringLiteral("ProjektID"),       QStringLiteral("Mitarbeiter"),
        QStringLiteral("Typ"),      QStringLiteral("Datum"),     QStringLiteral("DatumEnde"),       QStringLiteral("DauerReal"),
        QStringLiteral("DauerAbrechnung"), QStringLiteral("Abrechnen"), QStringLiteral("Ansprechpartner"), QStringLiteral("Inhalt"),
    };
    // Several rows a statement: one round trip for a block instead of one a record. Small blocks: Qt's
    // SQLite driver looks up each value's parameter by walking all of them.
    const int Block = Db::dialect(db) == Dialect::SQLite ? 8 : 16;
    const QString row = QLatin1Char('(') + QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
    const QString head = QStringLiteral("INSERT INTO Std (%1) VALUES ").arg(columns.join(QLatin1Char(',')));

    qint64 first = 0;
    Db::inWriteTransaction(db, QStringLiteral("Std"), [&] {
        const EmployeeNumberRange range = ReadEmployeeNumberRange(db, target.employeeId);
        // Drawn inside the transaction that also inserts the rows, since the whole block of
        // numbers from here on is taken without asking again.
        first = Db::drawNumber(db, QStringLiteral("Std"), QStringLiteral("Nr"), range.from, range.to);
        const qint64 last = first + entries.size() - 1;
        const Db::Column *nr = info.column(QStringLiteral("Nr"));
        // The whole file must fit, even if the user might stop early. Five entries from 100 need
        // 100 to 104; with a range ending at 102 this refuses them and reports 102 - 100 + 1 = 3
        // free numbers.
        if (last > range.to || (nr && last > nr->maximum))
            throw DbError(QStringLiteral("Der Nummernkreis %1 bis %2 hat nur noch %3 freie Nummern ab %4; die Datei hat %5 "
                                         "Einträge. Bitte tragen Sie einen größeren Nummernkreis ein.")
                              .arg(range.from)
                              .arg(range.to)
                              .arg(std::max<qint64>(0, std::min(range.to, nr ? nr->maximum : range.to) - first + 1))
                              .arg(first)
                              .arg(entries.size()));
        bool stop = false;
        for (qsizetype at = 0; at < entries.size() && !stop; at += Block) {
            // A block ends before the entry where the caller stops.
            qsizetype n = 0;
            // With blocks of 8 and a stop at index 10, the second block shrinks to n = 2, the
            // entries 8 and 9 are still inserted, and `stored` ends at 10.
            for (; n < std::min<qsizetype>(Block, entries.size() - at); ++n)
                if (goOn && !goOn(at + n)) {
                    stop = true;
                    break;
                }
            // A stop right at the start of a block leaves no row, and an INSERT without values
            // would be invalid.
            if (n == 0)
                break;
            QStringList rows;
            rows.reserve(n);
            for (qsizetype i = 0; i < n; ++i)
                rows << row;
            QSqlQuery q(db);
            QString err;
            const bool ok = Db::run(db, q, head + rows.join(QLatin1Char(',')), [&](QSqlQuery &query) {
                // The values are bound by position, so their order must match `columns`, and a new
                // column needs a value here as well.
                for (qsizetype i = 0; i < n; ++i) {
                    const TimeEntry &e = entries[at + i];
                    query.addBindValue(first + at + i);
                    query.addBindValue(target.kdNr);
                    query.addBindValue(target.projectId);
                    query.addBindValue(target.employeeId);
                    query.addBindValue(target.type);
                    query.addBindValue(DbDate::toDb(e.start));
                    query.addBindValue(DbDate::toDb(e.end));
                    // Bound twice: the real and the billed duration both start with the hours of
                    // the file.
                    query.addBindValue(e.hours);
                    query.addBindValue(e.hours);
                    query.addBindValue(1);
                    query.addBindValue(e.contact);
                    query.addBindValue(e.description);
                }
            }, &err);
            if (!ok)
                throw DbError(QStringLiteral("Die Leistungsbogen konnten nicht gespeichert werden (Zeile %1 bis %2): %3")
                                  .arg(entries[at].line)
                                  .arg(entries[at + n - 1].line)
                                  .arg(err));
            Db::recycle(db, std::move(q)); // the next full block runs it again without compiling it anew
            // Set while the transaction is still open, so the count holds only if the function
            // returns without throwing.
            if (stored)
                *stored = at + n;
        }
    });
    return first;
}

FileRead ReadTimeEntryFile(const QString &path, QByteArray *bytes, QString *error)
{
    return ReadLimitedFile(path, TimeEntryFileLimit, bytes, error);
}

// The file is parsed completely before anything is stored, so one bad line near its end refuses
// all of it. A missing file only sets `missing`, without a message. After a failure `entries`
// stays empty, even if `total` is already set.
TimeEntryFileImport ImportTimeEntryFile(QSqlDatabase db, const QString &path, const TimeEntryTarget &target,
                                        const std::function<void(const TimeEntry &)> &storing)
{
    TimeEntryFileImport result;
    QByteArray bytes;
    QString error;
    switch (ReadTimeEntryFile(path, &bytes, &error)) {
    case FileRead::Missing:
        result.missing = true;
        return result;
    case FileRead::Refused:
        result.message = error;
        return result;
    case FileRead::Read:
        break;
    }
    const QString refused = QStringLiteral("Die Datei %1\nwurde nicht importiert; es wurde nichts gespeichert.\n")
                                .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
    QList<TimeEntry> entries;
    if (!ParseTimeEntries(bytes, &entries, &error)) {
        result.message = refused + error;
        return result;
    }
    if (entries.isEmpty()) {
        result.message = refused + QStringLiteral("Sie enthält keine Zeiteinträge.");
        return result;
    }
    result.total = entries.size();
    qsizetype stored = 0;
    try {
        // Owned inside the try block, so the progress display is released before a DbError is
        // turned into a message.
        const std::unique_ptr<Progress> progress = startProgress(QStringLiteral("Leistungsbogen importieren"));
        const int total = int(entries.size());
        result.first = StoreTimeEntries(db, entries, target, [&](qsizetype at) {
            const TimeEntry &e = entries[at];
            // Asked first, so that an entry at which the user stops is neither announced through
            // `storing` nor stored. An announced entry is not yet written: its block is inserted
            // only after all its entries were asked.
            if (!progress->step(int(at), total,
                                QStringLiteral("Eintrag %1 von %2: %3 %4").arg(at + 1).arg(total).arg(e.dateText.trimmed(), e.timeText)))
                return false;
            if (storing)
                storing(e);
            return true;
        }, &stored);
    } catch (const DbError &e) {
        result.message = refused + e.message();
        return result;
    }
    // Fewer stored entries without an exception mean that the user stopped. The list is then cut
    // to the stored ones, so that the summary counts them correctly and the log gives a number
    // only to entries that have one.
    result.cancelled = stored < entries.size();
    entries.resize(stored);
    result.entries = std::move(entries);
    return result;
}

QString TimeEntryImportSummary(const TimeEntryFileImport &import)
{
    return progressSummary(int(import.entries.size()), int(import.total), QStringLiteral("Einträgen importiert"),
                           import.cancelled);
}

QString TimeEntryFileView(const QByteArray &file)
{
    BoundedLog log;
    // The callback goes on after the log is full, because the lines left out must still be
    // counted.
    ForEachLine(file, [&](QByteArrayView line) {
        log.add(line);
        return true;
    });
    return log.text();
}

// Writes three log lines for each stored entry: the values as read, the number it got, and its
// line from the file. The limit of BoundedLog applies to these lines, not to entries.
QString TimeEntryImportLog(const TimeEntryFileImport &import)
{
    BoundedLog log;
    for (qsizetype i = 0; i < import.entries.size(); ++i) {
        const TimeEntry &e = import.entries[i];
        log.add(TimeEntryLogLine(e));
        log.add(QString::number(import.first + i));
        log.add(FromWin1252(e.raw));
    }
    return log.text();
}

} // namespace lb
