#pragma once
// Reading what a user typed into a date, time or number field. The text is read as a whole: it is either
// taken exactly as typed or refused with a German reason; it is never turned into another value.
//
// Dates (TT.MM.JJJJ):  "3.2.", "3.2" (the current year), "03.02.2026", "3.2.26", "030226", "03022026",
//                      "2026-02-03". Two-digit years: 00–49 are 2000–2049, 50–99 are 1950–1999. Four-digit
//                      years from 1900. A day the month does not have ("31.02.") is refused, as are a day
//                      alone ("3", "3.") and one- or three-digit years.
// Times (hh:mm):       "8", "08" (full hours), "8:05", "08:05", "8.05", "805", "0805", "08:05:30". Minutes
//                      and seconds are two digits ("8:5" and "8:" are refused); hours 0–23, minutes and
//                      seconds 0–59.
// Dates with time:     a date, a blank, a time ("03.02.2026 08:05"). A text with ':' and no date, or three
//                      or four digits, is a time alone; the caller decides what date it belongs to.
// Numbers:             German form: the comma is the decimal sign, points group thousands in threes
//                      ("1.234,5", "12,5", ",5", "-3"). A point that is not a thousands group ("12.5") and a
//                      comma without digits after it ("3,") are refused. In the plain form (factors) no point
//                      at all is taken ("1.500" is refused, not read as 1500) and a comma may end the number
//                      ("3," is 3).
// Masked times:        the text of a field with the input mask "90:00" as it shows it, a missing digit as '_'
//                      or a blank: one or two hour digits, the colon, two minute digits ("_8:00", " 8:00",
//                      "08:00"). An incomplete time ("1_:00", "8:0_") is refused.
//
// The reasons start with the typed text in single quotes ("'31.02.' ist kein gültiges Datum – der Februar
// 2026 hat 28 Tage."); a control puts its label in front. Empty text is refused too ("Bitte ein Datum
// eingeben."): whether empty means "no value" is the caller's choice.
#include <QDate>
#include <QString>
#include <QTime>

namespace lb {

// 00–49 → 2000–2049, 50–99 → 1950–1999.
int ExpandTwoDigitYear(int twoDigits);

// The day that completes a date typed without a year: the program's today.
QDate EntryToday();

struct DateTimeEntry {
    QDate date; // invalid: no date typed (a time alone)
    QTime time; // invalid: no time typed
};

bool ParseDateEntry(const QString &text, QDate *date, QString *error, const QDate &today = {});
bool ParseTimeEntry(const QString &text, QTime *time, QString *error);
bool ParseMaskedTimeEntry(const QString &text, QTime *time, QString *error);
bool ParseDateTimeEntry(const QString &text, DateTimeEntry *entry, QString *error, const QDate &today = {});
enum class NumberForm {
    Grouped, // points group thousands; a comma needs digits after it
    Plain,   // no points; a comma may end the number
};
bool ParseNumberEntry(const QString &text, double *value, QString *error, NumberForm form = NumberForm::Grouped);
// A whole number that fits 32 bits ("1.000" is a thousand, "1,5" is refused).
bool ParseIntegerEntry(const QString &text, qint32 *value, QString *error);

} // namespace lb
