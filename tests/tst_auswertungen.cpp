// The customer monthly statistics and the hours archive.
#include "core/app/Globals.h"
#include "core/app/WindowRegistry.h"
#include "core/controls/EntryEdit.h"
#include "core/controls/Modal.h"
#include "core/controls/Shell.h"
#include "support/RecordingOpener.h"
#include "core/data/Codec.h"
#include "core/data/Dataset.h"
#include "customers/Adressliste.h"
#include "records/MonatStatistik.h"
#include "records/Stundenarchiv.h"
#include "reports/PrintSetup.h"
#include "support/EngineTest.h"
#include "support/ModalRunner.h"
#include "support/StatisticsEnv.h"

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QGraphicsTextItem>
#include <QValueAxis>

using namespace lb;
using lbtest::RecordingOpener;

namespace {

// The built program folder, where the 3-D module lies.
QString g_programDir;
// Whether the 3-D library was in the process before any test ran.
bool g_3dAtStart = true;

// Searches the text of the process's own memory map for the library's name, so part of the file
// name is enough. If the map cannot be opened, as on a system without /proc, the answer is false,
// which reads the same as "not loaded".
bool mapped(const char *library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

// The labels a value axis shows, from the bottom, in its label format.
QStringList axisLabels(const QValueAxis *axis)
{
    QStringList labels;
    // The ticks are spread evenly with both ends included, so the step is the range divided by
    // ticks - 1. With 0 to 5 and 6 ticks the step is 1. The division relies on at least two ticks,
    // the least a QValueAxis accepts.
    const int ticks = axis->tickCount();
    for (int i = 0; i < ticks; ++i)
        labels << QString::asprintf(qPrintable(axis->labelFormat()),
                                    axis->min() + i * (axis->max() - axis->min()) / (ticks - 1));
    return labels;
}

// Customers 10001 "Eins" and 10002 "Zwei"; 10001's work records: 1 January 2024 00:00, 31 December 2024 16:00
// (1234.5 h) and 1 January 2025 00:00; 10002's in June 2024.
void seedRecords(QSqlDatabase db)
{
    // A failing QVERIFY2 leaves just this function. The failure is recorded, but the calling test
    // goes on with whatever rows were written before it.
    QString err;
    QVERIFY2(Db::exec(db, QStringLiteral("INSERT INTO Adr (KDNR, NAME1) VALUES (10001, 'Eins'), (10002, 'Zwei')"), {}, &err),
             qPrintable(err));
    // Records 1 and 3 lie exactly on midnight of 1 January, one at each end of 2024, so a wrong
    // comparison at either end of the year changes a sum. Worked and billed hours differ in
    // records 1 and 2, which exposes swapped columns; they are equal in record 3, which the
    // picture test needs.
    QVERIFY2(Db::exec(db, QStringLiteral("INSERT INTO Std (id, adrkdnr, Mitarbeiter, Datum, DauerReal, DauerAbrechnung) VALUES "
                                         "(1, 10001, 1, '2024-01-01 00:00:00', 1, 1.5), "
                                         "(2, 10001, 1, '2024-12-31 16:00:00', 1234.5, 2), "
                                         "(3, 10001, 1, '2025-01-01 00:00:00', 5, 5), "
                                         "(4, 10002, 1, '2024-06-01 00:00:00', 7, 7)"),
                      {}, &err),
             qPrintable(err));
}

// Employees Adler (1), Meier without first name (2), Berg (3, from March on); projects 30 of "Eins" and 31 of
// "Zwei". Net amounts 2024: Adler January 100, March 50 (31 March 18:00), May -10; Meier January 120, April
// 0.004; Berg March 60. Adler December 2023: 70.
void seedArchive(QSqlDatabase db)
{
    QString err;
    // The statements run one by one, so a failure names its own error. A net amount is billed
    // hours times rate times surcharge factor: record 2 gives 1 * 80 * 1.5 = 120 and record 4
    // gives 1 * 40 * 1.25 = 50.
    for (const char *sql :
         {"INSERT INTO Adr (KDNR, NAME1) VALUES (10001, 'Eins'), (10002, 'Zwei')",
          "INSERT INTO System_MA (id, Name, Vorname, Kuerzel, Aktiv) VALUES (1, 'Adler', 'Anna', 'AA', 1), "
          "(2, 'Meier', NULL, 'ME', 1), (3, 'Berg', 'Bernd', 'BB', 1)",
          "INSERT INTO Projekt (id, Nr, adrKdnr, Titel) VALUES (30, 701, 10001, 'Netzwerk'), (31, 702, 10002, 'Server')",
          "INSERT INTO StdArchiv (id, Mitarbeiter, Projektid, Typ, Datum, Inhalt, DauerAbrechnung, Stundensatz, Zuschlagfaktor) VALUES "
          "(1, 1, 30, 2, '2024-01-10 08:00:00', 'eins', 2, 50, 1), "
          "(2, 2, 31, 2, '2024-01-11 08:00:00', 'zwei', 1, 80, 1.5), "
          "(3, 3, 30, 2, '2024-03-05 08:00:00', 'drei', 1, 60, 1), "
          "(4, 1, 31, 2, '2024-03-31 18:00:00', 'vier', 1, 40, 1.25), "
          "(5, 2, 30, 2, '2024-04-01 00:00:00', 'fuenf', 0.004, 1, 1), "
          "(6, 1, 30, 2, '2024-05-02 00:00:00', 'sechs', -1, 10, 1), "
          "(7, 1, 30, 2, '2023-12-31 10:00:00', 'sieben', 1, 70, 1)"})
        QVERIFY2(Db::exec(db, QString::fromUtf8(sql), {}, &err), qPrintable(err));
}

QList<int> column(Dataset *ds, const char *field)
{
    QList<int> out;
    const int f = ds->FieldIndex(QLatin1String(field));
    for (int r = 0; r < ds->RecordCount(); ++r)
        out << qRound(ds->valueAt(r, f).toDouble());
    return out;
}

// The counterpart of column() for text, again in dataset order and unrounded. A null value comes
// out as an empty string.
QStringList texts(Dataset *ds, const char *field)
{
    QStringList out;
    const int f = ds->FieldIndex(QLatin1String(field));
    for (int r = 0; r < ds->RecordCount(); ++r)
        out << ds->valueAt(r, f).toString();
    return out;
}

// Lists the entries in the order the box shows them, so the position of the "all" entry and the
// sorting are checked with the names.
QStringList items(QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// A cell that has no item and a cell whose item holds no text both give an empty string, so the
// tests do not depend on which of the two the grid uses for a blank.
QStringList row(QTableWidget *grid, int r)
{
    QStringList out;
    for (int c = 0; c < grid->columnCount(); ++c)
        out << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
    return out;
}

} // namespace

// Each test first calls start(), which builds the environment with database, prompter and folder,
// and then opens its window. cleanup() takes all of it down again, so no window or hook passes
// from one test to the next. The members are made for one engine, m_dialect, and main() runs the
// class on both.
class TstAuswertungen : public lbtest::EngineTest {
    Q_OBJECT
    std::unique_ptr<lbtest::StatisticsEnv> env;

    // The date given here, 15 July 2024, goes with the expectations that the windows open on 2024.
    // The prompter installed is a member of env, so it has to be uninstalled before env is
    // destroyed. An empty function as seed stands for a database without test rows.
    void start(const std::function<void(QSqlDatabase)> &seed)
    {
        env = std::make_unique<lbtest::StatisticsEnv>(m_dialect, QDate(2024, 7, 15), seed);
        setPrompter(&env->prompter);
    }
    // Imitates a user's choice. setCurrentIndex() does not emit activated(), which Qt keeps for
    // user interaction, so the signal is sent by hand; without it a handler connected to
    // activated() would not run. A text not in the list fails here instead of selecting index -1.
    void choose(QComboBox *box, const QString &text)
    {
        const int i = box->findText(text);
        QVERIFY2(i >= 0, qPrintable(text));
        box->setCurrentIndex(i);
        emit box->activated(i);
    }

public:
    using EngineTest::EngineTest;

private slots:
    void init() { LBTEST_NEED_SERVER(m_dialect); }
    // Runs after each test and each data row, also when one failed halfway, so it cannot assume
    // which windows or hooks exist. Deleting a null window pointer does nothing.
    void cleanup()
    {
        // The windows go first, while the database and the prompter they work with still exist.
        // env follows after setPrompter(nullptr), because the prompter lives inside it.
        delete FMonatStatistik;
        delete fStundenarchiv;
        // The opener is a local variable of the test that set it and is gone once that test
        // returns, so the pointer must not reach the next test.
        setShellOpener(nullptr);
        SetModalRunner({});
        setPrompter(nullptr);
        env.reset();
        // Undoes the empty folder of the "module missing" row; otherwise the tests after it would
        // open the statistics without the 3-D chart that chartShowsBoth() requires.
        SetBars3DFolder(g_programDir);
    }

    // Opening a window a second time by its registered name must lead to the object that is
    // already there. Both names are tried in one test, so the second window opens while the first
    // still exists.
    void openedFromMainWindowOnce()
    {
        start(seedArchive);
        RegisterRecordWindows();
        for (const char *name : {WindowName::CustomerStatistics, WindowName::HoursArchive}) {
            QVERIFY(OpenRegisteredWindow(QLatin1String(name)));
            QWidget *first = name == WindowName::HoursArchive ? static_cast<QWidget *>(fStundenarchiv) : FMonatStatistik;
            QVERIFY(first);
            QVERIFY(OpenRegisteredWindow(QLatin1String(name)));
            QCOMPARE(name == WindowName::HoursArchive ? static_cast<QWidget *>(fStundenarchiv) : FMonatStatistik, first);
        }
        QVERIFY(env->prompter.shown.isEmpty());
    }

    // --- customer monthly statistics -----------------------------------------------------------------

    void monthlyWithoutCustomer()
    {
        // No customer is chosen, so the seeded records, which belong to 10001 and 10002, must not
        // be counted. The sums stay zero although the database holds hours for 2024.
        start(seedRecords);
        TFMonatStatistik *w = TFMonatStatistik::Open();
        QCOMPARE(w->windowTitle(), QStringLiteral("Monatliche Kundenauswertung"));
        QCOMPARE(w->sKunde->text(), QStringLiteral("(..)"));
        QCOMPARE(w->sjahr->value(), 2024);
        // No hours, before the first evaluation and after it: the axis reads 0 to 5 in whole, distinct numbers.
        const auto *axis = qobject_cast<QValueAxis *>(w->Chart1->chart()->axes(Qt::Vertical).value(0));
        // The axis is fetched once and read again after the evaluation, so the evaluation has to
        // adjust this axis object and not put another in its place.
        QVERIFY(axis);
        QCOMPARE(axisLabels(axis), QStringList({"0", "1", "2", "3", "4", "5"}));
        w->Button1->click();
        const QStringList lines = w->Memo->toPlainText().split(QLatin1Char('\n'));
        // One heading and twelve months make thirteen lines, so lines[m] is the line of month m
        // without any offset.
        QCOMPARE(lines.size(), 13);
        QCOMPARE(lines[0], QStringLiteral("Monat;Real;Abrechnung"));
        QCOMPARE(lines[3], QStringLiteral("März; 0,00 h; 0,00 h"));
        for (int m = 1; m <= 12; ++m)
            QVERIFY(lines[m].endsWith(QLatin1String("; 0,00 h; 0,00 h")));
        QCOMPARE(w->Chart1->chart()->title(), QStringLiteral("(..) 2024"));
        QCOMPARE(axisLabels(axis), QStringList({"0", "1", "2", "3", "4", "5"}));
        QVERIFY(env->prompter.shown.isEmpty());
        // At its least width the chart shows every month's name whole ("Apr", not "A…").
        w->resize(300, 400);
        // The axis lays out and shortens its labels for the size at hand, so the window has to be
        // on screen before the labels are read.
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QStringList shown;
        // The axis labels are text items in the chart's scene. A label too wide for its place has
        // its shortened text in the item, so the search below for the exact month name fails on
        // it.
        for (const QGraphicsItem *item : w->Chart1->scene()->items())
            if (const auto *text = dynamic_cast<const QGraphicsTextItem *>(item))
                shown << text->toPlainText();
        for (const char *month : {"Jan", "Apr", "Aug", "Sep", "Dez"})
            QVERIFY2(shown.contains(QLatin1String(month)), qPrintable(shown.join(QLatin1Char('|'))));
    }

    // The 3-D library comes with the statistics window, from its module, not with the program; without the
    // module the window shows, evaluates and prints the flat chart alone.
    void threeDModule_data()
    {
        QTest::addColumn<bool>("present");
        QTest::newRow("module present") << true;
        QTest::newRow("module missing") << false;
    }

    void threeDModule()
    {
        QFETCH(bool, present);
        // The flag was taken in main() before any test, so the check also holds when this test
        // runs for the second engine, after windows have already loaded the library.
        QVERIFY2(!g_3dAtStart, "the 3-D library was loaded before any window");
        QTemporaryDir empty;
        // The folder has to be changed before the window opens, because opening is what looks for
        // the module. The temporary directory lives until the end of the function, so the path
        // stays valid throughout.
        if (!present)
            SetBars3DFolder(empty.path());
        start(seedRecords);
        TFMonatStatistik *w = TFMonatStatistik::Open();
        QCOMPARE(bool(w->Chart3D), present);
        if (present) {
            QVERIFY(mapped("libQt6DataVisualization"));
            return;
        }
        // This row asks the window and not the process map: the row before it has loaded the
        // library, which may still be mapped.
        QVERIFY(!TFMonatStatistik::Can3D());
        QCOMPARE(w->Splitter1->widget(1), w->Chart1);
        QVERIFY(!w->Chart1->isHidden());
        // The customer number is set directly, without the picker. In 2025 the customer has just
        // record 3, with 5 worked and 5 billed hours in January, so both bars are equally high for
        // the picture check.
        w->CustomerKdNr = 10001;
        w->sjahr->setValue(2025);
        w->Button1->click();
        QCOMPARE(w->Series1->at(0), 5.0);
        QCOMPARE(w->Series2->at(0), 5.0);
        pictureShowsBoth(w);
        QVERIFY(env->prompter.shown.isEmpty());
    }

    // "before" is fitted first and "top" second; "maximum" is the axis end expected after the
    // second. The top never comes out below 5, so 0 and 0.4 both give 5, while 4.6 gives 6. The
    // last two rows make sure that a large earlier maximum does not remain.
    void valueAxis_data()
    {
        QTest::addColumn<double>("before");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("maximum");
        QTest::newRow("no data") << 0.0 << 0.0 << 5.0;
        QTest::newRow("under one") << 0.0 << 0.4 << 5.0;
        QTest::newRow("just under five") << 0.0 << 4.6 << 6.0;
        QTest::newRow("large") << 0.0 << 1234.5 << 1500.0;
        QTest::newRow("no data after large") << 1234.5 << 0.0 << 5.0;
        QTest::newRow("small after large") << 1234.5 << 2.0 << 5.0;
    }

    void valueAxis()
    {
        QFETCH(double, before);
        QFETCH(double, top);
        QFETCH(double, maximum);
        QChart chart;
        auto *axis = new QValueAxis;
        axis->setLabelFormat(QStringLiteral("%.0f"));
        // The chart takes ownership of the axis here and deletes it at the end of the test, so the
        // axis needs no delete of its own.
        chart.addAxis(axis, Qt::AlignLeft);
        // Fitting twice mirrors a window that evaluates again: the axis keeps its range and tick
        // count from the first call, and the second must replace both as needed.
        FitValueAxis(axis, before);
        FitValueAxis(axis, top);
        QCOMPARE(axis->min(), 0.0);
        QCOMPARE(axis->max(), maximum);
        // Every label a whole number of its own.
        const QStringList labels = axisLabels(axis);
        // The set drops duplicates, so equal sizes mean distinct labels. With a step of 0.5 the
        // format "%.0f" would print 0 and 0.5 both as "0" and the sizes would differ.
        QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());
        // Reading the label back has to give the exact position of its tick. This catches a label
        // that is distinct but rounded, such as "2" standing at 1.5.
        for (int i = 0; i < labels.size(); ++i)
            QCOMPARE(labels[i].toDouble(), axis->min() + i * (axis->max() - axis->min()) / (axis->tickCount() - 1));
    }

    void monthlyOfCustomer()
    {
        start(seedRecords);
        TFMonatStatistik *w = TFMonatStatistik::Open();
        {
            // Chosen in the customer picker; a cancelled choice changes nothing.
            bool confirm = false;
            // The script acts on the picker in place of a user. It holds "confirm" by reference,
            // so the same script cancels on the first click and accepts on the second. In both
            // runs customer 10001 is located first, which shows that a located row alone does not
            // count as a choice.
            lbtest::ModalScript runner([&](QDialog &d) {
                auto &dlg = dynamic_cast<TFAdressliste &>(d);
                QVERIFY(dlg.QAdressen->Locate(QStringLiteral("KdNr"), 10001));
                lbtest::click(d, confirm ? "Button1" : "Button2");
            });
            w->BKunde->click();
            QCOMPARE(w->CustomerKdNr, 0);
            QCOMPARE(w->sKunde->text(), QStringLiteral("(..)"));
            confirm = true;
            w->BKunde->click();
        }
        QCOMPARE(w->CustomerKdNr, 10001);
        QCOMPARE(w->sKunde->text(), QStringLiteral("Eins"));
        QCOMPARE(w->sKunde->toolTip(), QStringLiteral("Eins"));
        w->Button1->click();
        // 31 December 16:00 in, 1 January of the following year out, another customer's June out.
        QStringList lines = w->Memo->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lines[1], QStringLiteral("Januar; 1,00 h; 1,50 h"));
        QCOMPARE(lines[6], QStringLiteral("Juni; 0,00 h; 0,00 h"));
        QCOMPARE(lines[12], QStringLiteral("Dezember; 1.234,50 h; 2,00 h"));
        QCOMPARE(w->Dauerreal[11], 1234.5);
        QCOMPARE(w->Chart1->chart()->title(), QStringLiteral("Eins 2024"));
        // The pairs are the January and December sums, first worked and then billed hours.
        chartShowsBoth(w, {1, 1234.5}, {1.5, 2});

        // The export writes the thirteen lines, each ended by CR LF; an edited memo as edited.
        const QString file = env->folder.file(QStringLiteral("monat"));
        // The queued answer is a file name without extension, and the file is then read with
        // ".txt" added. The second export queues the name with ".txt", which must not be extended
        // again.
        env->prompter.texts << file;
        w->SpeedButton1->click();
        QByteArray expected = "Monat;Real;Abrechnung\r\n";
        // The file is in Windows-1252, where the umlaut in "März" is one byte, so the expected
        // lines are converted before they are compared as bytes.
        for (int m = 1; m <= 12; ++m)
            expected += ToWin1252(lines[m]) + "\r\n";
        QCOMPARE(lbtest::StatisticsEnv::fileBytes(file + QStringLiteral(".txt")), expected);
        QCOMPARE(expected.count("\r\n"), 13);

        w->Memo->setPlainText(QStringLiteral("März;1\nnur das\n"));
        env->prompter.texts << file + QStringLiteral(".txt");
        w->SpeedButton1->click();
        // The memo text ended with a line break, yet no empty third line is written: each of the
        // two lines gets one CR LF and nothing follows.
        QCOMPARE(lbtest::StatisticsEnv::fileBytes(file + QStringLiteral(".txt")), QByteArray("M\xE4rz;1\r\nnur das\r\n"));

        // Another year: the new sums replace the old.
        w->sjahr->setValue(2025);
        w->Button1->click();
        lines = w->Memo->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(lines[1], QStringLiteral("Januar; 5,00 h; 5,00 h"));
        QCOMPARE(lines[12], QStringLiteral("Dezember; 0,00 h; 0,00 h"));
        // December held 1234.5 worked hours for 2024 and must be 0 now, so sums left over from the
        // previous evaluation would show here.
        chartShowsBoth(w, {5, 0}, {5, 0});
        pictureShowsBoth(w);
        QVERIFY(env->prompter.shown.isEmpty());
    }

