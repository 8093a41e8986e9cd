#include "core/controls/DbGrid.h"
#include "core/data/Db.h"
#include "core/data/Prompter.h"
#include "support/PaintCounter.h"
#include "support/ControlsFixture.h"

#include <QElapsedTimer>
#include <QGridLayout>
#include <QStyledItemDelegate>
#include <QHeaderView>
#include <QTabWidget>
#include <QtTest>
#include <set>

using namespace lb;
using lbtest::exec;

namespace {

// Counts the rows a view asks for, to prove it never walks the whole dataset.
class CountingModel : public DatasetModel {
public:
    using DatasetModel::DatasetModel;
    mutable std::set<int> rowsAsked;
    QVariant data(const QModelIndex &index, int role) const override
    {
        rowsAsked.insert(index.row());
        return DatasetModel::data(index, role);
    }
};

// Counts the cells a view measures.
class CountingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    mutable int measured = 0;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        ++measured;
        return QStyledItemDelegate::sizeHint(option, index);
    }
};

using lbtest::PaintCounter;

} // namespace

class TstDbGrid : public QObject {
    Q_OBJECT
    lbtest::ControlsFixture fx;
    QSqlDatabase &db = fx.db;
    ScriptedPrompter *&prompts = fx.prompts;

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void gridShowsRowsAndFormats();
    void gridColumnsFitTheirValues();
    void gridMeasuresCellsOnlyWhenTheyChange();
    void gridTextColumnTakesItsWidestCell_data();
    void gridTextColumnTakesItsWidestCell();
    void gridPaintsReadRowsOnce();
    void gridAndDatasetMoveTogether();
    void gridInsertRowAndEditing();
    void gridOnHiddenPageAttachesWhenShown();
    void gridRowTitlesAsWideAsTheHeaderMeasuresThem_data();
    void gridRowTitlesAsWideAsTheHeaderMeasuresThem();
    void gridOnMillionRowsAsksOnlyVisibleRows();
};

void TstDbGrid::initTestCase()
{
    lbtest::ControlsFixture::useBerlinTime();
}

void TstDbGrid::init()
{
    fx.open("grid");
}

void TstDbGrid::cleanup()
{
    fx.close();
}

void TstDbGrid::gridShowsRowsAndFormats()
{
    Dataset ds(db);
    ds.setTableName("Adr");
    ds.setIndexFieldNames("NAME1");
    ds.Open();
    ds.setDisplay("kmpreis", "Preis", 0, "#,##0.00");
    DBGrid grid;
    grid.setDataSource(&ds);
    auto *m = grid.datasetModel();
    QCOMPARE(m->rowCount(), ds.RecordCount());
    QCOMPARE(m->columnCount(), ds.FieldCount());
    const int price = ds.FieldIndex("kmpreis");
    QCOMPARE(m->headerData(price, Qt::Horizontal).toString(), QString("Preis"));
    QCOMPARE(m->index(0, price).data().toString(), QString("6.172,50")); // Albers, fifth inserted
    QCOMPARE(m->index(0, price).data(Qt::EditRole).toString(), QString("6172,5"));

    grid.setColumns({{"NAME1", "Name", 20, {}, 0}, {"kmpreis", {}, 0, "0", 0}, {"gibtsnicht", "?", 0, {}, 0}});
    QCOMPARE(m->columnCount(), 3);
    QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QString("Name"));
    QCOMPARE(m->index(1, 0).data().toString(), QString("Bauer"));
    QCOMPARE(m->index(1, 1).data().toString(), QString("2469")); // the column's mask wins
    QCOMPARE(m->index(1, 2).data().toString(), QString());
    QVERIFY(grid.columnWidth(0) > grid.columnWidth(2));

    Dataset days(db);
    days.setTableName("Feiertage");
    days.Open();
    days.setDisplay("Tag", "Tag", 0, "ddd dd/mm/yyyy");
    grid.setDataSource(&days);
    grid.setColumns({});
    QCOMPARE(m->rowCount(), 3);
    QCOMPARE(m->index(1, days.FieldIndex("Tag")).data().toString(), QString("Fr 03.04.2026"));
    ds.Close();
    days.Close();
    QCOMPARE(m->rowCount(), 0);
}

