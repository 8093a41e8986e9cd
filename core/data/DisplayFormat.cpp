/*
 * Turns numbers, dates, times and database values into German display text under a mask, and reads
 * German entries back into numbers and dates. FormatValue picks the route from the value's type
 * and from what the mask contains, so quoted text in a mask has no say in that choice. Numbers
 * become a string of decimal digits first, are rounded on those digits, and are then laid out
 * token by token from one ';' section of the mask. Dates are written by a single walk over the
 * mask, which calls itself for the combined forms. Input that cannot be read gives an empty or
 * invalid result, or in FormatValue the text unchanged.
 */
#include "core/data/DisplayFormat.h"

#include "core/data/Db.h"
#include "core/data/EntryParser.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace lb {

namespace {

// Characters written to the output. Masks are spelled differently: there '.' is the decimal point,
// ',' asks for grouping and '/' is the date separator.
const QChar DecimalSep = QLatin1Char(',');
const QChar GroupSep = QLatin1Char('.');
const QChar DateSep = QLatin1Char('.');
const QChar TimeSep = QLatin1Char(':');

// Both day lists start with Sunday because they are indexed by QDate::dayOfWeek() % 7, which turns
// Qt's Sunday (7) into 0.
const char *const ShortDayNames[] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
const char *const LongDayNames[] = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
const char *const ShortMonthNames[] = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun",
                                       "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
// "März" is not ASCII, so the long names are read with fromUtf8; the short ones are plain ASCII
// and can go through QLatin1String.
const char *const LongMonthNames[] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                      "Juli",   "August",  "September", "Oktober", "November", "Dezember"};

// A number as decimal digits: value = 0.d1d2d3... * 10^exp; digits without leading or trailing zeros,
// empty for zero.
struct Decimal {
    bool negative = false;
    QString digits;
    int exp = 0;

    bool isZero() const { return digits.isEmpty(); }

    // Restores the form described above after digits were changed. "0050" with exp 4 becomes "5"
    // with exp 2, still 50.
    void normalise()
    {
        int lead = 0;
        while (lead < digits.size() && digits.at(lead) == QLatin1Char('0'))
            ++lead;
        digits.remove(0, lead);
        exp -= lead;
        while (!digits.isEmpty() && digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        // Zero has one representation without a sign, so -0.0 and a small negative value rounded
        // away do not show as "-0".
        if (digits.isEmpty()) {
            exp = 0;
            negative = false;
        }
    }

    // Rounds half away from zero to `decimals` places behind the point.
    void round(int decimals)
    {
        // Count of leading digits that survive. 2.675 is "2675" with exp 1, so two decimals keep
        // three digits.
        const int keep = exp + decimals;
        if (keep >= digits.size())
            return;
        // The first dropped place lies before the first stored digit, so it is a zero and the
        // value rounds to zero: 0.05 to no decimals has keep -1.
        if (keep < 0) {
            digits.clear();
            normalise();
            return;
        }
        const bool up = digits.at(keep) >= QLatin1Char('5');
        digits.truncate(keep);
        if (up) {
            // The carry runs left through nines. 9.99 to one decimal keeps "99", turns it into
            // "00", gets a 1 in front and exp 2, which is 10. With keep 0, as for 0.5 to no
            // decimals, the loop is skipped and the result is 1.
            int i = keep - 1;
            while (i >= 0 && digits.at(i) == QLatin1Char('9')) {
                digits[i] = QLatin1Char('0');
                --i;
            }
            if (i < 0) {
                digits.prepend(QLatin1Char('1'));
                ++exp;
            } else {
                digits[i] = QChar(digits.at(i).unicode() + 1);
            }
        }
        normalise();
    }

    // Digits before the point, empty below 1 so that the mask decides whether a zero appears. "12"
    // with exp 4 is filled up to "1200".
    QString integerDigits() const
    {
        if (exp <= 0)
            return {};
        return digits.left(exp).leftJustified(exp, QLatin1Char('0'));
    }

    // Digits behind the point. A negative exp stands for zeros after the point: 0.05 is "5" with
    // exp -1 and gives "05".
    QString fractionDigits() const
    {
        if (exp >= digits.size())
            return {};
        if (exp >= 0)
            return digits.mid(exp);
        return QString(-exp, QLatin1Char('0')) + digits;
    }
};

Decimal decimalOf(double v)
{
    Decimal d;
    // 15 significant digits: what a double holds reliably, so 2.675 reads as 2.675, not 2.67499999...
    const QString s = QString::number(v, 'e', 14); // "-d.dddddddddddddde+XX"
    int pos = 0;
    if (s.startsWith(QLatin1Char('-'))) {
        d.negative = true;
        pos = 1;
    }
    const int e = s.indexOf(QLatin1Char('e'));
    d.digits = s.mid(pos, e - pos).remove(QLatin1Char('.'));
    // The 'e' form has one digit before its point and Decimal has none, hence the + 1: 123.45
    // arrives as "1.2345...e+02" and gets exp 3.
    d.exp = s.mid(e + 1).toInt() + 1;
    d.normalise();
    return d;
}

// A separate path for integers, because going through double would lose digits beyond the 15 kept
// there.
Decimal decimalOf(qlonglong v)
{
    Decimal d;
    d.negative = v < 0;
    // Through unsigned so the smallest qlonglong keeps its digits.
    const qulonglong magnitude = d.negative ? 0 - qulonglong(v) : qulonglong(v);
    d.digits = QString::number(magnitude);
    d.exp = int(d.digits.size());
    d.normalise();
    return d;
}

// Calls fn(index, character) for every character outside '...' and "..." quotes; true once fn returns true.
template <typename Fn>
bool scanUnquoted(const QString &mask, Fn fn)
{
    // The null character means "outside quotes". A quote that is not closed hides the rest of the
    // mask.
    QChar quote;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (fn(i, c)) {
            return true;
        }
    }
    return false;
}

