#pragma once
// Display masks as the program's grids, controls and reports use them ("#,##0.00 h", "dd/mm/yyyy", "hh:mm"),
// always with German separators: a point groups thousands, a comma marks decimals, the date separator is a point.
//
// Number masks (contain '0' or '#'): up to three sections "positive;negative;zero"; '0' forced digit, '#' optional
// digit, the first '.' the decimal point, any ',' switches thousands grouping on, text in '...' or "..." and every
// other character are copied where they stand. Values are rounded half away from zero on their decimal form
// (15 significant digits), so 2.675 shows as "2,68" although the binary double lies just below.
// A negative value that rounds to zero shows without its sign. Exponent forms ("0.0E+00") are not supported.
//
// Date masks: d dd (day), ddd dddd (short/long weekday), ddddd (short date), dddddd (long date), m mm (month),
// mmm mmmm (short/long month name), yy (two-digit year), yyy/yyyy (four-digit year), h hh, n nn, s ss, z zzz,
// c (short date and, unless midnight, the time), t tt (short/long time), '/' date separator, ':' time separator.
// An "m" whose preceding letter specifier was "h" means minutes. Letters are case-insensitive.
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

namespace lb {

// Formats any value: numbers with a number mask, date-times with a date mask. An empty mask gives the plain form:
// numbers with a decimal comma and no grouping (up to 15 significant digits), date-times as dd.mm.yyyy with
// " hh:nn:ss" when a time is present (a time of day on 1899-12-30 shows the time only), text as it is, null as "".
// Text holding a number or a stored date-time is formatted when the mask asks for it; other text is returned as is.
QString FormatValue(const QVariant &value, const QString &mask = {});

QString FormatFloat(double value, const QString &mask);
QString FormatInteger(qlonglong value, const QString &mask);
QString FormatDateTime(const QDateTime &value, const QString &mask);

// Plain German form of a number: "1234,5", "-0,001", "1E20".
QString FloatToText(double value);

// True when the mask is a number mask (has a '0' or '#' outside quotes).
bool IsNumberMask(const QString &mask);

// German number text. A comma present: it is the decimal point and points group thousands ("1.234,5").
// No comma: a single point is the decimal point ("12.5"). Blanks around the text and a leading sign are allowed.
bool ParseGermanNumber(const QString &text, double *value);

// A German date, optionally with a time, or a time of day, read by the typed-entry rules of
// core/data/EntryParser.h; invalid when the text is not one (or, for ParseGermanDate, has no date).
QDateTime ParseGermanDate(const QString &text);
QTime ParseGermanTime(const QString &text);

// The day the stored form puts times of day on.
inline QDate TimeBaseDate() { return QDate(1899, 12, 30); }

} // namespace lb
