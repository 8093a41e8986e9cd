// The grid model over a dataset, checked by Qt's model tester through the changes a grid sees (new rows,
// cancelled and posted ones, deletions, moves, refreshes) and through paging over more rows than the
// dataset keeps at once; the rows it shows are compared with the table.
#include "core/controls/DbGrid.h"
#include "core/data/Db.h"
#include "core/data/Prompter.h"
#include "support/EngineTest.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QtTest>

using namespace lb;

namespace {
// More rows than the dataset's row cache holds (4096), so reading them all must fetch pages again.
constexpr int kDays = 5000;
} // namespace

// Every case runs on SQLite and on PostgreSQL (see main).
class TstDatasetModel : public lbtest::EngineTest {
    Q_OBJECT
    QSqlDatabase db;
    ScriptedPrompter *prompts = nullptr;

    void exec(const QString &sql, const QVariantList &params = {})
    {
        QString err;
        QVERIFY2(Db::exec(db, sql, params, &err), qPrintable(err));
    }

    // The descriptions of Feiertage in the datasets' order.
    QStringList tableOrder()
    {
        QSqlQuery q;
        QStringList out;
        if (Db::exec(db, "SELECT Beschreibung FROM Feiertage ORDER BY Beschreibung, ID", {}, nullptr, &q))
            while (q.next())
                out << q.value(0).toString();
        return out;
    }

public:
    using EngineTest::EngineTest;

private slots:

