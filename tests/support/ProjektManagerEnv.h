#pragma once
// The project manager's suites: its seed, its environment (rights, prompter, PDF folder, printing) and
// helpers on the listed projects.
#include "core/app/Globals.h"
#include "core/controls/Shell.h"
#include "core/data/Ptools.h"
#include "projects/Projekt.h"
#include "projects/ProjektManager.h"
#include "projects/Projekthardware.h"
#include "reports/PrintProcedures.h"
#include "reports/PrintSetup.h"
#include "support/EngineTest.h"
#include "support/WorkRecordFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPointer>
#include <QPrinter>
#include <QtTest>

#include <functional>

namespace pmfixture {

using namespace lb;

// Today is 17 May 2024. Hans Müller (1) and Anna Adler (2) lead projects; project 49 has no work records,
// project 48 began in the previous year. Each listed project p has work records of (p - 40) real hours
// and half of that billed, project 41 one more of 0.25 real and 0.5 billed hours.
inline void seed(QSqlDatabase db)
{
    const QStringList sql{
        "INSERT INTO System_MA (id, Name, Vorname, Kuerzel, NrKreisvon, NrKreisbis, Aktiv, PManager) VALUES "
        "(1, 'Müller', 'Hans', 'HM', 2000, 2999, 1, 1), (2, 'Adler', 'Anna', 'AA', 3000, 3999, 1, 1), "
        "(3, 'Ohne', 'Leitung', 'OL', 4000, 4999, 1, 0), (4, 'Weg', 'Gegangen', 'WG', 5000, 5999, 0, 1)",
        "INSERT INTO Projekt (id, Nr, adrKdnr, Titel, Beginn, Ende, Mitarbeiter, abgerechnet, freigabe, Archiviert) VALUES "
        "(41, 501, 10001, 'Überfällig', '2024-02-01 00:00:00', '2024-05-17 00:00:00', 1, 0, 0, 0),"
        "(42, 502, 10001, 'Läuft', '2024-03-01 00:00:00', '2024-05-18 00:00:00', 1, 0, 0, 0),"
        "(43, 503, 10002, 'Abgerechnet', '2024-01-10 00:00:00', '2024-01-31 00:00:00', 1, 1, 1, 0),"
        "(44, 504, 10002, 'Freigegeben', '2024-04-01 00:00:00', '2024-06-30 00:00:00', 2, 0, 1, 0),"
        "(45, 505, 10020, 'Archiv zu', '2024-01-05 00:00:00', '2024-01-31 00:00:00', 1, 1, 0, 1),"
        "(46, 506, 10020, 'Archiv offen', '2024-01-06 00:00:00', '2024-12-31 00:00:00', 1, 0, 0, 1),"
        "(47, 507, 10001, 'Silvester', '2024-12-31 00:00:00', '2024-12-31 00:00:00', 1, 0, 0, 0),"
        "(48, 508, 10001, 'Vorjahr', '2023-12-31 00:00:00', '2023-12-31 00:00:00', 1, 0, 0, 0),"
        "(49, 509, 10001, 'Ohne Stunden', '2024-02-02 00:00:00', '2024-02-29 00:00:00', 1, 0, 0, 0)",
    };
    for (const QString &s : sql)
        QVERIFY2(Db::exec(db, s), qPrintable(s));
    int id = 100;
    for (int p = 41; p <= 48; ++p)
        QVERIFY(Db::exec(db, QStringLiteral("INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, "
                                            "DauerReal, DauerAbrechnung, Abrechnen) VALUES (?, ?, 10001, ?, 1, 2, "
                                            "'2024-01-15 08:00:00', '2024-01-15 09:00:00', ?, ?, 1)"),
                         {++id, 2000 + id, p, double(p - 40), (p - 40) / 2.0}));
    QVERIFY(Db::exec(db, "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, DauerReal, "
                         "DauerAbrechnung, Abrechnen) VALUES (200, 2200, 10001, 41, 1, 2, '2024-01-16 08:00:00', "
                         "'2024-01-16 08:15:00', 0.25, 0.5, 1)"));
    QVERIFY(Db::exec(db, "INSERT INTO projekt_hardware (projektid, Hardware, VK, Artnr, Anzahl) VALUES "
                         "(41, 'Switch', 99.5, 1, 2), (41, 'Kabel', 5, 2, 10), (44, 'Router', 150, 3, 1)"));
}

struct Env : wrfixture::RightsEnvBase {
    explicit Env(const std::function<void(QSqlDatabase)> &s = seed, Dialect dialect = Dialect::SQLite)
        : wrfixture::RightsEnvBase(s, dialect)
    {
        setPrompter(&prompter);
        Data->TravelTypeId = 1;
        PdfFolder = folder.file(QStringLiteral("pdf/"));
        QDir().mkpath(PdfFolder);
        SetPrinterNamesSource([] { return QStringList{QStringLiteral("Testdrucker")}; });
    }
    ~Env()
    {
        delete FProjektManager.data();
        if (Fprojekt) {
            Fprojekt->Projekt->Cancel();
            delete Fprojekt.data();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetPrinterNamesSource(nullptr);
        SetPrintDialogFunction(nullptr);
        SetPrinterHook(nullptr);
        setShellOpener(nullptr);
        setPrompter(nullptr);
        PdfFolder.clear();
    }
    // A manager on the whole year 2024 and `state`, its list built.
    TFProjektManager *open(int state = TFProjektManager::AllProjects)
    {
        auto *w = new TFProjektManager;
        FProjektManager = w;
        const QSignalBlocker block(w->Abox);
        w->Abox->setCurrentIndex(state);
        w->RefreshProjectList();
        return w;
    }
    // Printing goes into `file`; dialogs are accepted.
    void redirectPrinting(const QString &file)
    {
        SetPrintDialogFunction([](QPrinter &, int, QWidget *) { return true; });
        SetPrinterHook([this, file](QPrinter &printer, const QString &) {
            ++printed;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
        });
    }
    int printed = 0;
    int count(const QString &sql) const { return scalar(sql).toInt(); }
};

struct Opener : ShellOpener {
    QStringList opened;
    bool open(const QString &target) override
    {
        opened << target;
        return true;
    }
};

inline QList<int> listedIds(TFProjektManager *w, bool sorted = true)
{
    QList<int> ids;
    for (const auto &row : w->ListedRows())
        ids << row.id;
    if (sorted)
        std::sort(ids.begin(), ids.end());
    return ids;
}

inline bool select(TFProjektManager *w, int id)
{
    return w->projektliste->Locate(QStringLiteral("id"), id);
}

inline QList<QPointer<TFprojekthardware>> hardwareWindows()
{
    QList<QPointer<TFprojekthardware>> list;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *h = qobject_cast<TFprojekthardware *>(w))
            list << h;
    return list;
}

// The rows of a _data() function whose first column is the engine ("dialect"): `add` adds those of one
// engine, `engine` leading their names.
inline void perEngine(const std::function<void(Dialect dialect, const QByteArray &engine)> &add)
{
    for (Dialect d : {Dialect::SQLite, Dialect::PostgreSQL})
        add(d, lbtest::engineName(d));
}

// The rows of a _data() function with the engine ("dialect") as its only column.
inline void engineRows()
{
    QTest::addColumn<Dialect>("dialect");
    perEngine([](Dialect d, const QByteArray &engine) { QTest::newRow(engine.constData()) << d; });
}

} // namespace pmfixture