// Splits at ';' outside quotes.
QStringList sections(const QString &mask)
{
    QStringList out;
    int from = 0;
    scanUnquoted(mask, [&](int i, QChar c) {
        if (c == QLatin1Char(';')) {
            out << mask.mid(from, i - from);
            from = i + 1;
        }
        return false;
    });
    // The last piece is appended even when empty, so the list has at least one entry and callers
    // may take at(0) unchecked.
    out << mask.mid(from);
    return out;
}

// One ';' section of a mask, kept in order so literals stay where they stand, with the counts
// needed to round and to align digits before the first one is written.
struct NumberSection {
    enum Kind { Literal, IntDigit, Point, FracDigit };
    struct Token {
        Kind kind;
        QString text; // literal text, or the placeholder character
    };
    QList<Token> tokens;
    bool grouping = false;
    int intPlaceholders = 0;
    int forcedInt = 0; // integer digits shown even when zero
    int minDecimals = 0, maxDecimals = 0;
    bool hasPoint = false;
};

// Reads one section. "#,##0.00" gives four integer placeholders, grouping, forcedInt 1 and two
// fixed decimals.
NumberSection parseNumberSection(const QString &s)
{
    NumberSection sec;
    int firstZero = -1;
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = s.indexOf(c, i + 1);
            const QString lit = end < 0 ? s.mid(i + 1) : s.mid(i + 1, end - i - 1);
            sec.tokens.append({NumberSection::Literal, lit});
            // Leaves i on the closing quote, which the loop's ++i then passes; without a closing
            // quote the loop ends.
            i = end < 0 ? int(s.size()) : end;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (sec.hasPoint) {
                ++sec.maxDecimals;
                // A '0' also fixes the places before it: "0.#0" has two fixed decimals, "0.0#" has
                // one fixed and one optional.
                if (c == QLatin1Char('0'))
                    sec.minDecimals = sec.maxDecimals;
                sec.tokens.append({NumberSection::FracDigit, QString(c)});
            } else {
                if (c == QLatin1Char('0') && firstZero < 0)
                    firstZero = sec.intPlaceholders;
                ++sec.intPlaceholders;
                sec.tokens.append({NumberSection::IntDigit, QString(c)});
            }
        } else if (c == QLatin1Char('.') && !sec.hasPoint) {
            sec.hasPoint = true;
            sec.tokens.append({NumberSection::Point, QString()});
        } else if (c == QLatin1Char(',')) {
            // A comma anywhere in the section switches grouping on; its position has no effect and
            // it leaves no token.
            sec.grouping = true;
        } else {
            sec.tokens.append({NumberSection::Literal, QString(c)});
        }
    }
    // From the first '0' onward every integer place is forced, '#' included: "#0##" shows 7 as
    // "007".
    sec.forcedInt = firstZero < 0 ? 0 : sec.intPlaceholders - firstZero;
    return sec;
}

// Writes digits from..to, both inclusive. Separators depend on how many digits of the whole number
// follow, not on the slice, so the groups stay right when applySection writes the number in
// several calls.
QString grouped(const QString &digits, int from, int to, bool grouping)
{
    QString out;
    for (int i = from; i <= to; ++i) {
        out += digits.at(i);
        const int rest = int(digits.size()) - 1 - i;
        if (grouping && rest > 0 && rest % 3 == 0)
            out += GroupSep;
    }
    return out;
}