    // Both series in the chart, both visible. `real` and `billed` hold the January and December sums.
    void chartShowsBoth(TFMonatStatistik *w, QPair<double, double> real, QPair<double, double> billed)
    {
        // The 3-D rows, held by the module's chart: worked hours in front (row 0, red), billed hours behind
        // (row 1, green).
        const Bars3D *bars = w->Chart3D.get();
        // Returns from the helper before the pointer is used, so a missing module gives a message
        // and not a crash.
        QVERIFY2(bars, "the 3-D module did not load");
        QCOMPARE(bars->rowCount(), 2);
        QCOMPARE(bars->rowLabels(), (QStringList{"Real", "Abrechnung"}));
        QCOMPARE(bars->columnLabels().size(), 12);
        QCOMPARE(bars->columnLabels().value(11), QStringLiteral("Dez"));
        // The 3-D chart holds its values as float, so the expected sums are converted to the same
        // type. 1234.5 has an exact float value, so nothing is lost. Columns count months from 0:
        // column 0 is January, column 11 December.
        QCOMPARE(bars->value(0, 0), float(real.first));
        QCOMPARE(bars->value(0, 11), float(real.second));
        QCOMPARE(bars->value(1, 0), float(billed.first));
        QCOMPARE(bars->value(1, 11), float(billed.second));
        QCOMPARE(bars->rowColors(), (QList<QColor>{QColor(0xFF0000), QColor(0x008000)}));
        // The flat bars stand side by side in one series, neither covers the other.
        QCOMPARE(w->Series1->at(11), real.second);
        QCOMPARE(w->Series2->at(11), billed.second);
        const auto *flat = qobject_cast<QBarSeries *>(w->Chart1->chart()->series().value(0));
        QVERIFY(flat);
        QCOMPARE(flat->barSets(), (QList<QBarSet *>{w->Series1, w->Series2}));
    }

