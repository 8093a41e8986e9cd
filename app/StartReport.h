#pragma once
// For the benchmarks that time the program from outside (bench/start_bench.cpp, bench/firstopen_bench.cpp),
// switched on by the environment variable LB_START_REPORT. The program then writes to standard output the
// statements the start ran (one JSON object a line), how long the single-instance test took and the moment
// (steady clock, ns) its main window with the start window was first painted. With LB_START_OPEN=<name> it
// then runs one command as the user gives it (the menu item of that name, or a double click on the current
// row of the list of that name) and writes how long it took until the window it opened was painted, and the
// statements the command ran. Then the program ends.
#include <QJsonObject>
#include <QList>
#include <QObject>

namespace lb {

class StartReport : public QObject {
public:
    // Null unless LB_START_REPORT is set.
    static StartReport *fromEnvironment();
    ~StartReport() override;
    static qint64 monotonicNs();
    qint64 instanceTestNs = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    StartReport();
    void painted();
    void openCommand();
    QList<QJsonObject> m_statements;
    QString m_command;
    bool m_done = false;
};

} // namespace lb
