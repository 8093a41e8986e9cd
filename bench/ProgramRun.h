#pragma once
// The built program installed in a folder of its own on a benchmark database and started as a user starts
// it: a fresh process per run, timed from outside (the program reports its moments when LB_START_REPORT is
// set, see app/StartReport.h). Beside it the bare processes the start is held against.
#include "bench/BenchSupport.h"

#include <QHash>
#include <QTemporaryDir>

namespace lb::bench {

// A process started with `arguments` and `environment` added, its report lines read ("key value"): each
// moment the process wrote (steady clock, ns) as milliseconds since just before the process was started.
struct ProcessRun {
    bool ok = false;
    QString error;
    QHash<QString, QString> values;      // the last value of each key
    QList<Statement> statements;         // "statement {json}" lines: the start's
    QList<Statement> openStatements;     // "open-statement {json}" lines: the command's
    double msTo(const QString &key) const; // -1 when the process did not report it
    double ms(const QString &key) const;   // a reported duration in ns, as milliseconds
};
ProcessRun runProcess(const QString &program, const QStringList &arguments, const QStringList &environment = {});

class InstalledProgram {
public:
    // Copies the built program folder (`built`: sql/, txt/ and the executables) into a new folder, installs
    // it with the employee of most work records as its administrator and points it at `database`.
    InstalledProgram(const QString &database, const QString &built, QTextStream &out);
    bool ok() const { return m_ok; }
    QString folder() const { return m_dir.path() + QLatin1Char('/'); }
    QString userDatabase() const { return folder() + QStringLiteral("system/user.db"); }
    QString initials() const { return m_initials; }
    int busiestCustomer() const { return m_customer; }
    // The window the first show opens: "Adresse" (the customer window) or "Stunden" (own records).
    void setStartWindow(const QString &formular);
    // A start to the painted main window; `open`: then the command of that name (LB_START_OPEN).
    ProcessRun start(const QString &open = {}) const;

private:
    QTemporaryDir m_dir;
    QString m_initials;
    int m_customer = 0;
    bool m_ok = false;
};

// The folder of the bench executables (lbbare, lbemptywindow beside the benchmarks).
QString benchFolder();

} // namespace lb::bench