// Lays an already rounded number into the section's tokens. The caller must have rounded to
// maxDecimals of this same section, or surplus fraction digits would find no placeholder and be
// dropped.
QString applySection(const NumberSection &sec, const Decimal &d, bool withSign)
{
    QString intDigits = d.integerDigits();
    if (intDigits.size() < sec.forcedInt)
        intDigits = intDigits.rightJustified(sec.forcedInt, QLatin1Char('0'));
    QString frac = d.fractionDigits().leftJustified(sec.minDecimals, QLatin1Char('0'));
    while (frac.size() > sec.minDecimals && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);

    const int n = int(intDigits.size());
    const int p = sec.intPlaceholders;
    QString out;
    if (withSign && d.negative)
        out += QLatin1Char('-');
    int intIndex = 0, fracIndex = 0;
    for (const auto &t : sec.tokens) {
        switch (t.kind) {
        case NumberSection::Literal:
            out += t.text;
            break;
        case NumberSection::IntDigit: {
            // Digits align to the right of the placeholders; the first placeholder takes any surplus.
            const int last = intIndex + n - p;
            // For 1234 in "0-00", n is 4 and p is 3: the first placeholder writes digits 0 to 1,
            // the others one each, giving "12-34". With fewer digits than placeholders, last is
            // negative at first and those places stay empty.
            const int first = intIndex == 0 ? 0 : last;
            if (last >= 0)
                out += grouped(intDigits, qMax(first, 0), last, sec.grouping);
            ++intIndex;
            break;
        }
        case NumberSection::Point:
            if (p == 0) // no integer placeholders: the digits go before the point
                out += grouped(intDigits, 0, n - 1, sec.grouping);
            // The separator depends on the digits, not the mask: 3 in "0.##" is "3" without a
            // trailing comma.
            if (!frac.isEmpty())
                out += DecimalSep;
            break;
        case NumberSection::FracDigit:
            if (fracIndex < frac.size())
                out += frac.at(fracIndex);
            ++fracIndex;
            break;
        }
    }
    return out;
}

// Common end of the float and integer paths. Without a mask it writes the shortest plain form;
// with one it picks a section, rounds and lays out.
QString formatDecimal(const Decimal &value, const QString &mask)
{
    if (mask.isEmpty()) {
        const Decimal &d = value;
        if (d.isZero())
            return QStringLiteral("0");
        const QString sign = d.negative ? QStringLiteral("-") : QString();
        // Very large and very small values switch to exponent form. 0.00001 has exp -4 and stays
        // plain, 0.000001 becomes "1E-6"; integers of 16 or more digits switch as well.
        if (d.exp > 15 || d.exp < -4) {
            QString m = d.digits.left(1);
            if (d.digits.size() > 1)
                m += DecimalSep + d.digits.mid(1);
            return sign + m + QLatin1Char('E') + QString::number(d.exp - 1);
        }
        QString intPart = d.integerDigits();
        if (intPart.isEmpty())
            intPart = QStringLiteral("0");
        const QString frac = d.fractionDigits();
        return sign + intPart + (frac.isEmpty() ? QString() : DecimalSep + frac);
    }

    const QStringList secs = sections(mask);
    NumberSection sec = parseNumberSection(secs.at(0));
    bool withSign = true;
    // A section for negatives brings its own marking, so the automatic minus is dropped: -3.5 in
    // "0.00;(0.00)" is "(3,50)". An empty second section falls back to the first with a minus.
    if (value.negative && secs.size() > 1 && !secs.at(1).isEmpty()) {
        sec = parseNumberSection(secs.at(1));
        withSign = false;
    }
    Decimal d = value;
    d.round(sec.maxDecimals);
    // Tested after rounding, so a value that would only show zeros counts as zero: -0.004 in
    // "0.00;-0.00;'frei'" gives "frei".
    if (d.isZero() && secs.size() > 2 && !secs.at(2).isEmpty()) {
        sec = parseNumberSection(secs.at(2));
        d.round(sec.maxDecimals);
        withSign = false;
    }
    return applySection(sec, d, withSign);
}

bool isLetterSpecifier(QChar c)
{
    return QStringLiteral("cdmyhnstz").contains(c.toLower());
}