// Numbers and titles are never cut; text columns take the room the grid has left, up to what they need.
void TstDbGrid::gridColumnsFitTheirValues()
{
    exec(db, "UPDATE Adr SET NAME1 = 'Köhler-Schwarzenberger, Annemarie-Luise' WHERE KDNR = 10003");
    exec(db, "UPDATE Adr SET kmpreis = 1514312.75 WHERE KDNR = 10002");
    Dataset ds(db);
    ds.setTableName("Adr");
    ds.setIndexFieldNames("NAME1");
    ds.Open();
    ds.setDisplay("kmpreis", "Stundensatz in Euro", 0, "#,##0.00");
    DBGrid grid;
    grid.setDataSource(&ds);
    // A number with a set width wider than it needs keeps that width; a set width never cuts a title.
    grid.setColumns({{"NAME1", "Name", 6, {}, 0}, {"kmpreis", {}, 3, {}, 0}, {"KDNR", {}, 0, {}, 90},
                     {"km", QStringLiteral("Entfernung in Kilometern"), 0, {}, 20}});
    grid.resize(900, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // Resized, the text columns take the new room: the rows are painted once with their new widths, not again
    // once the view lays the widths out.
    QTest::qWait(20);
    PaintCounter counter;
    grid.viewport()->installEventFilter(&counter);
    const int nameWidth = grid.columnWidth(0);
    grid.resize(300, 300);
    QTest::qWait(50);
    QVERIFY(grid.columnWidth(0) != nameWidth);
    QCOMPARE(counter.paints, 1);
    grid.resize(900, 300);
    QTest::qWait(20);
    auto *m = grid.datasetModel();
    // As the view measures them: the cells through their delegate, the title through the header.
    const auto fits = [&](int column) {
        const QAbstractItemView *view = &grid;
        return grid.columnWidth(column) >= view->sizeHintForColumn(column) &&
               grid.columnWidth(column) >= grid.horizontalHeader()->sectionSizeHint(column);
    };
    QCOMPARE(m->index(1, 1).data().toString(), QString("1.514.312,75"));
    QVERIFY(fits(1));
    QVERIFY(fits(0)); // room enough: the long name shows whole
    QCOMPARE(grid.columnWidth(2), 90);
    QVERIFY(fits(3));

    // New rows with a wider amount: the column follows.
    exec(db, "UPDATE Adr SET kmpreis = 987654321.5 WHERE KDNR = 10001");
    ds.Close();
    ds.Open();
    QVERIFY(fits(1));

    // No room: the amount stays whole, the text column keeps its width.
    grid.resize(200, 300);
    QCoreApplication::processEvents();
    QVERIFY(fits(1));
    QVERIFY(!fits(0));

    // A value changed among the first rows, read again in place, counts at the next fitting (here a resize).
    exec(db, "UPDATE Adr SET kmpreis = 98765432109.25 WHERE KDNR = 10002");
    ds.Refresh();
    grid.resize(220, 300);
    QCoreApplication::processEvents();
    QVERIFY(fits(1));
}

// Resizing hands out the room again without measuring the cells anew, as do announcements that change no text
// and new rows whose texts were measured before; a text not measured yet is measured alone at the next fit,
// another font or another delegate measures every cell again.
void TstDbGrid::gridMeasuresCellsOnlyWhenTheyChange()
{
    Dataset ds(db);
    ds.setTableName("Adr");
    ds.setIndexFieldNames("NAME1");
    ds.Open();
    DBGrid grid;
    auto *delegate = new CountingDelegate(&grid);
    grid.setItemDelegate(delegate);
    grid.setDataSource(&ds);
    grid.setColumns({{"NAME1", "Name", 4, {}, 0}, {"KDNR", {}, 0, {}, 0}});
    grid.resize(600, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QVERIFY(delegate->measured > 0);
    const auto fitsName = [&] {
        const QAbstractItemView *view = &grid;
        return grid.columnWidth(0) >= view->sizeHintForColumn(0);
    };
    QVERIFY(fitsName());

    delegate->measured = 0;
    for (int w : {580, 620, 700, 640})
        grid.resize(w, 300);
    QCOMPARE(delegate->measured, 0);

    // Opened again on the same rows, fewer rows, a re-read or a move: every text was measured before.
    delegate->measured = 0;
    ds.Close();
    ds.Open();
    grid.resize(630, 300);
    ds.Refresh();
    ds.setRecNo(3);
    grid.resize(610, 300);
    ds.setFilter("KDNR <> 10002");
    ds.setFiltered(true);
    ds.setFiltered(false);
    QCOMPARE(delegate->measured, 0);

    // A longer name in a shown row: the next resize measures that name alone and gives the column what it needs.
    ds.setRecNo(2);
    ds.Edit();
    ds.setValue("NAME1", QStringLiteral("Bauer-Schwarzenberger-Hohenlohe, Annemarie-Luise"));
    ds.Post();
    QVERIFY(!fitsName());
    delegate->measured = 0;
    grid.resize(900, 300);
    QCOMPARE(delegate->measured, 1);
    QVERIFY(fitsName());

    // A bigger font measures every cell again, as does another delegate for a column.
    delegate->measured = 0;
    QFont big = grid.font();
    big.setPointSize(big.pointSize() * 2);
    grid.setFont(big);
    grid.resize(1000, 300);
    QVERIFY(delegate->measured >= ds.RecordCount());
    QVERIFY(fitsName());
    auto *numbers = new CountingDelegate(&grid);
    grid.setItemDelegateForColumn(1, numbers);
    ds.Close();
    ds.Open();
    QCOMPARE(numbers->measured, ds.RecordCount());
    QVERIFY(fitsName());
}

void TstDbGrid::gridTextColumnTakesItsWidestCell_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("more letters, narrower") << QStringList{"iiiiiiiiiiiiiiiiiiiiiiiiiiiiii", "WWWWWWWWWW", "lllll"};
    QTest::newRow("widest last") << QStringList{"Müller", "Maier", "Schwarzenberger-Hohenlohe"};
    // Two lines of narrow letters, longer than the widest one-line text when added up.
    QTest::newRow("a line break: its widest line")
        << QStringList{"WWWWWWWWWW", "iiiiiiiiiiiiiiiiiiiiiiiii\niiiiiiiiiiiiiiiiiiiiiiiii", "kurz"};
    QTest::newRow("one value") << QStringList{"Köhler"};
}

// With room to spare a text column is exactly as wide as the view measures its widest cell.
void TstDbGrid::gridTextColumnTakesItsWidestCell()
{
    QFETCH(QStringList, texts);
    QStringList selects;
    for (const QString &t : texts)
        selects << QStringLiteral("SELECT '%1' AS Text").arg(t);
    Dataset ds(db);
    ds.setSql(selects.join(QStringLiteral(" UNION ALL ")));
    ds.Open();
    DBGrid grid;
    grid.setDataSource(&ds);
    grid.setColumns({{"Text", "T", 0, {}, 10}});
    grid.resize(1200, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    const QAbstractItemView *view = &grid;
    QCOMPARE(grid.columnWidth(0), view->sizeHintForColumn(0));
}

// Rows read anew (a list rebuilt) are painted once, not again when the view lays its rows out afterwards; a
// move paints the two rows, not the whole view.
void TstDbGrid::gridPaintsReadRowsOnce()
{
    Dataset ds(db);
    ds.setSql(QStringLiteral("SELECT NAME1, KDNR FROM Adr ORDER BY NAME1"));
    ds.Open();
    DBGrid grid;
    grid.setDataSource(&ds);
    grid.resize(600, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QTest::qWait(20);
    PaintCounter counter;
    grid.viewport()->installEventFilter(&counter);
    ds.Close();
    ds.setSql(QStringLiteral("SELECT NAME1, KDNR FROM Adr WHERE KDNR > 10001 ORDER BY NAME1"));
    ds.Open();
    QTest::qWait(50);
    QCOMPARE(counter.paints, 1);
    QCOMPARE(grid.verticalHeader()->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("▶"));

    QRect painted;
    struct Region : QObject {
        QRect *into;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                *into |= static_cast<QPaintEvent *>(e)->rect();
            return false;
        }
    } region;
    region.into = &painted;
    grid.viewport()->installEventFilter(&region);
    ds.setRecNo(2);
    QTest::qWait(50);
    QVERIFY(!painted.isEmpty());
    QVERIFY2(painted.height() <= 2 * grid.rowHeight(0) + 2, qPrintable(QString::number(painted.height())));
}

void TstDbGrid::gridAndDatasetMoveTogether()
{
    Dataset ds(db);
    ds.setTableName("Adr");
    ds.Open();
    DBGrid grid;
    grid.setDataSource(&ds);
    QSignalSpy activated(&grid, &DBGrid::rowActivated);
    QSignalSpy titles(&grid, &DBGrid::titleClicked);
    grid.resize(700, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QCOMPARE(grid.currentIndex().row(), 0);

    const QModelIndex third = grid.model()->index(2, 1);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(third).center());
    QCOMPARE(ds.RecNo(), 3);
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(third).center());
    QCOMPARE(activated.size(), 1);
    QCOMPARE(ds.state(), Dataset::State::Browse); // read-only: no editor, no edit

    ds.setRecNo(5);
    QCOMPARE(grid.currentIndex().row(), 4);
    QVERIFY(grid.selectionModel()->isRowSelected(4, {}));
    QCOMPARE(grid.model()->headerData(4, Qt::Vertical).toString(), QString("▶"));

    const int nameCol = ds.FieldIndex("NAME1");
    QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(grid.horizontalHeader()->sectionViewportPosition(nameCol) + 5, 5));
    QCOMPARE(titles.size(), 1);
    QCOMPARE(titles[0][0].toString(), QString("NAME1"));
}

