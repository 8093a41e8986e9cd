#pragma once
// Month names from the program's fixed German tables (the display formats' "mmm" and "mmmm"), and the
// calendar periods the record windows offer.
#include "core/data/DisplayFormat.h"

#include <QDate>
#include <QDateTime>

namespace lb {

// "Jan" .. "Dez" for month 1..12.
inline QString ShortMonthName(int month)
{
    return FormatDateTime(QDateTime(QDate(2000, month, 1), QTime(0, 0)), QStringLiteral("mmm"));
}

// "Januar" .. "Dezember" for month 1..12.
inline QString LongMonthName(int month)
{
    return FormatDateTime(QDateTime(QDate(2000, month, 1), QTime(0, 0)), QStringLiteral("mmmm"));
}

// The Monday of the week of `day` (weeks run Monday to Sunday).
inline QDate WeekStart(const QDate &day)
{
    return day.addDays(1 - day.dayOfWeek());
}

// The first and the last day of the month of `day`.
inline QDate MonthStart(const QDate &day)
{
    return QDate(day.year(), day.month(), 1);
}

inline QDate MonthEnd(const QDate &day)
{
    return QDate(day.year(), day.month(), day.daysInMonth());
}

} // namespace lb
