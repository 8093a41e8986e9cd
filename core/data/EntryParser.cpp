/*
 * Turns typed text into dates, times and numbers, or refuses it with a German reason. The entry
 * functions strip outer blanks and refuse empty text; dates and times then go to readDate and
 * readTime, while numbers are checked against patterns before they are converted. Results are
 * built in local variables, so the caller's output is written only on success and the error only
 * on refusal. Both output pointers may be null, which lets a caller merely test a text.
 */
#include "core/data/EntryParser.h"

#include "core/data/Data.h"
#include "core/data/DisplayFormat.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace lb {

namespace {

QString quoted(const QString &text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// Returns false in every case, so a caller can store the reason and leave with one `return
// refuse(...)`.
bool refuse(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

// ASCII digits only: QChar::isDigit() would let other scripts' digits through, which toInt() cannot read.
bool digitsOnly(const QString &s, int minLen = 1, int maxLen = 100)
{
    // The default minimum of 1 makes empty text fail as well.
    if (s.size() < minLen || s.size() > maxLen)
        return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString dateUnreadable(const QString &text)
{
    return QStringLiteral("%1 ist kein Datum – bitte als TT.MM.JJJJ eingeben, z. B. 03.02.2026.").arg(quoted(text));
}

QString dateIncomplete(const QString &text)
{
    return QStringLiteral("%1 ist kein vollständiges Datum – bitte Tag und Monat eingeben, z. B. 3.2. oder 03.02.2026.")
        .arg(quoted(text));
}

// `why` is a clause without its full stop; the template adds the dash before it and the stop after
// it.
QString dateInvalid(const QString &text, const QString &why)
{
    return QStringLiteral("%1 ist kein gültiges Datum – %2.").arg(quoted(text), why);
}

QString timeUnreadable(const QString &text)
{
    return QStringLiteral("%1 ist keine Uhrzeit – bitte als hh:mm eingeben, z. B. 08:05.").arg(quoted(text));
}

QString timeIncomplete(const QString &text)
{
    return QStringLiteral("%1 ist keine vollständige Uhrzeit – die Minuten bitte zweistellig eingeben, z. B. 08:05.")
        .arg(quoted(text));
}

// `token` is the date part of `whole`; the reason quotes the whole text.
bool readDate(const QString &token, const QString &whole, const QDate &today, QDate *out, QString *error)
{
    // The three branches (ISO, digits alone, parts between points) only fill these numbers; the
    // range checks after them are shared by all three.
    int day = 0, month = 0, year = 0;
    // Without the Unicode option \d matches ASCII digits only, so toInt() can read every capture.
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    if (const auto m = iso.match(token); m.hasMatch()) {
        year = m.captured(1).toInt();
        month = m.captured(2).toInt();
        day = m.captured(3).toInt();
    } else if (digitsOnly(token)) {
        if (token.size() <= 2)
            return refuse(error, dateIncomplete(whole));
        // Four digits such as "0302" are refused here; ParseDateTimeEntry reads them as a time
        // before it gets this far.
        if (token.size() != 6 && token.size() != 8)
            return refuse(error, dateUnreadable(whole));
        // Fixed positions: "030226" gives 03, 02 and 26, which becomes 2026; "03022026" takes its
        // last four digits as the year.
        day = token.mid(0, 2).toInt();
        month = token.mid(2, 2).toInt();
        year = token.size() == 6 ? ExpandTwoDigitYear(token.mid(4, 2).toInt()) : token.mid(4, 4).toInt();
    } else {
        const QStringList parts = token.split(QLatin1Char('.'));
        // "3.2" gives two parts and "3.2." three with an empty last one; both count as a date
        // without a year.
        if (parts.size() < 2 || parts.size() > 3 || !digitsOnly(parts[0], 1, 2))
            return refuse(error, dateUnreadable(whole));
        if (parts[1].isEmpty()) // "3." or "3.."
            return refuse(error, parts.size() == 2 ? dateIncomplete(whole) : dateUnreadable(whole));
        if (!digitsOnly(parts[1], 1, 2))
            return refuse(error, dateUnreadable(whole));
        day = parts[0].toInt();
        month = parts[1].toInt();
        const QString y = parts.size() == 3 ? parts[2] : QString();
        // The missing year comes from `today`, so "29.2." is accepted or refused depending on
        // whether that year is a leap year.
        if (y.isEmpty())
            year = today.year();
        else if (!digitsOnly(y))
            return refuse(error, dateUnreadable(whole));
        else if (y.size() == 2)
            year = ExpandTwoDigitYear(y.toInt());
        else if (y.size() == 4)
            year = y.toInt();
        else
            return refuse(error, dateInvalid(whole, QStringLiteral("das Jahr bitte zwei- oder vierstellig eingeben")));
    }
    // Must come before the check of the day: a month 13 would also make QDate invalid, and the
    // message below could then name neither the month nor its length.
    if (month < 1 || month > 12)
        return refuse(error, dateInvalid(whole, QStringLiteral("einen Monat %1 gibt es nicht").arg(month)));
    if (year < 1900)
        return refuse(error, dateInvalid(whole, QStringLiteral("Jahre vor 1900 sind nicht möglich")));
    const QDate date(year, month, day);
    // Month and year are known to be good here, so only the day can be wrong. The first of the
    // month supplies the name and length: "31.02.2026" gives "der Februar 2026 hat 28 Tage".
    if (!date.isValid()) {
        const QDate first(year, month, 1);
        return refuse(error, dateInvalid(whole, QStringLiteral("der %1 hat %2 Tage")
                                                    .arg(FormatDateTime(QDateTime(first, QTime(0, 0)),
                                                                        QStringLiteral("mmmm yyyy")))
                                                    .arg(first.daysInMonth())));
    }
    *out = date;
    return true;
}

bool readTime(const QString &token, const QString &whole, QTime *out, QString *error)
{
    int h = 0, m = 0, s = 0;
    // Digits alone: one or two are full hours, and with three or four the last two are the
    // minutes, so "805" and "0805" both give 8 and 5.
    if (digitsOnly(token)) {
        switch (token.size()) {
        case 1:
        case 2:
            h = token.toInt();
            break;
        case 3:
        case 4:
            h = token.left(token.size() - 2).toInt();
            m = token.right(2).toInt();
            break;
        default:
            return refuse(error, timeUnreadable(whole));
        }
    } else {
        static const QRegularExpression sep(QStringLiteral("[:.]"));
        const QStringList parts = token.split(sep);
        // "8.05" is a time; with seconds or a trailing point ("31.02.") it is a date, not a time.
        const bool point = token.contains(QLatin1Char('.'));
        // One point anywhere lowers the limit to two parts, so "8.05.30" and the mixed "8:05.30"
        // are refused while "8:05:30" passes.
        if (parts.size() < 2 || parts.size() > (point ? 2 : 3) || !digitsOnly(parts[0], 1, 2))
            return refuse(error, timeUnreadable(whole));
        for (qsizetype i = 1; i < parts.size(); ++i) {
            // A missing or single digit gets the hint about two-digit minutes; a single other
            // character, as in "8:x", falls through to the general message.
            if (parts[i].size() < 2 && (parts[i].isEmpty() || digitsOnly(parts[i])))
                return refuse(error, timeIncomplete(whole)); // "8:", "8:5"
            if (!digitsOnly(parts[i], 2, 2))
                return refuse(error, timeUnreadable(whole));
        }
        h = parts[0].toInt();
        m = parts[1].toInt();
        s = parts.size() == 3 ? parts[2].toInt() : 0;
    }
    // The end of the day cannot be typed as "24:00". Past this check the three numbers make a
    // valid QTime.
    if (h > 23 || m > 59 || s > 59)
        return refuse(error, QStringLiteral("%1 ist keine gültige Uhrzeit – die Stunden gehen von 0 bis 23, die Minuten "
                                            "von 0 bis 59.")
                                 .arg(quoted(whole)));
    *out = QTime(h, m, s);
    return true;
}

// A single token that is a time rather than a date: it has a colon, or three or four digits ("0805").
bool looksLikeTime(const QString &token)
{
    // readDate accepts neither three nor four bare digits, so no date is lost here. "8.05" has no
    // colon and is left to be read as 8 May.
    return token.contains(QLatin1Char(':')) || digitsOnly(token, 3, 4);
}

} // namespace

int ExpandTwoDigitYear(int twoDigits)
{
    // There is no range check: callers pass exactly two digits, so 0 to 99.
    return twoDigits < 50 ? 2000 + twoDigits : 1900 + twoDigits;
}

QDate EntryToday()
{
    // The system clock stands in as long as Data is not set.
    return Data ? Data->Today() : QDate::currentDate();
}

bool ParseDateEntry(const QString &text, QDate *date, QString *error, const QDate &today)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return refuse(error, QStringLiteral("Bitte ein Datum eingeben."));
    QDate d;
    // `today` matters only when the year is missing; passing a valid one makes the result
    // independent of the current day.
    if (!readDate(t, t, today.isValid() ? today : EntryToday(), &d, error))
        return false;
    if (date)
        *date = d;
    return true;
}

bool ParseTimeEntry(const QString &text, QTime *time, QString *error)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return refuse(error, QStringLiteral("Bitte eine Uhrzeit eingeben."));
    QTime v;
    if (!readTime(t, t, &v, error))
        return false;
    if (time)
        *time = v;
    return true;
}

bool ParseMaskedTimeEntry(const QString &text, QTime *time, QString *error)
{
    QString t = text;
    // Placeholders become blanks and the outer ones are trimmed: "_8:00" ends as "8:00", while the
    // gap in "1_:00" stays inside and fails the shape below.
    t.replace(QLatin1Char('_'), QLatin1Char(' '));
    t = t.trimmed();
    // An untouched field "__:__" is reduced to the colon alone and counts as empty.
    if (t.isEmpty() || t == QLatin1String(":"))
        return refuse(error, QStringLiteral("Bitte eine Uhrzeit eingeben."));
    // The mask holds the colon in place: only the first hour digit may be missing.
    static const QRegularExpression shape(QStringLiteral("^\\d{1,2}:\\d{2}$"));
    // Needed before readTime, which would also take "8", "805" or "8.05".
    if (!shape.match(t).hasMatch())
        return refuse(error, timeUnreadable(text));
    QTime v;
    // Passes the untrimmed text, so a refusal quotes the field as the user sees it.
    if (!readTime(t, text, &v, error))
        return false;
    if (time)
        *time = v;
    return true;
}

bool ParseDateTimeEntry(const QString &text, DateTimeEntry *entry, QString *error, const QDate &today)
{
    // Also reduces inner runs of blanks to one, so the split below yields no empty tokens.
    const QString t = text.simplified();
    if (t.isEmpty())
        return refuse(error, QStringLiteral("Bitte ein Datum eingeben."));
    const QStringList tokens = t.split(QLatin1Char(' '));
    DateTimeEntry e;
    if (tokens.size() > 2)
        return refuse(error, QStringLiteral("%1 ist kein Datum mit Uhrzeit – bitte als TT.MM.JJJJ hh:mm eingeben, "
                                            "z. B. 03.02.2026 08:05.")
                                 .arg(quoted(t)));
    if (tokens.size() == 1 && looksLikeTime(tokens[0])) {
        if (!readTime(tokens[0], t, &e.time, error))
            return false;
    } else {
        if (!readDate(tokens[0], t, today.isValid() ? today : EntryToday(), &e.date, error))
            return false;
        // With two tokens the first must be the date, and the second may have any form readTime
        // knows: "3.2. 8" is 3 February, 08:00.
        if (tokens.size() == 2 && !readTime(tokens[1], t, &e.time, error))
            return false;
    }
    if (entry)
        *entry = e;
    return true;
}

bool ParseNumberEntry(const QString &text, double *value, QString *error, NumberForm form)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return refuse(error, QStringLiteral("Bitte eine Zahl eingeben."));
    // Both the whole part and the decimals are optional here, so a lone "+" would match; the
    // separate search for a digit rules that out. "1.234" fits as a thousands group, "12.34" and
    // "1234.567" do not.
    static const QRegularExpression german(QStringLiteral("^[+-]?(\\d+|\\d{1,3}(\\.\\d{3})+)?(,\\d+)?$"));
    static const QRegularExpression pointDecimal(QStringLiteral("^[+-]?\\d*\\.\\d+$"));
    static const QRegularExpression trailingComma(QStringLiteral("^[+-]?(\\d+|\\d{1,3}(\\.\\d{3})+),$"));
    static const QRegularExpression digit(QStringLiteral("\\d"));
    static const QRegularExpression plainForm(QStringLiteral("^[+-]?(\\d+(,\\d*)?|,\\d+)$"));
    const bool readable = form == NumberForm::Plain ? plainForm.match(t).hasMatch()
                                                    : german.match(t).hasMatch() && t.contains(digit);
    if (!readable) {
        // These patterns only choose a more helpful reason. The match has exactly one point, so
        // swapping it gives an entry that would be accepted: "12.5" suggests "12,5".
        if (pointDecimal.match(t).hasMatch()) {
            QString comma = t;
            comma.replace(QLatin1Char('.'), QLatin1Char(','));
            return refuse(error, QStringLiteral("%1 ist keine gültige Zahl – das Dezimalzeichen ist das Komma (%2).")
                                     .arg(quoted(t), comma));
        }
        if (form == NumberForm::Grouped && trailingComma.match(t).hasMatch())
            return refuse(error, QStringLiteral("%1 ist keine vollständige Zahl – nach dem Komma fehlen die Ziffern.")
                                     .arg(quoted(t)));
        return refuse(error, QStringLiteral("%1 ist keine Zahl.").arg(quoted(t)));
    }
    QString plain = t;
    // The points have to go before the comma becomes one, or the decimal sign would be removed
    // too: "1.234,5" turns into "1234,5", then "1234.5".
    plain.remove(QLatin1Char('.'));
    plain.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = plain.toDouble(&ok);
    // The shape is already checked, so this is for values beyond the range of a double, such as
    // 400 nines in a row.
    if (!ok || !std::isfinite(d))
        return refuse(error, QStringLiteral("%1 ist als Zahl zu groß.").arg(quoted(t)));
    if (value)
        *value = d;
    return true;
}

bool ParseIntegerEntry(const QString &text, qint32 *value, QString *error)
{
    double d = 0;
    if (!ParseNumberEntry(text, &d, error))
        return false;
    const QString t = text.trimmed();
    // The value is tested, not the spelling, so "3,0" is accepted as 3.
    if (d != std::floor(d))
        return refuse(error, QStringLiteral("%1 ist keine ganze Zahl.").arg(quoted(t)));
    // The comparison is made on the double, before the cast: converting a value outside the range,
    // such as 2147483648, to qint32 is undefined.
    if (d > INT32_MAX || d < INT32_MIN)
        return refuse(error, QStringLiteral("%1 ist für dieses Feld zu %2.")
                                 .arg(quoted(t), d > 0 ? QStringLiteral("groß") : QStringLiteral("klein")));
    if (value)
        *value = qint32(d);
    return true;
}

} // namespace lb