// A grid on a page not shown yet takes its model into the view only when the page shows; it shows the rows
// and the current row the dataset has then, and follows it from there. Asked for its current row before,
// it answers from the dataset as a shown grid would.
void TstDbGrid::gridOnHiddenPageAttachesWhenShown()
{
    Dataset ds(db);
    ds.setTableName("Adr");
    ds.setIndexFieldNames("NAME1");
    ds.Open();
    QTabWidget tabs;
    tabs.addTab(new QWidget, "Details");
    auto *page = new QWidget;
    auto *grid = new DBGrid(page);
    (new QGridLayout(page))->addWidget(grid);
    tabs.addTab(page, QStringLiteral("Übersicht"));
    grid->setDataSource(&ds);
    grid->setColumns({{"NAME1", "Name", 0, {}, 150}, {"kmpreis", {}, 10, {}, 0}});
    tabs.resize(500, 300);
    tabs.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabs));
    QVERIFY(!grid->isAttached());

    // Changes while the page is hidden: fewer rows, another current row.
    ds.setFilter("KDNR <> 10002");
    ds.setFiltered(true);
    ds.setRecNo(3); // Meier
    tabs.setCurrentWidget(page);
    QVERIFY(grid->isAttached());
    QCOMPARE(grid->model()->rowCount(), 4);
    QCOMPARE(grid->model()->index(0, 0).data().toString(), QString("Albers"));
    QCOMPARE(grid->currentIndex().row(), 2);
    QVERIFY(grid->selectionModel()->isRowSelected(2, {}));
    QCOMPARE(grid->columnWidth(0), 150);

    // And after it shows.
    ds.setFiltered(false);
    QCOMPARE(grid->model()->rowCount(), 5);
    ds.setRecNo(5);
    QCOMPARE(grid->currentIndex().row(), 4);
    QCOMPARE(grid->model()->index(4, 0).data().toString(), QString("Zander"));

    // A long list moved while unseen shows its current row at the top, as a grid attached all along did.
    for (int i = 0; i < 60; ++i)
        exec(db, "INSERT INTO Feiertage (Tag, Beschreibung) VALUES (?, ?)",
             {QStringLiteral("2030-01-01 00:00:00"), QStringLiteral("Tag %1").arg(i, 2, 10, QChar('0'))});
    Dataset days(db);
    days.setTableName("Feiertage");
    days.setIndexFieldNames("Beschreibung");
    days.Open();
    auto *longPage = new QWidget;
    auto *longGrid = new DBGrid(longPage);
    (new QGridLayout(longPage))->addWidget(longGrid);
    tabs.addTab(longPage, QStringLiteral("Tage"));
    longGrid->setDataSource(&days);
    days.setRecNo(31); // "Tag 30"
    tabs.setCurrentWidget(longPage);
    QCOMPARE(longGrid->rowAt(0), 30);

    // Never shown: read through the grid, as windows do before they show.
    DBGrid hidden;
    hidden.setDataSource(&ds);
    ds.setRecNo(2);
    QCOMPARE(hidden.currentIndex().row(), 1);
    QCOMPARE(hidden.model()->rowCount(), 5);
    ds.setRecNo(4);
    QCOMPARE(hidden.currentIndex().row(), 3);
    QVERIFY(hidden.selectionModel()->isRowSelected(3, {}));
    QVERIFY(prompts->shown.isEmpty());
}

