#pragma once
// Realistic, reproducible contents for a work-record database: employees, customers with their
// billing terms, projects, holidays and work records, for benchmarks and load tests.
#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace lb::bench {

struct GenOptions {
    int employees = 12;
    int customers = 5000;
    int projects = 20000;
    int workRecords = 1000000;
    int years = 10;
    quint32 seed = 42;
    // Last day of the generated period; invalid means today. Fix it to get the same data on every day.
    QDate until;
    // The user who installed the program folder (lbinstall's first administrator): the first employee, who runs
    // the office and records work like the others, takes these initials and this name, so the program finds the
    // user's employee row and the user's own lists are filled. Empty: a drawn employee.
    QString ownInitials, ownName;
};

struct Holiday {
    QDate date;
    QString name;
};

// Easter Sunday of a Gregorian year.
QDate easterSunday(int year);
// The nationwide public holidays of a year, in date order.
QList<Holiday> federalHolidays(int year);

// Fills an empty work-record database (as lb::Schema::create leaves it), SQLite or PostgreSQL. The same
// options give the same data. For speed SQLite loads without journal and sync (PostgreSQL without waiting
// for each commit) and both are restored afterwards, so after a failure the database is left
// half-filled and should be thrown away.
bool generate(QSqlDatabase db, const GenOptions &options, QString *error,
              std::function<void(int percent)> progress = {});

} // namespace lb::bench
