#pragma once
// The ways a new project is refused, as rows of a data-driven test on both engines: a title the customer
// already has, and a leader's number range that is missing or used up.
#include "support/EngineTest.h"

#include <QtTest>

namespace lbtest {

// Columns "dialect", "refusal" (a statement run on the seeded database first; empty for none), "title" (typed
// into the dialog) and "message" (part of the refusal shown). `usedTitle` is a title of the customer's,
// `leaders` the condition on System_MA that picks the project leader and `usedNr` a stored project number.
inline void addProjectRefusalRows(const QString &usedTitle, const QString &leaders, int usedNr)
{
    QTest::addColumn<lb::Dialect>("dialect");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    const QString fresh = QStringLiteral("Anbau");
    const struct {
        const char *name;
        QString refusal, title, message;
    } cases[] = {
        {"used title", {}, usedTitle, QStringLiteral("Der Projekttitel \"%1\" wurde schon vergeben!").arg(usedTitle)},
        {"missing range", QStringLiteral("UPDATE System_MA SET NrKreisbis = NULL WHERE %1").arg(leaders), fresh,
         QStringLiteral("ist kein Nummernkreis eingetragen")},
        {"full range", QStringLiteral("UPDATE System_MA SET NrKreisvon = %1, NrKreisbis = %1 WHERE %2").arg(usedNr).arg(leaders),
         fresh, QStringLiteral("ist ausgeschöpft")},
    };
    for (lb::Dialect d : {lb::Dialect::SQLite, lb::Dialect::PostgreSQL})
        for (const auto &c : cases)
            QTest::addRow("%s: %s", engineName(d), c.name) << d << c.refusal << c.title << c.message;
}

} // namespace lbtest