    // The picture printing puts on the page holds the red and the green bars, also where they are equal.
    void pictureShowsBoth(TFMonatStatistik *w)
    {
        w->resize(1200, 800);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QImage page(1100, 800, QImage::Format_RGB32);
        // A new QImage has undefined contents. Filling it with white makes sure that the coloured
        // pixels counted later were drawn by DrawChart().
        page.fill(Qt::white);
        {
            // The painter has its own block so that it has finished with the image before the
            // pixels are read.
            QPainter painter(&page);
            w->DrawChart(painter, page.rect());
        }
        int red = 0, green = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                // Each comparison adds 0 or 1. The limits leave room for shading: the green
                // 0x008000 has a green part of 128, above the 80 asked for. Edge pixels blended
                // strongly with white fail, because their other two parts rise as well.
                red += c.red() > 160 && c.green() < 80 && c.blue() < 80;
                green += c.green() > 80 && c.red() < 60 && c.blue() < 60;
            }
        QVERIFY2(red > 500 && green > 500, qPrintable(QStringLiteral("red %1, green %2").arg(red).arg(green)));

        // Printed: the printer's dialog, then the page.
        SetPrinterNamesSource([] { return QStringList{QStringLiteral("Testdrucker")}; });
        // Stands in for the print dialog and accepts at once; the real one would wait for a user.
        SetPrintDialogFunction([](QPrinter &, int, QWidget *) { return true; });
        const QString pdf = env->folder.file(QStringLiteral("monat.pdf"));
        // Turns the printer into a PDF writer so that the test needs no device. The hook holds the
        // local "pdf" by reference and must therefore be removed before this function returns.
        SetPrinterHook([&](QPrinter &p, const QString &) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
        });
        w->SpeedButton2->click();
        // A file that does not exist has size 0, so this also fails when nothing was printed.
        QVERIFY(QFileInfo(pdf).size() > 2000);
        SetPrinterHook({});
        SetPrintDialogFunction({});
        SetPrinterNamesSource({});
    }

    // --- hours archive -------------------------------------------------------------------------------

    void archiveOpensOnYearStatistics()
    {
        start(seedArchive);
        RecordingOpener opener;
        setShellOpener(&opener);
        TfStundenarchiv *w = TfStundenarchiv::Open();
        QCOMPARE(w->windowTitle(), QStringLiteral("Stunden-Archiv"));
        QCOMPARE(w->Control->currentWidget(), w->TabSheet2);
        QVERIFY(!w->Kunde->isVisibleTo(w));
        QCOMPARE(items(w->Kunde), (QStringList{"Alle Kunden", "Eins", "Zwei"}));
        // An employee without first name is listed as the condition compares it.
        QCOMPARE(items(w->Mitarbeiter), (QStringList{"Alle Mitarbeiter", "Adler, Anna", "Berg, Bernd", "Meier,"}));
        QCOMPARE(w->dauswahl->checkedId(), int(TfStundenarchiv::Year));
        QCOMPARE(w->d1->date(), QDate(2024, 1, 1));
        QCOMPARE(w->d2->date(), QDate(2024, 12, 31));
        // The year's summary, by name.
        QCOMPARE(texts(w->qSTDsumme, "Mitarbeitername"), (QStringList{"Adler, Anna", "Berg, Bernd", "Meier,"}));
        // Adler's 140 is 100 + 50 - 10: the negative May amount counts in the summary although the
        // grid leaves its cell empty. Meier's 120.004 rounds to 120. Adler's 70 from December 2023
        // lies outside the year.
        QCOMPARE(column(w->qSTDsumme, "Netto"), (QList<int>{140, 60, 120}));

        // Berg, from March on, comes after January's employees; 0 or below, and less than a cent, are empty.
        QCOMPARE(w->Gitter->rowCount(), 4);
        QCOMPARE(row(w->Gitter, 0), (QStringList{"", "Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"}));
        QCOMPARE(row(w->Gitter, 1), (QStringList{"Adler, Anna", "100,00 €", "", "50,00 €", "", "", "", "", "", "", "", "", ""}));
        QCOMPARE(row(w->Gitter, 2), (QStringList{"Meier,", "120,00 €", "", "", "", "", "", "", "", "", "", "", ""}));
        QCOMPARE(row(w->Gitter, 3), (QStringList{"Berg, Bernd", "", "", "60,00 €", "", "", "", "", "", "", "", "", ""}));
        // The amounts count months from 0, so index 4 is May. The grid shows nothing for this
        // value, but the statistics keep it.
        QCOMPARE(w->Statistik[0].amounts[4], -10.0); // the bar is drawn all the same
        QCOMPARE(w->LegendLabels.size(), 3);
        QCOMPARE(w->LegendLabels[2]->text(), QStringLiteral("Berg, Bernd"));
        QCOMPARE(w->LegendLabels[2]->pos(), QPoint(340, 35));
        QCOMPARE(w->LegendLabels[2]->palette().color(QPalette::WindowText), QColor(0xFF0000));

        // The file: every cell followed by ";", CR LF, the euro sign as 0x80; handed to the desktop.
        const QString file = env->folder.file(QStringLiteral("statistik"));
        env->prompter.texts << file;
        w->btsave->click();
        // The grid has thirteen columns, so each line has thirteen semicolons, the last one at its
        // end. The heading starts with one because its first cell is empty.
        QByteArray expected = ";Jan;Feb;Mrz;Apr;Mai;Jun;Jul;Aug;Sep;Okt;Nov;Dez;\r\n"
                              "Adler, Anna;100,00 \x80;;50,00 \x80;;;;;;;;;;\r\n"
                              "Meier,;120,00 \x80;;;;;;;;;;;;\r\n"
                              "Berg, Bernd;;;60,00 \x80;;;;;;;;;;\r\n";
        QCOMPARE(lbtest::StatisticsEnv::fileBytes(file + QStringLiteral(".csv")), expected);
        // The recording opener notes the path instead of starting a program, and exactly one file
        // must have been handed over.
        QCOMPARE(opener.opened, QStringList{file + QStringLiteral(".csv")});

        // The previous year: fewer employees, only their labels remain.
        w->SpeedButton1->click();
        QCOMPARE(w->d1->date(), QDate(2023, 1, 1));
        QCOMPARE(w->d2->date(), QDate(2023, 12, 31));
        QCOMPARE(w->Gitter->rowCount(), 2);
        QCOMPARE(row(w->Gitter, 1).last(), QStringLiteral("70,00 €"));
        QCOMPARE(w->LegendLabels.size(), 1);
        // Looks the labels up among the tab's children by object name, not in the window's own
        // list. A label dropped from the list but left on the tab, or merely marked for later
        // deletion, would still be counted.
        QCOMPARE(w->TabSheet2->findChildren<QLabel *>(QRegularExpression(QStringLiteral("^Legende"))).size(), 1);
        QVERIFY(env->prompter.shown.isEmpty());
    }

    void archivePeriods()
    {
        start(seedArchive);
        TfStundenarchiv *w = TfStundenarchiv::Open();
        w->Control->setCurrentWidget(w->TabSheet1);
        QVERIFY(w->Kunde->isVisibleTo(w));
        QVERIFY(!w->btchart->isVisibleTo(w));
        // The list runs by date, not by name: Adler, Meier, Berg, Adler, Meier, Adler. The 0 is
        // Meier's 0.004 after rounding.
        QCOMPARE(column(w->qSTDarchiv, "Netto"), (QList<int>{100, 120, 60, 50, 0, -10}));
        // "Monat" on 15 March: the whole of March, 31 March 18:00 included, in the list and in the summary.
        w->dauswahl->button(TfStundenarchiv::Month)->click();
        // In month mode a day inside the month is moved to the first, and the end date follows to
        // the last day.
        w->d1->setDate(QDate(2024, 3, 15));
        QCOMPARE(w->d1->date(), QDate(2024, 3, 1));
        QCOMPARE(w->d2->date(), QDate(2024, 3, 31));
        // "fuenf" is dated 1 April 00:00, six hours after "vier", and has to stay out: the period
        // ends with the last day, not with the following midnight.
        QCOMPARE(texts(w->qSTDarchiv, "Inhalt"), (QStringList{"drei", "vier"}));
        w->Control->setCurrentWidget(w->TabSheet2);
        QCOMPARE(texts(w->qSTDsumme, "Mitarbeitername"), (QStringList{"Adler, Anna", "Berg, Bernd"}));
        // The summary goes by name, so Adler's 50 comes before Berg's 60 although Berg's record is
        // the earlier one.
        QCOMPARE(column(w->qSTDsumme, "Netto"), (QList<int>{50, 60}));
        // "frei" keeps both days; the statistics leave the mode "Jahr" over d1's year.
        w->dauswahl->button(TfStundenarchiv::Free)->click();
        w->d2->setDate(QDate(2024, 3, 20));
        QCOMPARE(w->d1->date(), QDate(2024, 3, 1));
        QCOMPARE(w->d2->date(), QDate(2024, 3, 20));
        // The period still starts on 1 March 2024, so returning to the year mode has to widen it
        // to the whole of 2024.
        w->btchart->click();
        QCOMPARE(w->dauswahl->checkedId(), int(TfStundenarchiv::Year));
        QCOMPARE(w->d1->date(), QDate(2024, 1, 1));
        QCOMPARE(w->d2->date(), QDate(2024, 12, 31));
        QVERIFY(env->prompter.shown.isEmpty());
    }

    // Within 2024 Adler has "eins" and "sechs" for "Eins"; his "vier" belongs to "Zwei" and drops
    // out. Meier is chosen by the entry with the trailing comma, which has to match an employee
    // whose first name is null.
    void archiveCustomerAndEmployee_data()
    {
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("employee");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("both") << "Eins" << "Adler, Anna" << QStringList{"eins", "sechs"};
        QTest::newRow("without first name") << "Alle Kunden" << "Meier," << QStringList{"zwei", "fuenf"};
        QTest::newRow("without first name, one customer") << "Zwei" << "Meier," << QStringList{"zwei"};
    }
    void archiveCustomerAndEmployee()
    {
        QFETCH(QString, customer);
        QFETCH(QString, employee);
        QFETCH(QStringList, listed);
        start(seedArchive);
        TfStundenarchiv *w = TfStundenarchiv::Open();
        w->Control->setCurrentWidget(w->TabSheet1);
        // Both choices are made one after the other, so the second must be combined with the first
        // and not replace it.
        choose(w->Kunde, customer);
        choose(w->Mitarbeiter, employee);
        QCOMPARE(texts(w->qSTDarchiv, "Inhalt"), listed);
        // The summary ignores both.
        QCOMPARE(column(w->qSTDsumme, "Netto"), (QList<int>{140, 60, 120}));
    }

    void archiveEveryEmployeeInStatistics()
    {
        start([](QSqlDatabase db) {
            seedArchive(db);
            QString err;
            // Adds employees Z00 to Z20 with ids 100 to 120, clear of the three already there. The
            // number is padded to two digits so that the order by name is the order by number.
            // Each gets one hour at 10 on 1 February.
            for (int i = 0; i < 21; ++i) {
                QVERIFY2(Db::exec(db, QStringLiteral("INSERT INTO System_MA (id, Name, Vorname, Aktiv) VALUES (?, ?, 'X', 1)"),
                                  {100 + i, QStringLiteral("Z%1").arg(i, 2, 10, QLatin1Char('0'))}, &err),
                         qPrintable(err));
                QVERIFY2(Db::exec(db, QStringLiteral("INSERT INTO StdArchiv (id, Mitarbeiter, Projektid, Typ, Datum, DauerAbrechnung, "
                                                     "Stundensatz, Zuschlagfaktor) VALUES (?, ?, 30, 2, '2024-02-01 00:00:00', 1, 10, 1)"),
                                  {100 + i, 100 + i}, &err),
                         qPrintable(err));
            }
            // A name longer than the first column's 90 pixels.
            QVERIFY2(Db::exec(db, QStringLiteral("UPDATE System_MA SET Name = 'Z10 Köhler-Schwarz', "
                                                 "Vorname = 'Gabriele' WHERE id = 110"), {}, &err),
                     qPrintable(err));
        });
        TfStundenarchiv *w = TfStundenarchiv::Open();
        QCOMPARE(w->Statistik.size(), 24);
        // Names and amounts show whole.
        const QAbstractItemView *cells = w->Gitter;
        // The width has to be at least the minimum, 90 for the names and 80 for a month, and at
        // least what the contents ask for. The size hint is read through the base class because
        // QTableView declares its own version protected.
        for (int c = 0; c <= 12; ++c)
            QVERIFY(w->Gitter->columnWidth(c) >= qMax(c == 0 ? 90 : 80, cells->sizeHintForColumn(c)));
        QVERIFY(w->Gitter->columnWidth(0) > 90);
        // One heading row and 24 employees. Adler and Meier take rows 1 and 2, Z00 to Z20 rows 3
        // to 23, and Berg row 24.
        QCOMPARE(w->Gitter->rowCount(), 25);
        // February's 21 come between January's employees and Berg from March.
        QCOMPARE(row(w->Gitter, 23).mid(0, 3), (QStringList{"Z20, X", "", "10,00 €"}));
        QCOMPARE(row(w->Gitter, 24).first(), QStringLiteral("Berg, Bernd"));
        QCOMPARE(w->LegendLabels.size(), 24);
        // Colours are numbered from 1 and start over after 20, so with 24 employees the 21st has
        // the colour of the first.
        QCOMPARE(TfStundenarchiv::EmployeeColour(21), TfStundenarchiv::EmployeeColour(1));
        QCOMPARE(TfStundenarchiv::EmployeeColour(20), QColor(0xA6CAF0));

        // Every bar has a dark outline, so the cream of the eighth employee shows on the white chart; her
        // legend name stands on a dark ground.
        const auto *bars = qobject_cast<QBarSeries *>(w->Chart1->chart()->series().value(0));
        QVERIFY(bars);
        QCOMPARE(bars->count(), 24);
        const QColor white(Qt::white);
        for (const QBarSet *set : bars->barSets()) {
            QVERIFY2(set->pen().style() != Qt::NoPen && set->pen().widthF() > 0, qPrintable(set->label()));
            // White has lightness 255, so the outline has to be below 127, in the dark half of the
            // scale.
            QVERIFY(qAbs(set->pen().color().lightness() - white.lightness()) > 128);
        }
        QCOMPARE(bars->barSets()[7]->color(), QColor(0xFFFBF0));
        const QLabel *eighth = w->LegendLabels[7];
        QCOMPARE(eighth->palette().color(QPalette::WindowText), QColor(0xFFFBF0));
        QVERIFY(eighth->autoFillBackground());
        // The same distance is asked between the light name and its ground: 255 minus the ground's
        // lightness must exceed 128.
        QVERIFY(qAbs(eighth->palette().color(QPalette::Window).lightness() - 0xFF) > 128);
        QVERIFY(!w->LegendLabels[0]->autoFillBackground()); // blue reads on the window as it is
    }

    void archiveEmpty()
    {
        // Runs without any seeded customers, employees or hours. The boxes then hold just their
        // "all" entry and the grid just its heading.
        start({});
        TfStundenarchiv *w = TfStundenarchiv::Open();
        QCOMPARE(items(w->Kunde), QStringList{"Alle Kunden"});
        QCOMPARE(items(w->Mitarbeiter), QStringList{"Alle Mitarbeiter"});
        QCOMPARE(w->Gitter->rowCount(), 1);
        QVERIFY(w->qSTDsumme->IsEmpty());
        // No file name is queued for this click, and saving an empty grid must not bring up a
        // message.
        w->btsave->click();
        QVERIFY(env->prompter.shown.isEmpty());
    }
};

int main(int argc, char **argv)
{
    // The windows and charts under test are widgets, which need a QApplication before the first of
    // them is created.
    QApplication app(argc, argv);
    // Has to be read before a test opens a window. The variable starts as true, so leaving this
    // line out would make threeDModule() fail rather than pass unnoticed.
    g_3dAtStart = mapped("libQt6DataVisualization");
    g_programDir = qEnvironmentVariable("LB_PROGRAM_DIR");
    SetBars3DFolder(g_programDir);
    // Both engines run in this one process, so whatever the first run loads or sets globally is
    // still there for the second.
    return lbtest::runOnBothEngines<TstAuswertungen>(argc, argv);
}
#include "tst_auswertungen.moc"