// Days since 1899-12-30, as the old date-time numbers count; wall time, so no DST shift creeps in.
QDateTime fromDelphiDays(double days)
{
    const qint64 ms = qint64(std::llround(days * 86400000.0));
    // Rounds down for negative values too, because the time of day must not be negative: -0.25
    // becomes 18:00 on the day before the base day.
    const qint64 day = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
    return QDateTime(TimeBaseDate().addDays(day), QTime::fromMSecsSinceStartOfDay(int(ms - day * 86400000)));
}

// The width is a minimum; longer numbers are not cut, so pad(12, 1) is "12".
QString pad(int v, int width)
{
    return QString::number(v).rightJustified(width, QLatin1Char('0'));
}

// Declared ahead because the short date and long time are themselves written through masks. Those
// fixed masks hold no 'c', 't' or run of five 'd', so the recursion ends.
QString formatDateTimeMask(const QDateTime &dt, const QString &mask);

QString shortDate(const QDateTime &dt)
{
    return formatDateTimeMask(dt, QStringLiteral("dd/mm/yyyy"));
}

QString longTime(const QDateTime &dt)
{
    return formatDateTimeMask(dt, QStringLiteral("hh:nn:ss"));
}

QString formatDateTimeMask(const QDateTime &dt, const QString &mask)
{
    const QDate date = dt.date();
    const QTime time = dt.time();
    QString out;
    // Last letter seen outside quotes, needed to tell minutes from months. Separators and quoted
    // text leave it alone, so "hh' Uhr 'mm" still means minutes.
    QChar lastLetter;
    for (int i = 0; i < mask.size();) {
        const QChar c = mask.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = mask.indexOf(c, i + 1);
            out += end < 0 ? mask.mid(i + 1) : mask.mid(i + 1, end - i - 1);
            i = end < 0 ? int(mask.size()) : end + 1;
            continue;
        }
        if (c == QLatin1Char('/')) {
            out += DateSep;
            ++i;
            continue;
        }
        if (c == QLatin1Char(':')) {
            out += TimeSep;
            ++i;
            continue;
        }
        if (!isLetterSpecifier(c)) {
            if (c.isLetter())
                lastLetter = c.toLower();
            out += c;
            ++i;
            continue;
        }
        QChar token = c.toLower();
        int count = 1;
        while (i + count < mask.size() && mask.at(i + count).toLower() == token)
            ++count;
        i += count;
        // An 'm' run right after hours means minutes. Since lastLetter then becomes 'n', a later
        // 'm' run is the month again.
        if (token == QLatin1Char('m') && lastLetter == QLatin1Char('h'))
            token = QLatin1Char('n');
        lastLetter = token;
        switch (token.unicode()) {
        case 'c':
            // The time is left out at midnight, so a pure date shows without "00:00:00".
            out += shortDate(dt);
            if (time != QTime(0, 0))
                out += QLatin1Char(' ') + longTime(dt);
            break;
        case 'd':
            if (count <= 2)
                out += pad(date.day(), count);
            else if (count == 3)
                out += QLatin1String(ShortDayNames[date.dayOfWeek() % 7]);
            else if (count == 4)
                out += QString::fromUtf8(LongDayNames[date.dayOfWeek() % 7]);
            else if (count == 5)
                out += shortDate(dt);
            else
                out += formatDateTimeMask(dt, QStringLiteral("dddd, d. mmmm yyyy"));
            break;
        case 'm':
            if (count <= 2)
                out += pad(date.month(), count);
            else if (count == 3)
                out += QLatin1String(ShortMonthNames[date.month() - 1]);
            else
                out += QString::fromUtf8(LongMonthNames[date.month() - 1]);
            break;
        case 'y':
            out += count <= 2 ? pad(date.year() % 100, 2) : pad(date.year(), 4);
            break;
        case 'h':
            out += pad(time.hour(), qMin(count, 2));
            break;
        case 'n':
            out += pad(time.minute(), qMin(count, 2));
            break;
        case 's':
            out += pad(time.second(), qMin(count, 2));
            break;
        case 'z':
            out += pad(time.msec(), count == 1 ? 1 : 3);
            break;
        case 't':
            out += count == 1 ? formatDateTimeMask(dt, QStringLiteral("hh:nn")) : longTime(dt);
            break;
        }
    }
    return out;
}

// Mask is a date mask when it is not a number mask but has a date or time specifier.
bool isDateMask(const QString &mask)
{
    return !mask.isEmpty() && !IsNumberMask(mask) && scanUnquoted(mask, [](int, QChar c) { return isLetterSpecifier(c); });
}

// Bool counts as a number here and is shown as 1 or 0.
bool isNumberType(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isIntegerType(const QVariant &v)
{
    return isNumberType(v) && v.metaType().id() != QMetaType::Double && v.metaType().id() != QMetaType::Float;
}

} // namespace

