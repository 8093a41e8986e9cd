// Date-times as stored: wall-clock values, the text form both engines keep.
#include "core/data/Db.h"

namespace lb {

namespace {
const char *kStored = "yyyy-MM-dd HH:mm:ss";
// Day carried by time-only values: timeToDb turns 08:30 into "1899-12-30 08:30:00".
const QDate kTimeBase(1899, 12, 30);
} // namespace

QDateTime WallClock(const QDate &d, const QTime &t)
{
    // UTC serves only as a label without clock changes, so 02:30 on a spring changeover night
    // stays valid. If either half is invalid, the result is a null QDateTime.
    return d.isValid() && t.isValid() ? QDateTime(d, t, Qt::UTC) : QDateTime();
}

QDateTime WallClock(const QDateTime &dt)
{
    // Relabels the displayed date and time without converting: 14:00 local time becomes 14:00 UTC,
    // not the same instant.
    return dt.isValid() ? QDateTime(dt.date(), dt.time(), Qt::UTC) : QDateTime();
}

QDateTime NowWallClock()
{
    // The clock is read once, so date and time cannot come from different sides of midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QTime t = now.time();
    // Milliseconds are dropped because the stored form has none; the value survives toDb and
    // fromDb unchanged.
    return WallClock(now.date(), QTime(t.hour(), t.minute(), t.second()));
}

QString DbDate::toDb(const QDateTime &dt)
{
    return dt.isValid() ? dt.toString(QLatin1String(kStored)) : QString();
}

QString DbDate::toDb(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00") : QString();
}

QString DbDate::timeToDb(const QTime &t)
{
    return t.isValid() ? toDb(QDateTime(kTimeBase, t)) : QString();
}

QDateTime DbDate::fromDb(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.metaType().id() == QMetaType::QDateTime)
        return WallClock(v.toDateTime());
    if (v.metaType().id() == QMetaType::QDate)
        return WallClock(v.toDate());
    const QString s = v.toString().trimmed();
    if (s.isEmpty())
        return {};
    // The stored form itself, read digit by digit (every date of every row read comes this way).
    const auto digits = [&s](int at, int count) {
        // Returns -1 at the first non-digit, which sends the text on to the slower parse below.
        int n = 0;
        for (int i = at; i < at + count; ++i) {
            const char16_t c = s.at(i).unicode();
            if (c < u'0' || c > u'9')
                return -1;
            n = n * 10 + (c - u'0');
        }
        return n;
    };
    // The length test comes first: it keeps every at() here and in digits within the string.
    if ((s.size() == 10 || s.size() == 19) && s.at(4) == u'-' && s.at(7) == u'-') {
        const int y = digits(0, 4), mo = digits(5, 2), d = digits(8, 2);
        if (s.size() == 10 && y >= 0 && mo >= 0 && d >= 0)
            return QDate(y, mo, d).isValid() ? WallClock(QDate(y, mo, d)) : QDateTime();
        if (s.size() == 19 && s.at(10) == u' ' && s.at(13) == u':' && s.at(16) == u':') {
            const int h = digits(11, 2), mi = digits(14, 2), sec = digits(17, 2);
            if (y >= 0 && mo >= 0 && d >= 0 && h >= 0 && mi >= 0 && sec >= 0) {
                const QDate date(y, mo, d);
                const QTime time(h, mi, sec);
                // Digits in the right places but an impossible value, such as 2024-02-30, end here
                // as null.
                return date.isValid() && time.isValid() ? WallClock(date, time) : QDateTime();
            }
        }
    }
    // Parsed field by field: a local-time parse would reject a summer-time gap.
    const QDate d = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        return {};
    if (s.size() <= 10)
        return WallClock(d);
    // Skips the separator at index 10, which is checked below. Only eight characters of the rest
    // are read, so "08:30:15.250" loses its fraction.
    const QString rest = s.mid(11);
    QTime t = QTime::fromString(rest.left(8), QStringLiteral("HH:mm:ss"));
    if (!t.isValid())
        t = QTime::fromString(rest.left(5), QStringLiteral("HH:mm"));
    if (!t.isValid() || (s.at(10) != QLatin1Char(' ') && s.at(10) != QLatin1Char('T')))
        return {};
    return WallClock(d, t);
}

QString DbDate::sqlLiteral(const QDate &d)
{
    // An invalid date gives '' rather than NULL, so translateText tests validity before calling.
    return QLatin1Char('\'') + toDb(d) + QLatin1Char('\'');
}

QString DbDate::sqlLiteral(const QDateTime &dt)
{
    return QLatin1Char('\'') + toDb(dt) + QLatin1Char('\'');
}

} // namespace lb
