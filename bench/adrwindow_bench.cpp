// The customer window on a large database: opening it on a customer, moving to the next customer with every
// control and detail dataset following (on the address page, and on the billing page in edit mode), the letter
// tabs and the quick search.
//   adrwindow_bench DB [--rounds N]   (DB as the program takes it: a ProgramIni file, postgresql://... or a SQLite
//   file made by lbgenerate; N moves per figure, 300; run with QT_QPA_PLATFORM=offscreen)
#include "BenchSupport.h"

#include "core/app/Globals.h"
#include "core/controls/TabStrip.h"
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"
#include "core/data/Registry.h"
#include "core/data/Session.h"
#include "customers/Adrwindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <QToolButton>

#include <algorithm>
#include <functional>

namespace {

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

void report(const QString &what, QList<double> ms)
{
    std::sort(ms.begin(), ms.end());
    out() << QStringLiteral("%1 median %2 ms, slowest %3 ms (%4 runs)\n")
                 .arg(what, -44)
                 .arg(ms[ms.size() / 2], 0, 'f', 2)
                 .arg(ms.last(), 0, 'f', 2)
                 .arg(ms.size());
}

// Times `step` `runs` times, letting the customer window paint after each.
void measure(const QString &what, int runs, const std::function<void(int)> &step)
{
    QList<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        step(i);
        lb::FAdr->repaint();
        QCoreApplication::processEvents();
        ms << lb::bench::elapsedMs(t);
    }
    report(what, ms);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    lb::bench::Arguments args(300);
    if (!args.parse(app, out()))
        return 2;
    QTemporaryDir folder; // program folder and registry of the run
    lb::SetProgramFolder(folder.path());
    QDir().mkpath(lb::TxtFolder);
    QFile types(lb::TxtFolder + QStringLiteral("notiztyp.txt"));
    if (types.open(QIODevice::WriteOnly))
        types.write("Telefonat\r\nBesuch\r\nE-Mail\r\n");
    types.close();
    lb::Registry::SetBaseFolder(folder.path());
    lb::ScriptedPrompter prompter; // no dialogs during the run
    if (!lb::bench::connectDataModule(args.database, out()))
        return 1;
    QSqlDatabase db = lb::Data->LBconnection();
    out() << "customers: " << lb::Db::scalar(db, QStringLiteral("SELECT COUNT(*) FROM Adr")).toInt() << ", active "
          << lb::Data->Adr->RecordCount() << '\n';

    {
        QWidget probe; // Qt's one-time set-up falls on the first widget of a process
        probe.show();
        QCoreApplication::processEvents();
    }

    // Opening on the customer last shown, spread over the table; the window is closed in between.
    QList<int> numbers;
    for (int i = 1; i <= 10; ++i) {
        lb::Data->Adr->setRecNo(lb::Data->Adr->RecordCount() * i / 11);
        numbers << lb::Data->Adr->value(QStringLiteral("KDNR")).toInt();
    }
    QList<double> open;
    for (int kdnr : std::as_const(numbers)) {
        lb::Registry(QLatin1String(lb::ProgramRegistryKey)).WriteInteger(QStringLiteral("Lastadrkdnr"), kdnr);
        QElapsedTimer t;
        t.start();
        lb::TFAdr *w = lb::TFAdr::Open();
        w->repaint();
        QCoreApplication::processEvents();
        open << lb::bench::elapsedMs(t);
        if (w->CurrentKdNr() != kdnr)
            out() << "customer " << kdnr << " not shown\n";
        if (kdnr != numbers.last()) {
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    report(QStringLiteral("open on a customer, shown:"), open);
    lb::TFAdr *w = lb::FAdr;

    lb::Dataset *adr = lb::Data->Adr;
    adr->setRecNo(adr->RecordCount() / 3);
    measure(QStringLiteral("next customer, page \"Adresse\":"), args.rounds, [&](int) { adr->Next(); });
    w->edit1->click();
    w->PControl->setCurrentWidget(w->TabSheet1);
    w->Wartung->setCurrentWidget(w->TabSheet6);
    measure(QStringLiteral("next customer, \"Einstellungen\", edit mode:"), args.rounds, [&](int) { adr->Next(); });
    w->PControl->setCurrentWidget(w->TabSheet2);
    measure(QStringLiteral("next customer, page \"Kontakt-Notizen\":"), args.rounds, [&](int) { adr->Next(); });
    w->PControl->setCurrentWidget(w->TabSheet4);
    measure(QStringLiteral("next customer, page \"Liste\":"), args.rounds, [&](int) { adr->Next(); });
    w->PControl->setCurrentWidget(w->SAdr);

    lb::TabStrip *tabs = w->control;
    measure(QStringLiteral("letter tab:"), 3 * tabs->count(), [&](int i) {
        // Every tab in turn, so each click is a change.
        tabs->setCurrentIndex((i + 1) % tabs->count());
    });

    // Prefixes of real names, typed a letter at a time.
    QStringList names;
    for (int i = 1; i <= 20; ++i)
        names << adr->valueAt(adr->RecordCount() * i / 21, adr->FieldIndex(QStringLiteral("NAME1"))).toString();
    QList<QString> typed;
    for (const QString &n : std::as_const(names))
        for (int len = 1; len <= std::min<qsizetype>(6, n.size()); ++len)
            typed << n.left(len);
    measure(QStringLiteral("quick search, one more letter typed:"), typed.size(),
            [&](int i) { w->fastfind->setText(typed[i]); });

    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    lb::session().logOff();
    delete lb::Data;
    lb::Data = nullptr;
    lb::Registry::SetBaseFolder({});
    return 0;
}