void TstDbGrid::gridInsertRowAndEditing()
{
    Dataset ds(db);
    ds.setTableName("Feiertage");
    ds.setIndexFieldNames("Tag");
    ds.Open();
    DBGrid grid;
    grid.setDataSource(&ds);
    grid.setColumns({{"Tag", {}, 0, "dd/mm/yyyy", 0}, {"Beschreibung", {}, 0, {}, 150}});
    QCOMPARE(grid.columnWidth(1), 150);
    auto *m = grid.datasetModel();
    QVERIFY(!(m->flags(m->index(0, 1)) & Qt::ItemIsEditable));
    grid.setReadOnly(false);
    QVERIFY(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);

    // In-place editing of another row moves there and edits it.
    QVERIFY(m->setData(m->index(1, 1), "Karfreitag (bundesweit)"));
    QCOMPARE(ds.RecNo(), 2);
    QCOMPARE(ds.state(), Dataset::State::Edit);
    QCOMPARE(m->index(1, 1).data().toString(), QString("Karfreitag (bundesweit)"));
    QVERIFY(!m->setData(m->index(1, 0), "kein Datum"));
    QCOMPARE(prompts->shown.size(), 1);
    ds.Post();

    // A new row shows at its place until posted; leaving it unfilled drops it.
    ds.setRecNo(2);
    ds.Insert();
    QCOMPARE(m->rowCount(), 4);
    QCOMPARE(m->currentRow(), 1);
    QCOMPARE(m->headerData(1, Qt::Vertical).toString(), QString("*"));
    QCOMPARE(m->index(1, 1).data().toString(), QString());
    QCOMPARE(m->index(2, 1).data().toString(), QString("Karfreitag (bundesweit)"));
    QVERIFY(m->moveToRow(3));
    QCOMPARE(ds.state(), Dataset::State::Browse);
    QCOMPARE(m->rowCount(), 3);
    QCOMPARE(ds.RecNo(), 3); // the row that was shown fourth
    QCOMPARE(ds.value("Beschreibung").toString(), QString("Weihnachten"));

    ds.Append();
    QCOMPARE(m->rowCount(), 4);
    QVERIFY(m->setData(m->index(3, 0), "31.12.26"));
    QVERIFY(m->setData(m->index(3, 1), "Silvester"));
    QVERIFY(CommitControls(&ds));
    ds.Post();
    QCOMPARE(m->rowCount(), 4);
    QCOMPARE(Db::scalar(db, "SELECT Tag FROM Feiertage WHERE Beschreibung = 'Silvester'").toString(),
             QString("2026-12-31 00:00:00"));
    QCOMPARE(m->index(3, 0).data().toString(), QString("31.12.2026"));

    // Keys of an editable grid: Down on the last row appends once, Esc drops it, Ctrl+Del asks.
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(ds.state(), Dataset::State::Insert);
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(m->rowCount(), 5);
    QTest::keyClick(&grid, Qt::Key_Escape);
    QCOMPARE(ds.state(), Dataset::State::Browse);
    QCOMPARE(m->rowCount(), 4);
    prompts->answers << Answer::No;
    QTest::keyClick(&grid, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(prompts->last(), QString("Datensatz löschen?"));
    QCOMPARE(ds.RecordCount(), 4);
    grid.setReadOnly(true);
    QTest::keyClick(&grid, Qt::Key_Insert);
    QCOMPARE(ds.state(), Dataset::State::Browse);
}

void TstDbGrid::gridRowTitlesAsWideAsTheHeaderMeasuresThem_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("recNo"); // 0: none
    QTest::addColumn<char>("state");  // b: browse, e: edit, i: insert
    QTest::newRow("one row") << 1 << 1 << 'b';
    QTest::newRow("first") << 250 << 1 << 'b';
    QTest::newRow("second") << 250 << 2 << 'b';
    QTest::newRow("among the first hundred, edited") << 250 << 100 << 'e';
    QTest::newRow("in the middle") << 250 << 125 << 'b';
    QTest::newRow("just before the last hundred") << 250 << 150 << 'b';
    QTest::newRow("among the last hundred, inserted") << 250 << 200 << 'i';
    QTest::newRow("last") << 250 << 250 << 'b';
    QTest::newRow("empty, inserted") << 0 << 0 << 'i';
}