    void init()
    {
        LBTEST_ENGINE_FOLDER(tf, m_dialect);
        db = tf->openWork("model");
        // Listed by description, so a row's place differs from its key ("Tag 10" comes before "Tag 2").
        exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "INSERT INTO Feiertage (Tag, Beschreibung) SELECT '2000-01-01 00:00:00', 'Tag ' || i FROM n")
                 .arg(kDays));
        prompts = new ScriptedPrompter;
    }

    void cleanup()
    {
        delete prompts;
        prompts = nullptr;
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("model");
        delete tf;
        tf = nullptr;
    }

    // Inserting, appending, cancelling, posting, deleting and moving, with the tester watching every signal.
    void changesPassTheModelTester()
    {
        exec("INSERT INTO Adr (KDNR, NAME1, deaktiviert, kmpreis) VALUES (10001, 'Meier', 1, 2.5), "
             "(10002, 'Bauer', 0, 1), (10003, 'Zander', 0, 3)");
        Dataset ds(db);
        ds.setTableName("Adr");
        ds.setIndexFieldNames("NAME1");
        DatasetModel model;
        model.setEditable(true);
        model.setHighlightCurrentRow(true);
        // Yes/no first: the tester looks closely at the first cell's roles.
        model.setColumns({{"deaktiviert", {}, 0, {}, 0}, {"NAME1", {}, 0, {}, 0}, {"kmpreis", {}, 0, "#,##0.00", 0}});
        model.setDataset(&ds);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);

        ds.Open();
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.index(0, 1).data().toString(), QString("Bauer"));
        QCOMPARE(model.index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked)); // Meier

        ds.Append(); // a row at the end, then dropped
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.currentRow(), 3);
        ds.Cancel();
        QCOMPARE(model.rowCount(), 3);

        ds.setRecNo(2);
        ds.Insert(); // a row in the middle, filled and posted
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.currentRow(), 1);
        QVERIFY(model.setData(model.index(1, 1), "Neu"));
        ds.setValue("KDNR", 10004);
        ds.Post();
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.index(1, 1).data().toString(), QString("Neu"));
        QCOMPARE(model.index(2, 1).data().toString(), QString("Meier"));

        QVERIFY(model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole)); // edit of another row
        QCOMPARE(ds.state(), Dataset::State::Edit);
        QVERIFY(model.moveToRow(3));
        QCOMPARE(Db::scalar(db, "SELECT deaktiviert FROM Adr WHERE KDNR = 10002").toInt(), 1);

        ds.Append(); // appended and left unfilled by moving away
        QVERIFY(model.moveToRow(0));
        QCOMPARE(model.rowCount(), 4);

        ds.Append();
        ds.setValue("KDNR", 10005);
        ds.setValue("NAME1", "N5");
        ds.Append(); // the filled one is stored first
        QCOMPARE(model.rowCount(), 6);
        ds.Append(); // an unfilled one is dropped first
        QCOMPARE(model.rowCount(), 6);
        ds.Delete(); // deleting a new row drops it
        QCOMPARE(model.rowCount(), 5);
        ds.DisableControls(); // rows stored without the controls following still count
        for (int kdnr : {10006, 10007}) {
            ds.Append();
            ds.setValue("KDNR", kdnr);
            ds.setValue("NAME1", QStringLiteral("N%1").arg(kdnr - 10000));
            ds.Post();
        }
        ds.EnableControls();
        QCOMPARE(model.rowCount(), 7);
        ds.AfterInsert = [](Dataset &d) { // numbered records: stored at once, then edited
            d.setValue("KDNR", 10008);
            d.setValue("NAME1", "N8");
            d.Post();
            d.Edit();
        };
        ds.Append();
        ds.AfterInsert = nullptr;
        QCOMPARE(model.rowCount(), 8);
        QCOMPARE(model.headerData(7, Qt::Vertical).toString(), QString("I"));
        ds.Cancel();
        ds.Refresh();
        QCOMPARE(model.rowCount(), 8);
        QCOMPARE(model.index(2, 1).data().toString(), QString("N5"));
        QVERIFY(ds.Locate("KDNR", 10005));
        for (int i = 0; i < 4; ++i)
            ds.Delete();
        QCOMPARE(model.rowCount(), 4);
        ds.First();

        ds.Edit();
        ds.Delete(); // deleted while in edit
        QCOMPARE(model.rowCount(), 3);
        ds.Last();
        ds.Delete(); // the last one
        QCOMPARE(model.rowCount(), 2);

        ds.setFilter("deaktiviert = false");
        ds.setFiltered(true);
        QCOMPARE(model.rowCount(), 1);
        ds.setFiltered(false);
        ds.Refresh();
        QCOMPARE(model.rowCount(), 2);
        model.setColumns({});
        QCOMPARE(model.columnCount(), ds.FieldCount());
        for (int i = 0; i < ds.FieldCount(); ++i)
            ds.setFieldVisible(ds.fieldDef(i).name, false);
        model.setColumns({}); // no column shown at all
        QCOMPARE(model.columnCount(), 0);
        ds.Refresh();
        ds.Close();
        QCOMPARE(model.rowCount(), 0);
        ds.Open();
        ds.Delete();
        ds.Delete();
        QCOMPARE(model.rowCount(), 0);
        ds.Insert(); // into an empty dataset
        QCOMPARE(model.rowCount(), 1);
        ds.Cancel();
        QCOMPARE(model.rowCount(), 0);
    }

    // Rows read through the model, forwards, backwards and in jumps, past the pages and the row cache.
    void rowsAcrossPagesMatchTable()
    {
        Dataset ds(db);
        ds.setTableName("Feiertage");
        ds.setIndexFieldNames("Beschreibung");
        ds.Open();
        DatasetModel model;
        model.setColumns({{"Beschreibung", {}, 0, {}, 0}});
        model.setDataset(&ds);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        const QStringList expected = tableOrder();
        QCOMPARE(expected.size(), kDays);
        QCOMPARE(model.rowCount(), kDays);
        auto row = [&](int r) { return model.index(r, 0).data().toString(); };
        for (int r = 0; r < kDays; ++r)
            QCOMPARE(row(r), expected[r]);
        for (int r = kDays - 1; r >= 0; r -= 3)
            QCOMPARE(row(r), expected[r]);
        QRandomGenerator random(4711);
        for (int i = 0; i < 2000; ++i) {
            const int r = int(random.bounded(kDays));
            QCOMPARE(row(r), expected[r]);
        }
        // A row changed by another program shows once re-read; the rest stay as they are.
        exec("UPDATE Feiertage SET Beschreibung = 'geändert' WHERE Beschreibung = ?", {expected[4500]});
        ds.setRecNo(4501);
        ds.RefreshRecord();
        QCOMPARE(row(4500), QString("geändert"));
        QCOMPARE(row(4499), expected[4499]);
        QCOMPARE(row(4501), expected[4501]);
        // A new row appended past the cache's limit, posted and read back between the others.
        ds.Append();
        ds.setValue("Tag", "2000-01-01 00:00:00");
        ds.setValue("Beschreibung", "Tag 99999"); // shown where appended until the next refresh
        ds.Post();
        QCOMPARE(model.rowCount(), kDays + 1);
        QCOMPARE(row(kDays), QString("Tag 99999"));
        QCOMPARE(row(kDays - 1), expected[kDays - 1]);
        QCOMPARE(row(0), expected[0]);
    }

    // A grid scrolled through the whole table, with the tester watching: each row shown is the table's.
    void gridScrollsPastTheCache()
    {
        Dataset ds(db);
        ds.setTableName("Feiertage");
        ds.setIndexFieldNames("Beschreibung");
        ds.Open();
        DBGrid grid;
        QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        grid.setDataSource(&ds);
        grid.setColumns({{"Beschreibung", {}, 0, {}, 0}});
        grid.resize(400, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const QStringList expected = tableOrder();
        QScrollBar *bar = grid.verticalScrollBar();
        for (int value = 0; value <= bar->maximum(); value += bar->pageStep()) {
            bar->setValue(value);
            QCoreApplication::processEvents();
            const int top = grid.rowAt(0);
            QVERIFY(top >= 0);
            QCOMPARE(grid.model()->index(top, 0).data().toString(), expected[top]);
        }
        QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(ds.RecNo(), kDays);
        QCOMPARE(ds.value("Beschreibung").toString(), expected.last());
        QTest::keyClick(&grid, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(ds.RecNo(), 1);
        QCOMPARE(ds.value("Beschreibung").toString(), expected.first());
        QVERIFY(prompts->shown.isEmpty());
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return lbtest::runOnBothEngines<TstDatasetModel>(argc, argv);
}
#include "tst_datasetmodel.moc"
