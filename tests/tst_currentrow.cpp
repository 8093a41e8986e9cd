// Where the current row lands after the last row is deleted or a new row at the end is cancelled: on
// the row that is now last, shown in the controls bound to the dataset. Done on the dataset itself and
// through an editable grid's keys (Ctrl+Del; Down on the last row, then Esc).
#include "core/controls/DbControls.h"
#include "core/controls/DbGrid.h"
#include "core/data/Db.h"
#include "core/data/Prompter.h"
#include "support/EngineTest.h"

#include <QtTest>

using namespace lb;

// Every case runs on SQLite and on PostgreSQL (see main).
class TstCurrentRow : public lbtest::EngineTest {
    Q_OBJECT
    QSqlDatabase db;
    ScriptedPrompter prompts;
    Dataset *ds = nullptr;
    DBGrid *grid = nullptr;
    DBEdit *edit = nullptr;

    // The dataset holds `rows` rows and its last one, `description`, is current: in the dataset, the edit
    // and the grid (when there is one).
    void onLastRow(int rows, const QString &description)
    {
        QCOMPARE(ds->state(), Dataset::State::Browse);
        QCOMPARE(ds->RecordCount(), rows);
        QCOMPARE(ds->RecNo(), rows);
        QCOMPARE(ds->value("Beschreibung").toString(), description);
        QCOMPARE(edit->text(), description);
        if (grid) {
            QCOMPARE(grid->model()->rowCount(), rows);
            QCOMPARE(grid->currentIndex().row(), rows - 1);
            QCOMPARE(grid->datasetModel()->currentRow(), rows - 1);
        }
    }

    // Each case is done on the dataset itself and through the grid's keys.
    static void routes()
    {
        QTest::addColumn<bool>("throughGrid");
        QTest::newRow("dataset") << false;
        QTest::newRow("grid") << true;
    }

    // The grid on the dataset, for the cases done through its keys. Without it the dataset alone must
    // land right: a grid would move the dataset to the row it keeps current.
    void route(bool throughGrid)
    {
        if (!throughGrid)
            return;
        grid = new DBGrid;
        grid->setDataSource(ds);
        grid->setReadOnly(false);
        QCOMPARE(grid->currentIndex().row(), 2);
    }

public:
    using EngineTest::EngineTest;

private slots:
    void init()
    {
        LBTEST_ENGINE_FOLDER(tf, m_dialect);
        setPrompter(&prompts);
        db = tf->openWork("rows");
        QString err;
        QVERIFY2(Db::exec(db,
                          "INSERT INTO Feiertage (Tag, Beschreibung) VALUES ('2026-01-01 00:00:00', 'Neujahr'), "
                          "('2026-04-03 00:00:00', 'Karfreitag'), ('2026-12-25 00:00:00', 'Weihnachten')",
                          {}, &err),
                 qPrintable(err));
        ds = new Dataset(db);
        ds->setTableName("Feiertage");
        ds->setIndexFieldNames("Tag");
        ds->Open();
        edit = new DBEdit;
        edit->setDataSource(ds, "Beschreibung");
        ds->Last();
        onLastRow(3, "Weihnachten");
    }
    void cleanup()
    {
        delete edit;
        delete grid;
        delete ds;
        edit = nullptr;
        grid = nullptr;
        ds = nullptr;
        setPrompter(nullptr);
        prompts.shown.clear();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("rows");
        delete tf;
        tf = nullptr;
    }

    void deleteLastRow_data() { routes(); }
    void deleteLastRow()
    {
        QFETCH(bool, throughGrid);
        route(throughGrid);
        if (throughGrid) {
            prompts.answers << Answer::Yes;
            QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
            QCOMPARE(prompts.last(), QString("Datensatz löschen?"));
        } else {
            ds->Delete();
        }
        QCOMPARE(Db::scalar(db, "SELECT count(*) FROM Feiertage").toInt(), 2);
        onLastRow(2, "Karfreitag");
        // And once more: the first row is the last one left.
        ds->Delete();
        onLastRow(1, "Neujahr");
    }

    void cancelAppendedRow_data() { routes(); }
    void cancelAppendedRow()
    {
        QFETCH(bool, throughGrid);
        route(throughGrid);
        if (throughGrid)
            QTest::keyClick(grid, Qt::Key_Down);
        else
            ds->Append();
        QCOMPARE(ds->state(), Dataset::State::Insert);
        if (grid)
            QCOMPARE(grid->model()->rowCount(), 4);
        QCOMPARE(edit->text(), QString());
        // Something typed into the new row: it is dropped all the same.
        QTest::keyClicks(edit, "Silvester");
        QCOMPARE(ds->value("Beschreibung").toString(), QString("Silvester"));
        if (throughGrid)
            QTest::keyClick(grid, Qt::Key_Escape);
        else
            ds->Cancel();
        QCOMPARE(Db::scalar(db, "SELECT count(*) FROM Feiertage").toInt(), 3);
        onLastRow(3, "Weihnachten");
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return lbtest::runOnBothEngines<TstCurrentRow>(argc, argv);
}
#include "tst_currentrow.moc"