// The row titles are empty but the current row's mark: the grid's row header is exactly as wide as a header that
// measures every title it would look at.
void TstDbGrid::gridRowTitlesAsWideAsTheHeaderMeasuresThem()
{
    QFETCH(int, rows);
    QFETCH(int, recNo);
    QFETCH(char, state);
    exec(db, "DELETE FROM Feiertage");
    exec(db, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                            "INSERT INTO Feiertage (Tag, Beschreibung) SELECT '2026-01-01 00:00:00', 'Tag ' || i "
                            "FROM n WHERE %1 > 0")
                 .arg(rows));
    Dataset ds(db);
    ds.setTableName("Feiertage");
    ds.Open();
    QCOMPARE(ds.RecordCount(), rows);
    if (recNo > 0)
        ds.setRecNo(recNo);
    if (state == 'e')
        ds.Edit();
    else if (state == 'i')
        ds.Insert();
    DBGrid grid;
    grid.setDataSource(&ds);
    QHeaderView measuring(Qt::Vertical);
    measuring.setModel(grid.model());
    QCOMPARE(grid.verticalHeader()->sizeHint(), measuring.sizeHint());
    if (state != 'b')
        ds.Cancel();
}

void TstDbGrid::gridOnMillionRowsAsksOnlyVisibleRows()
{
    exec(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
             "INSERT INTO Feiertage (Tag, Beschreibung) SELECT '2026-01-01 00:00:00', 'Tag ' || i FROM n");
    Dataset ds(db);
    ds.setTableName("Feiertage");
    ds.Open();
    QCOMPARE(ds.RecordCount(), 1000003);

    QElapsedTimer timer;
    timer.start();
    QTableView view;
    CountingModel model;
    model.setDataset(&ds);
    view.setModel(&model);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.resize(500, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.scrollToBottom();
    QCoreApplication::processEvents();
    QVERIFY(!model.rowsAsked.empty());
    QVERIFY2(model.rowsAsked.size() < 200, qPrintable(QString::number(model.rowsAsked.size())));
    QVERIFY(*model.rowsAsked.rbegin() >= 1000000);

    DBGrid grid;
    grid.setDataSource(&ds);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    ds.Last();
    QCOMPARE(grid.currentIndex().row(), 1000002);
    QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
}

QTEST_MAIN(TstDbGrid)
#include "tst_dbgrid.moc"