bool IsNumberMask(const QString &mask)
{
    return scanUnquoted(mask, [](int, QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('#'); });
}

QString FormatFloat(double value, const QString &mask)
{
    // Must come before decimalOf, which expects digits and an exponent; the mask is ignored for
    // these values.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    return formatDecimal(decimalOf(value), mask);
}

QString FormatInteger(qlonglong value, const QString &mask)
{
    return formatDecimal(decimalOf(value), mask);
}

QString FloatToText(double value)
{
    return FormatFloat(value, QString());
}

QString FormatDateTime(const QDateTime &value, const QString &mask)
{
    if (!value.isValid())
        return {};
    if (!mask.isEmpty())
        return formatDateTimeMask(value, mask);
    // A stored time of day lies on the base day: showing 30.12.1899 would only confuse.
    if (value.date() == TimeBaseDate())
        return longTime(value);
    return formatDateTimeMask(value, QStringLiteral("c"));
}

// A mask that does not fit the type is not an error: dates fall back to their default form, and
// text that cannot be read is returned as it is.
QString FormatValue(const QVariant &value, const QString &mask)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        return FormatDateTime(value.toDateTime(), isDateMask(mask) ? mask : QString());
    case QMetaType::QDate:
        return FormatDateTime(QDateTime(value.toDate(), QTime(0, 0)), isDateMask(mask) ? mask : QString());
    case QMetaType::QTime:
        // Putting the time on the base day makes FormatDateTime show the time alone when there is
        // no date mask.
        return FormatDateTime(QDateTime(TimeBaseDate(), value.toTime()), isDateMask(mask) ? mask : QString());
    default:
        break;
    }
    if (isNumberType(value)) {
        // Checked before the number formats, since a number under a date mask is a day count: 1.5
        // is noon on the day after the base day.
        if (isDateMask(mask))
            return FormatDateTime(fromDelphiDays(value.toDouble()), mask);
        if (isIntegerType(value))
            return FormatInteger(value.toLongLong(), mask);
        return FormatFloat(value.toDouble(), mask);
    }
    const QString text = value.toString();
    if (IsNumberMask(mask)) {
        bool ok = false;
        // The order decides ambiguous text: "1.234" is taken as 1.234, not as a grouped 1234.
        // "1.234,5" fails here and is read as 1234.5 below.
        const double d = text.trimmed().toDouble(&ok); // stored form first: "1234.5"
        if (ok)
            return FormatFloat(d, mask);
        double g = 0;
        if (ParseGermanNumber(text, &g))
            return FormatFloat(g, mask);
        return text;
    }
    if (isDateMask(mask)) {
        QDateTime dt = DbDate::fromDb(text);
        if (!dt.isValid())
            dt = ParseGermanDate(text);
        return dt.isValid() ? FormatDateTime(dt, mask) : text;
    }
    return text;
}

// Accepts only the whole trimmed text. On failure *value is untouched; value may be null when only
// the check matters.
bool ParseGermanNumber(const QString &text, double *value)
{
    QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    // With a comma, points are group separators and must stand at every third digit: "1.234,5" and
    // "1234,5" pass, "12.34,5" does not.
    static const QRegularExpression withComma(QStringLiteral("^[+-]?(\\d{1,3}(\\.\\d{3})+|\\d*),\\d*$"));
    static const QRegularExpression withoutComma(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)$"));
    if (s.contains(DecimalSep)) {
        if (!withComma.match(s).hasMatch())
            return false;
        // Group points go first; after the replacement the decimal point would be removed with
        // them.
        s.remove(GroupSep);
        s.replace(DecimalSep, QLatin1Char('.'));
    } else if (!withoutComma.match(s).hasMatch()) {
        return false;
    }
    // "," or "-," carry no digit
    if (!s.contains(QRegularExpression(QStringLiteral("\\d"))))
        return false;
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (ok && value)
        *value = d;
    return ok;
}

// A failed read gives a null QTime, which callers can tell from midnight.
QTime ParseGermanTime(const QString &text)
{
    QTime t;
    return ParseTimeEntry(text, &t, nullptr) ? t : QTime();
}

// An entry without a valid date is refused even if it holds a time; a date without a time means
// midnight.
QDateTime ParseGermanDate(const QString &text)
{
    DateTimeEntry e;
    if (!ParseDateTimeEntry(text, &e, nullptr) || !e.date.isValid())
        return {};
    return QDateTime(e.date, e.time.isValid() ? e.time : QTime(0, 0));
}

} // namespace lb
