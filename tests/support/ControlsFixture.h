#pragma once
// A work database with five customers and three holidays for the data-aware controls' suites, and the
// scripted prompter their messages go to.
#include "core/data/Db.h"
#include "core/data/Prompter.h"
#include "support/TestFolder.h"

#include <QtTest>
#include <ctime>

namespace lbtest {

inline void exec(QSqlDatabase db, const QString &sql, const QVariantList &params = {})
{
    QString err;
    QVERIFY2(lb::Db::exec(db, sql, params, &err), qPrintable(err));
}

struct ControlsFixture {
    TestFolder *tf = nullptr;
    QSqlDatabase db;
    lb::ScriptedPrompter *prompts = nullptr;
    QString connection;

    // The users' zone: wall times must not move with summer time.
    static void useBerlinTime()
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }

    void open(const QString &name)
    {
        connection = name;
        tf = new TestFolder;
        QVERIFY2(tf->ok(), qPrintable(tf->error()));
        db = tf->openWork(name);
        const QStringList names{"Meier", "Bauer", "Zander", "Otto", "Albers"};
        for (int i = 0; i < names.size(); ++i)
            exec(db, "INSERT INTO Adr (KDNR, NAME1, kmpreis, deaktiviert) VALUES (?, ?, ?, 0)",
                 {10001 + i, names[i], 1234.5 * (i + 1)});
        exec(db, "INSERT INTO Feiertage (Tag, Beschreibung) VALUES ('2026-01-01 00:00:00', 'Neujahr'), "
                 "('2026-04-03 00:00:00', 'Karfreitag'), ('2026-12-25 00:00:00', 'Weihnachten')");
        prompts = new lb::ScriptedPrompter;
    }

    void close()
    {
        delete prompts;
        prompts = nullptr;
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection);
        delete tf;
        tf = nullptr;
    }
};

} // namespace lbtest
