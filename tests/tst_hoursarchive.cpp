// The hours archive of a project without a window: the copy of the priced hours to StdArchiv (all or
// nothing, once per project, also with several programs at once) and its removal. Every case runs on
// SQLite and PostgreSQL.
#include "core/data/Db.h"
#include "core/data/Ptools.h"
#include "projects/HoursArchive.h"
#include "projects/Surcharges.h"
#include "support/EngineTest.h"
#include "support/PricedProject.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <cstdio>

using namespace lb;

namespace {

constexpr int Project = 30, Customer = 10020, Travel = 1;
const ProjectChangeStamp Stamp{QDate(2024, 5, 17), QStringLiteral("HM")};

// The archive rows of project 30 at rate `rate`: one per piece, the record's id as OriginalID.
QStringList expectedRows(const QString &rate)
{
    return {"1|30|1|04.03. 07:00|04.03. 08:00|Umbau|2|1|1.5|" + rate,
            "1|30|1|04.03. 08:00|04.03. 17:00|Umbau|2|9|1|" + rate,
            "1|30|1|04.03. 17:00|04.03. 18:00|Umbau|2|1|1.25|" + rate,
            "2|30|1|04.03. 09:00|04.03. 10:00|Kulanz|2|0|1|" + rate,
            "3|30|99|04.03. 12:00|04.03. 13:00|ohne MA|2|1|1|" + rate,
            "6|30|2|06.03. 10:00|06.03. 11:00|alt|2|1|1|" + rate,
            "7|30|1|07.03. 10:00|07.03. 11:00|ohne Typ|77|1|1|" + rate};
}

// A program of its own: computes project 30 and archives its hours once `startAt` (ms since the epoch)
// has come; prints what the copy returned.
int runChild(const QString &folder, const QString &dbPath, qint64 startAt)
{
    SetProgramFolder(folder);
    QString err;
    if (!Db::openDatabase(QStringLiteral("child"), dbPath, &err)) {
        fprintf(stderr, "Fehler: %s\n", qPrintable(err));
        return 1;
    }
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("child"));
    try {
        while (QDateTime::currentMSecsSinceEpoch() < startAt)
            QThread::msleep(1);
        printf("rows=%d\n", ArchiveProjectHours(db, Project, Travel, Stamp));
    } catch (const DbError &e) {
        fprintf(stderr, "Fehler: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace

class TstHoursArchive : public lbtest::EngineTest {
    Q_OBJECT
    QSqlDatabase db;

    QVariant scalar(const QString &sql, const QVariantList &params = {}) const { return Db::scalar(db, sql, params); }
    QStringList rows(int project = Project) const
    {
        QSqlQuery q;
        QStringList out;
        if (!Db::exec(db,
                      QStringLiteral("SELECT OriginalID, Projektid, Mitarbeiter, Datum, DatumEnde, Inhalt, Typ, DauerAbrechnung, "
                                     "Zuschlagfaktor, Stundensatz FROM StdArchiv WHERE Projektid = ? ORDER BY OriginalID, Datum"),
                      {project}, nullptr, &q))
            return {QStringLiteral("StdArchiv nicht lesbar")};
        while (q.next()) {
            const RowValues v(q);
            QStringList cells;
            for (int i = 0; i < 10; ++i) {
                if (i == 3 || i == 4)
                    cells << DbDate::fromDb(v.value(i)).toString(QStringLiteral("dd.MM. HH:mm"));
                else if (i >= 7)
                    cells << QString::number(v.value(i).toDouble());
                else
                    cells << v.value(i).toString();
            }
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // Project 30's flag and change stamp.
    QString flag() const
    {
        return pricedproject::rowText(db, QStringLiteral("SELECT Stundenarchiv, geaendert, geaendertvon FROM Projekt WHERE id = 30"));
    }

public:
    using EngineTest::EngineTest;

private slots:
    void init()
    {
        LBTEST_ENGINE_FOLDER(tf, m_dialect);
        db = tf->openWork(QStringLiteral("a"));
        QVERIFY(db.isOpen());
        pricedproject::seed(db);
    }
    void cleanup()
    {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("a"));
        delete tf;
        tf = nullptr;
    }

    // One row per piece with the values of the piece and its record, at the project's rate; once only.
    void copyOnce()
    {
        // The copy prices the project itself: another project's pieces computed before play no part.
        ComputeSurcharges(db, 31, Customer, Travel);
        QCOMPARE(ArchiveProjectHours(db, Project, Travel, Stamp), 7);
        QCOMPARE(scalar("SELECT count(*) FROM tmp_stunden WHERE orgstdid = 8").toInt(), 0);
        QCOMPARE(rows(), expectedRows("85.5"));
        QCOMPARE(flag(), QStringLiteral("1|2024-05-17 00:00:00|HM"));
        QCOMPARE(ArchiveProjectHours(db, Project, Travel, Stamp), -1);
        QCOMPARE(rows().size(), 7);
        QCOMPARE(scalar("SELECT count(*) FROM StdArchiv").toInt(), 7);
        QCOMPARE(ArchiveProjectHours(db, 99, Travel, Stamp), -1);
    }

    // Deleted and written anew from a fresh calculation at the rate of that moment; other projects stay.
    void deleteAndCopyAgain()
    {
        QCOMPARE(ArchiveProjectHours(db, 31, Travel, Stamp), 1);
        QCOMPARE(ArchiveProjectHours(db, Project, Travel, Stamp), 7);
        QCOMPARE(DeleteArchivedHours(db, Project, {QDate(2024, 5, 20), QStringLiteral("AA")}), 7);
        QVERIFY(rows().isEmpty());
        QCOMPARE(flag(), QStringLiteral("0|2024-05-20 00:00:00|AA"));
        QCOMPARE(rows(31).size(), 1);

        QVERIFY(Db::exec(db, "UPDATE Projekt SET Stdnetto = 90 WHERE id = 30"));
        QVERIFY(Db::exec(db, "UPDATE Std SET DatumEnde = '2024-03-07 12:00:00' WHERE id = 7"));
        QCOMPARE(ArchiveProjectHours(db, Project, Travel, Stamp), 7);
        QStringList expected = expectedRows("90");
        expected.last() = "7|30|1|07.03. 10:00|07.03. 12:00|ohne Typ|77|2|1|90";
        QCOMPARE(rows(), expected);
    }

    // A copy that fails on its third row leaves no row and the flag unset; so does a failed removal.
    void allOrNothing()
    {
        QVERIFY(lbtest::refuseStatements(db, QStringLiteral("INSERT"), QStringLiteral("StdArchiv"),
                                         QStringLiteral("(SELECT count(*) FROM StdArchiv) >= 2")));
        QVERIFY_THROWS_EXCEPTION(DbError, ArchiveProjectHours(db, Project, Travel, Stamp));
        QVERIFY(rows().isEmpty());
        QCOMPARE(flag(), QStringLiteral("0||"));
        QVERIFY(lbtest::allowStatements(db, QStringLiteral("StdArchiv")));

        QCOMPARE(ArchiveProjectHours(db, Project, Travel, Stamp), 7);
        QVERIFY(lbtest::refuseStatements(db, QStringLiteral("UPDATE"), QStringLiteral("Projekt"),
                                         QStringLiteral("NEW.Stundenarchiv = 0")));
        QVERIFY_THROWS_EXCEPTION(DbError, DeleteArchivedHours(db, Project, Stamp));
        QCOMPARE(rows().size(), 7);
        QCOMPARE(flag().left(1), QStringLiteral("1"));
    }

    // A missing template column is named.
    void templateColumns()
    {
        const QString file = SqlFolder + QLatin1String(HoursArchiveTemplate::Pieces);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        f.close();
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(text).replace("AS orgstdid", "AS orgid"));
        f.close();
        try {
            ArchiveProjectHours(db, Project, Travel, Stamp);
            QFAIL("kein Fehler");
        } catch (const DbError &e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QLatin1String("orgstdid")), e.what());
        }
        QCOMPARE(flag(), QStringLiteral("0||"));
    }

    // Several programs archiving the project at the same moment: one set of rows.
    void programsAtOnce()
    {
        constexpr int Programs = 4;
        const qint64 startAt = QDateTime::currentMSecsSinceEpoch() + 2000;
        QList<QProcess *> procs;
        for (int i = 0; i < Programs; ++i) {
            auto *p = new QProcess(this);
            p->start(QCoreApplication::applicationFilePath(), {"--child", tf->path(), tf->workDb(), QString::number(startAt)});
            procs << p;
        }
        QStringList results;
        for (QProcess *p : procs) {
            QVERIFY(p->waitForFinished(60000));
            const QString err = QString::fromLocal8Bit(p->readAllStandardError()).trimmed();
            QVERIFY2(p->exitCode() == 0 && err.isEmpty(), qPrintable(err));
            results << QString::fromLocal8Bit(p->readAllStandardOutput()).trimmed();
            delete p;
        }
        results.sort();
        QCOMPARE(results, QStringList({"rows=-1", "rows=-1", "rows=-1", "rows=7"}));
        QCOMPARE(rows(), expectedRows("85.5"));
    }
};

int main(int argc, char **argv)
{
    if (argc == 5 && qstrcmp(argv[1], "--child") == 0) {
        QCoreApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), QByteArray(argv[4]).toLongLong());
    }
    QCoreApplication app(argc, argv);
    return lbtest::runOnBothEngines<TstHoursArchive>(argc, argv);
}

#include "tst_hoursarchive.moc"
