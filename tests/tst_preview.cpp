// The report preview window: generation end, page navigation, zoom rules, the remembered printer,
// printing with and without the dialog, and the window's small behaviours.
#include "core/data/Prompter.h"
#include "core/data/Registry.h"
#include "reports/PrevForm.h"
#include "reports/PrintSetup.h"
#include "reports/ReportPreview.h"
#include "tst_reportengine/PdfProbe.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrinter>
#include <QProgressBar>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace lb;
using namespace lbtest;

namespace {

// Three pages, each saying which it is.
struct ThreePages {
    // The report belongs to the struct, so it is gone when the test function returns. A window
    // still open then is deleted afterwards by cleanup() and has to get through its destruction
    // without the report.
    Report r;
    // Builds three data rows, a header band with the page number and a detail band that breaks the
    // page per row. Three rows therefore give three pages, the number behind "1 / 3" and the PDF
    // page counts in the tests below.
    ThreePages()
    {
        r.ReportTitle = QStringLiteral("Arbeitsnachweis 17");
        QVector<QVariantList> rows;
        for (int i = 1; i <= 3; ++i)
            rows << QVariantList{i};
        // The column name "Nr" is the link to the detail band: the data text added there asks for
        // this name. Rename both together.
        r.setData(std::make_shared<TableData>(QStringList{"Nr"}, rows));
        ReportBand *header = r.addBand(BandType::PageHeader, QStringLiteral("Kopf"), 30);
        // The page number sits in the header band, so a printed page can be recognised by its
        // text. printDialogCancelAndRange() relies on that when it looks for "Seite 2 von 3".
        ReportItem *pn = header->addItem(ItemKind::PageNumber, QStringLiteral("Seite"), 0, 5, 300, 0);
        pn->Caption = QStringLiteral("Seite %1 von %2");
        ReportBand *detail = r.addBand(BandType::Detail, QStringLiteral("Detail"), 30);
        // This flag turns rows into pages. The page counts in the tests rest on it, and the first
        // row must not leave an empty page in front, or there would be four.
        detail->ForceNewPage = true;
        detail->addDataText(QStringLiteral("DNr"), 0, 5, 200, QStringLiteral("Nr"), QStringLiteral("'Zeile '0"));
    }
};

// Finds the widget the tool bar made for an action. The result is null if the action belongs to
// the other bar or its widget is no tool button, so pass the bar that holds the action.
QToolButton *buttonOf(QToolBar *bar, QAction *a)
{
    return qobject_cast<QToolButton *>(bar->widgetForAction(a));
}

} // namespace

// Qt Test runs init() and cleanup() around each test function, and around each row where a _data
// function supplies rows. One object serves the whole run, so members keep their values until
// init() resets them.
class TstPreview : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void generationEndsOnPageWidth();
    void navigationStaysWithinThePages();
    void pageKeys_data();
    void pageKeys();
    void zoomFieldKeepsItsPageKeys();
    void zoomEdit_data();
    void zoomEdit();
    void zoomButtonsAndMenu();
    void printerChoiceIsRemembered();
    void storedIndexWithoutName_data();
    void storedIndexWithoutName();
    void noPrinterInstalled();
    void directPrintOnTheChosenPrinter();
    void printDialogCancelAndRange();
    void smallBehaviours();
    void printButtonShowsAPrinter();
    void previewReturnsWhenClosed();

private:
    TPrevForm *show(ThreePages &pages);
    // Holds the settings written through Registry and the PDFs of the print tests. It lives as
    // long as the test object, so stored values pass from one test to the next unless init()
    // deletes them.
    QTemporaryDir m_dir;
    ScriptedPrompter m_prompter;
    // The installed names source reads this list when it is called. A test can change it after
    // init(), and the next window opened sees the change.
    QStringList m_printers;
};

void TstPreview::initTestCase()
{
    // Qt then uses separate test locations for its standard paths, which keeps the run away from
    // the user's own settings.
    QStandardPaths::setTestModeEnabled(true);
    // Checked before the path is used: without a valid folder the settings would have no proper
    // place to go.
    QVERIFY(m_dir.isValid());
    Registry::SetBaseFolder(m_dir.path());
}

void TstPreview::init()
{
    m_prompter.clear();
    m_printers = {QStringLiteral("Büro-Laser"), QStringLiteral("Empfang"), QStringLiteral("Etiketten")};
    // The lambda captures this and returns the member as it is at the time of the call, not the
    // list as it stood here.
    SetPrinterNamesSource([this] { return m_printers; });
    Registry reg(QString::fromLatin1(TPrevForm::RegistryKey));
    // Index and name are both removed. A choice left by an earlier test would select a printer,
    // while printerChoiceIsRemembered() expects index 0 with nothing stored.
    reg.DeleteValue(QStringLiteral("PrinterIndex"));
    reg.DeleteValue(QStringLiteral("PrinterName"));
}

// Runs after a failed test too, when the function has returned early and left its window open.
void TstPreview::cleanup()
{
    SetPrinterNamesSource(nullptr);
    // Functions installed by the tests capture local variables by reference. Those variables no
    // longer exist here, so the functions must go before anything can call them.
    SetPrintDialogFunction(nullptr);
    SetPrinterHook(nullptr);
    // A QPointer becomes null if its window is destroyed along with another one from the list, and
    // deleting null does nothing. Plain pointers could be left dangling.
    QList<QPointer<TPrevForm>> open;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TPrevForm *>(w))
            open << f;
    qDeleteAll(open);
}

// ShowReport() hands back the window with its pages ready, so callers check page counts and labels
// straight away. Report::Preview() differs: it blocks until the window is closed.
TPrevForm *TstPreview::show(ThreePages &pages)
{
    return TPrevForm::ShowReport(pages.r);
}

void TstPreview::generationEndsOnPageWidth()
{
    ThreePages pages;
    TPrevForm *f = show(pages);
    QVERIFY(f);
    // The global PrevForm points to the window just opened. The last tests check that it is null
    // again after closing.
    QCOMPARE(PrevForm.data(), f);
    QCOMPARE(f->windowTitle(), QStringLiteral("Arbeitsnachweis 17"));
    QVERIFY(f->Progressbar->isHidden());
    // The bar is hidden but still has its value: 100 shows that generation ran to its end.
    QCOMPARE(f->Progressbar->value(), 100);
    QCOMPARE(f->Seite->text(), QStringLiteral("1 / 3"));
    // Zoomed to the page width, and the edit shows it.
    QCOMPARE(f->zoom->value(), f->Preview->Zoom());
    // The figure depends on the window's size, so it is not written down as a number. Asking for
    // page width once more must give the same zoom, which proves the window had opened with it.
    const int width = f->Preview->Zoom();
    f->BreitederSeite1Click();
    QCOMPARE(f->Preview->Zoom(), width);
    f->Zoom100Click();
    QVERIFY(f->Preview->Zoom() == 100);
}

void TstPreview::navigationStaysWithinThePages()
{
    ThreePages pages;
    TPrevForm *f = show(pages);
    f->T2->trigger(); // back on page 1
    // Page numbers count from 1. The label is compared as well, because page and label have to
    // stay in step.
    QCOMPARE(f->Preview->PageNumber(), 1);
    QCOMPARE(f->Seite->text(), QStringLiteral("1 / 3"));
    f->T3->trigger();
    QCOMPARE(f->Seite->text(), QStringLiteral("2 / 3"));
    f->T4->trigger();
    QCOMPARE(f->Seite->text(), QStringLiteral("3 / 3"));
    f->T3->trigger(); // on from the last page
    QCOMPARE(f->Preview->PageNumber(), 3);
    QCOMPARE(f->Seite->text(), QStringLiteral("3 / 3"));
    f->T1->trigger();
    QCOMPARE(f->Seite->text(), QStringLiteral("1 / 3"));
    // Turning pages shows the prepared pages; nothing is laid out again.
    const PreparedPtr before = f->Preview->pages();
    f->T4->trigger();
    // This compares pointers, not contents: a new layout would produce another object even if its
    // pages looked the same.
    QCOMPARE(f->Preview->pages(), before);
}

void TstPreview::pageKeys_data()
{
    // pageKeys() maps the text to a widget and takes the printer box for anything but "view" and
    // "button". A new row needs its own branch there.
    QTest::addColumn<QString>("focus");
    QTest::newRow("page view") << "view";
    QTest::newRow("tool button") << "button";
    QTest::newRow("printer box in the tool bar") << "printer";
}

// Page Down/Up scroll by a screen and turn the page at its foot or top; Home and End go to the start and
// the end of the report. The page counter follows; the printer choice and the zoom stay.
void TstPreview::pageKeys()
{
    QFETCH(QString, focus);
    ThreePages pages;
    TPrevForm *f = show(pages);
    f->Zoom100->trigger(); // a page taller than the window
    // The middle one of three printers: a page key that reached the box could move the choice up
    // or down, and the check at the end would notice either.
    f->PrinterBox->setCurrentIndex(1);
    f->activateWindow();
    // hasFocus() is true only in the active window, so the focus check below depends on this wait.
    QVERIFY(QTest::qWaitForWindowActive(f));
    // The casts give the branches one common type, which the conditional expression needs.
    QWidget *target = focus == QLatin1String("view")     ? static_cast<QWidget *>(f->Preview)
                      : focus == QLatin1String("button") ? static_cast<QWidget *>(buttonOf(f->ToolBar1, f->T5))
                                                         : f->PrinterBox;
    target->setFocusPolicy(Qt::StrongFocus); // tool buttons take no focus by clicking alone
    target->setFocus();
    QVERIFY(target->hasFocus());
    QScrollBar *v = f->Preview->verticalScrollBar();
    // The scrolling checks need a page that overflows the window by a fair amount. If the view
    // were large enough to show it whole, there would be nothing to scroll.
    QVERIFY2(v->maximum() > v->pageStep() / 2, qPrintable(QString::number(v->maximum())));
    // Checks page, scroll position and label in one go, reading them at the moment of the call.
    const auto at = [&](int page, int scroll) {
        return f->Preview->PageNumber() == page && v->value() == scroll &&
               f->Seite->text() == QStringLiteral("%1 / 3").arg(page);
    };
    const auto where = [&] { return qPrintable(QStringLiteral("%1 at %2").arg(f->Seite->text()).arg(v->value())); };

    QTest::keyClick(target, Qt::Key_PageDown);
    // One press moves by a screen but not past the foot. With a page step of 500 and a maximum of
    // 300 it ends at 300.
    QVERIFY2(at(1, qMin(v->pageStep(), v->maximum())), where());
    int presses = 1;
    // Presses on until the page turns. The limit of 20 ends the loop if the keys have no effect,
    // and the check after it then fails.
    while (f->Preview->PageNumber() == 1 && presses < 20) {
        QTest::keyClick(target, Qt::Key_PageDown);
        ++presses;
    }
    QVERIFY2(at(2, 0), where());
    // With a maximum of 700 and a step of 500 the view goes to 500, then 700, then turns: three
    // presses, and 2 + 699 / 500 is 3. With a maximum of exactly 500 it takes two, and 2 + 499 /
    // 500 is 2. The minus one covers that exact case.
    QCOMPARE(presses, 2 + (v->maximum() - 1) / v->pageStep()); // screens of page 1, then the turn
    QTest::keyClick(target, Qt::Key_PageUp);
    // Turning back lands at the foot of the previous page, so reading upwards goes on without a
    // gap.
    QVERIFY2(at(1, v->maximum()), where());
    QTest::keyClick(target, Qt::Key_PageUp);
    // One screen up from the foot, stopping at the top: 700 less 500 leaves 200, while 300 less
    // 500 would stop at 0.
    QVERIFY2(at(1, qMax(0, v->maximum() - v->pageStep())), where());
    QTest::keyClick(target, Qt::Key_End);
    QVERIFY2(at(3, v->maximum()), where());
    QTest::keyClick(target, Qt::Key_PageDown); // at the end of the report
    QVERIFY2(at(3, v->maximum()), where());
    QTest::keyClick(target, Qt::Key_Home);
    QVERIFY2(at(1, 0), where());
    QTest::keyClick(target, Qt::Key_PageUp); // at its start
    QVERIFY2(at(1, 0), where());
    QCOMPARE(f->PrinterBox->currentIndex(), 1);
    QCOMPARE(f->Preview->Zoom(), 100);
    QVERIFY(m_prompter.shown.isEmpty());
}

// In the zoom field Page Up/Down step the zoom, Home and End move in the text; no page is turned.
void TstPreview::zoomFieldKeepsItsPageKeys()
{
    ThreePages pages;
    TPrevForm *f = show(pages);
    f->Zoom100->trigger();
    // Moves to page 2, which has a neighbour on both sides. A key that turned the page in either
    // direction would show.
    f->T3->trigger();
    f->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f));
    f->zoom->setFocus();
    QTest::keyClick(f->zoom, Qt::Key_PageUp);
    // A page key moves the zoom by 50 here, from 100 to 150 and back, whereas the tool bar actions
    // move it by 10.
    QCOMPARE(f->zoom->value(), 150);
    QCOMPARE(f->Preview->Zoom(), 150);
    QTest::keyClick(f->zoom, Qt::Key_PageDown);
    QCOMPARE(f->Preview->Zoom(), 100);
    QTest::keyClick(f->zoom, Qt::Key_Home);
    QTest::keyClick(f->zoom, Qt::Key_End);
    QCOMPARE(f->Preview->PageNumber(), 2);
    QCOMPARE(f->Seite->text(), QStringLiteral("2 / 3"));
    // Had Page Down reached the page view as well, the view would have scrolled away from the top.
    QCOMPARE(f->Preview->verticalScrollBar()->value(), 0);
}

void TstPreview::zoomEdit_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("previewZoom");
    QTest::newRow("zero becomes 5") << "0" << "5" << 5;
    QTest::newRow("empty becomes 100") << "" << "100" << 100;
    QTest::newRow("a value") << "250" << "250" << 250;
}

void TstPreview::zoomEdit()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, previewZoom);
    ThreePages pages;
    TPrevForm *f = show(pages);
    // No row expects 40, so a field that ignored the input would fail.
    f->zoom->setValue(40);
    QLineEdit *edit = f->zoom->findChild<QLineEdit *>();
    QVERIFY(edit);
    // With the old text selected the typed digits replace it. Otherwise "250" would be added to
    // the "40" already there.
    edit->selectAll();
    // Typing an empty string sends no key at all, so the empty row deletes the selected text
    // instead.
    if (typed.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, typed);
    // Waits for the text because a correction such as 0 to 5 may come only after the event loop
    // has run. The two numbers are then compared without waiting.
    QTRY_COMPARE(f->zoom->text(), shown);
    QCOMPARE(f->Preview->Zoom(), previewZoom);
    QCOMPARE(f->zoom->value(), previewZoom);
}

void TstPreview::zoomButtonsAndMenu()
{
    ThreePages pages;
    TPrevForm *f = show(pages);
    // Starts from a known zoom, as the page width at opening varies with the window.
    f->Zoom100->trigger();
    f->T5->trigger();
    QCOMPARE(f->Preview->Zoom(), 110);
    QCOMPARE(f->zoom->value(), 110);
    // Two steps down from 110 pass 100 and end at 90.
    f->T7->trigger();
    f->T7->trigger();
    QCOMPARE(f->Preview->Zoom(), 90);
    QCOMPARE(f->zoom->value(), 90);
    // The preview keeps its limits, and the edit follows the preview.
    f->zoom->setValue(300);
    // A further step of 10 from 300 would give 310; the zoom stays at its upper limit.
    f->T5->trigger();
    QCOMPARE(f->zoom->value(), 300);
    f->zoom->setValue(5);
    // The lower limit is 5, so a step of 10 down leaves the value where it is.
    f->T7->trigger();
    QCOMPARE(f->zoom->value(), 5);
    f->GesamteSeite1->trigger();
    const int whole = f->Preview->Zoom();
    f->BreitederSeite1->trigger();
    const int width = f->Preview->Zoom();
    // Both figures depend on the window, so just their order is tested: the whole page must fit in
    // height too and comes out smaller than the page width.
    QVERIFY2(whole < width, qPrintable(QStringLiteral("%1 %2").arg(whole).arg(width)));
    QCOMPARE(f->zoom->value(), width);
}

// The blocks build on each other: each opens a new window that reads what the earlier ones stored.
// Their order cannot be changed.
void TstPreview::printerChoiceIsRemembered()
{
    {
        ThreePages pages;
        TPrevForm *f = show(pages);
        QCOMPARE(f->PrinterBox->count(), 3);
        QCOMPARE(f->PrinterBox->currentIndex(), 0); // nothing stored yet: the first
        f->PrinterBox->setCurrentIndex(1);
        f->close();
    }
    const Registry reg(QString::fromLatin1(TPrevForm::RegistryKey));
    // The default of -1 differs from the expected 1, so a value that was not stored cannot pass as
    // a stored one.
    QCOMPARE(reg.ReadInteger(QStringLiteral("PrinterIndex"), -1), 1);
    {
        ThreePages pages;
        TPrevForm *f = show(pages);
        QCOMPARE(f->PrinterBox->currentText(), QStringLiteral("Empfang"));
        f->close();
    }
    // A printer added in front does not move the choice to another printer.
    m_printers.prepend(QStringLiteral("Abteilung 2"));
    {
        ThreePages pages;
        TPrevForm *f = show(pages);
        // The list now begins with "Abteilung 2", so index 1 would mean "Büro-Laser" and "Empfang"
        // sits at 2. The stored name has to win over the stored index.
        QCOMPARE(f->PrinterBox->currentText(), QStringLiteral("Empfang"));
        f->close();
    }
    // The chosen printer removed: the first one, silently.
    m_printers.removeAll(QStringLiteral("Empfang"));
    {
        ThreePages pages;
        TPrevForm *f = show(pages);
        // Three printers are left, so an old index of 1 or 2 would still be valid. Index 0 shows
        // that a name no longer found does not fall back on the index.
        QCOMPARE(f->PrinterBox->currentIndex(), 0);
        f->close();
    }
    QVERIFY(m_prompter.shown.isEmpty());
}

void TstPreview::storedIndexWithoutName_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("selected");
    QTest::newRow("within the list") << 2 << 2;
    // Three printers give indexes 0 to 2. A value outside, above or below, selects the first one.
    QTest::newRow("beyond the list") << 7 << 0;
    QTest::newRow("negative") << -3 << 0;
}

void TstPreview::storedIndexWithoutName()
{
    QFETCH(int, stored);
    QFETCH(int, selected);
    // As an older version left it: only the index.
    Registry(QString::fromLatin1(TPrevForm::RegistryKey)).WriteInteger(QStringLiteral("PrinterIndex"), stored);
    // init() has deleted the stored name, so the window has nothing but the index to go by.
    ThreePages pages;
    TPrevForm *f = show(pages);
    QCOMPARE(f->PrinterBox->currentIndex(), selected);
    // Showing the window does not write the registry.
    QCOMPARE(Registry(QString::fromLatin1(TPrevForm::RegistryKey)).ReadInteger(QStringLiteral("PrinterIndex"), -9),
             stored);
}

void TstPreview::noPrinterInstalled()
{
    m_printers.clear();
    bool dialogShown = false, printed = false;
    // The assignment sets the flag and is also the return value, so the dialog would count as
    // accepted. Printing would then go on to the hook and set the second flag too.
    SetPrintDialogFunction([&](QPrinter &, int, QWidget *) { return dialogShown = true; });
    SetPrinterHook([&](QPrinter &, const QString &) { printed = true; });
    ThreePages pages;
    TPrevForm *f = show(pages);
    QCOMPARE(f->PrinterBox->count(), 0);
    f->T8->trigger();
    f->AuswahlvorAusdruck1->trigger();
    QVERIFY(!dialogShown && !printed);
    // Two commands, the direct print and the one with the dialog, give one warning each.
    QCOMPARE(m_prompter.shown.size(), 2);
    QCOMPARE(m_prompter.shown.at(0).kind, MsgKind::Warning);
    QCOMPARE(m_prompter.shown.at(0).text, NoPrinterMessage());
    // The report's own print commands say the same.
    m_prompter.clear();
    QVERIFY(!pages.r.Print());
    QVERIFY(!pages.r.PrintDirect());
    QCOMPARE(m_prompter.messages(), (QStringList{NoPrinterMessage(), NoPrinterMessage()}));
    QVERIFY(!dialogShown && !printed);
}

void TstPreview::directPrintOnTheChosenPrinter()
{
    QString usedPrinter;
    const QString pdf = m_dir.filePath(QStringLiteral("direct.pdf"));
    // qFatal() ends the test program, so a dialog here cannot go unnoticed. The return statement
    // just satisfies the signature.
    SetPrintDialogFunction([](QPrinter &, int, QWidget *) -> bool {
        qFatal("no dialog for the direct print");
        return false;
    });
    // The hook gets the printer before the output starts and points it at a PDF file. The printer
    // names are made up, so the test needs no installed device.
    SetPrinterHook([&](QPrinter &printer, const QString &name) {
        usedPrinter = name;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    });
    ThreePages pages;
    TPrevForm *f = show(pages);
    // The last of three printers, so printing on the first one instead would be seen in the name.
    f->PrinterBox->setCurrentIndex(2);
    f->T8->trigger();
    QCOMPARE(usedPrinter, QStringLiteral("Etiketten"));
    QCOMPARE(pdfPages(pdf), 3);
    // Without removing the file, the second page count could pass on the output of the first
    // print.
    QVERIFY(QFile::remove(pdf));
    f->StandardDruck1->trigger(); // the menu item does the same
    QCOMPARE(pdfPages(pdf), 3);
    QVERIFY(m_prompter.shown.isEmpty());
}

void TstPreview::printDialogCancelAndRange()
{
    const QString pdf = m_dir.filePath(QStringLiteral("range.pdf"));
    // The dialog function reads this by reference, so the same function first cancels and later
    // accepts.
    bool accept = false;
    int offeredPages = 0;
    int hooked = 0;
    SetPrintDialogFunction([&](QPrinter &printer, int pageCount, QWidget *) {
        offeredPages = pageCount;
        if (!accept)
            return false;
        // The user picks "print to file" and pages 2 to 3.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        // The numbers set by setFromTo() go together with this mode, which tells the print code to
        // use a page range.
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(2, 3);
        return true;
    });
    // Counts and leaves the printer alone, so the file and range set in the dialog stay in force.
    SetPrinterHook([&](QPrinter &, const QString &) { ++hooked; });
    ThreePages pages;
    TPrevForm *f = show(pages);
    f->AuswahlvorAusdruck1->trigger();
    QCOMPARE(offeredPages, 3);
    // A cancelled dialog ends the print before the hook is reached.
    QCOMPARE(hooked, 0);
    QVERIFY(!QFile::exists(pdf));
    accept = true;
    f->AuswahlvorAusdruck1->trigger();
    QCOMPARE(hooked, 1);
    QCOMPARE(pdfPages(pdf), 2);
    // The first page of the file is page 2 of the report: the printed numbers and the total stay
    // those of the whole report.
    QVERIFY(folded(pdfText(pdf, 1)).contains("Seite 2 von 3"));
    QVERIFY(folded(pdfText(pdf, 2)).contains("Seite 3 von 3"));
    QVERIFY(m_prompter.shown.isEmpty());
    // The report's own print command goes through the same dialog.
    QVERIFY(QFile::remove(pdf));
    QVERIFY(pages.r.Print());
    QCOMPARE(pdfPages(pdf), 2);
}

void TstPreview::smallBehaviours()
{
    ThreePages pages;
    // Esc frees the window near the end of this test. The QPointer turns null then, which is how
    // the test sees it.
    QPointer<TPrevForm> f = show(pages);
    // The command bar: zoom out, zoom in, view, a separator, the printer choice, print, close.
    QStringList bar;
    // Writes the bar as a list of names, so one comparison covers order and content. The printer
    // box is recognised by its widget, the others by their object names.
    for (QAction *a : f->ToolBar1->actions())
        bar << (a->isSeparator() ? QStringLiteral("|") : f->ToolBar1->widgetForAction(a) == f->PrinterBox
                                                             ? QStringLiteral("PrinterBox")
                                                             : a->objectName());
    QCOMPARE(bar, (QStringList{"T7", "T5", "T6", "|", "PrinterBox", "T8", "T10"}));
    QVERIFY(f->PrinterBox->isVisible());
    QCOMPARE(f->T6->menu(), f->Ansichtmenu);
    QCOMPARE(f->T8->menu(), f->printmenu);
    // Hover texts.
    QEvent enter(QEvent::Enter);
    // sendEvent() delivers at once, so the status text can be checked on the next line and no real
    // mouse is needed.
    QApplication::sendEvent(buttonOf(f->ToolBar1, f->T8), &enter);
    QCOMPARE(f->status->text(), QStringLiteral("Druckt den Bericht aus."));
    QApplication::sendEvent(buttonOf(f->Toolbar, f->T1), &enter); // no text: the last one stays
    QCOMPARE(f->status->text(), QStringLiteral("Druckt den Bericht aus."));
    QApplication::sendEvent(f->zoom, &enter);
    QCOMPARE(f->status->text(), QStringLiteral("Verändert den Vergrößerungsfaktor der Seitenanzeige."));
    QApplication::sendEvent(f->Preview->viewport(), &enter);
    QCOMPARE(f->status->text(), QString());
    // Captions of the navigation bar follow the context menu's check mark.
    QCOMPARE(f->Toolbar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    // The mark starts set while the bar shows icons alone. The first trigger therefore changes
    // just the mark, and the second one brings the captions.
    QVERIFY(f->Symbolunterschriften1->isChecked());
    f->Symbolunterschriften1->trigger();
    QVERIFY(!f->Symbolunterschriften1->isChecked());
    QCOMPARE(f->Toolbar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    f->Symbolunterschriften1->trigger();
    QCOMPARE(f->Toolbar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    QCOMPARE(buttonOf(f->Toolbar, f->T1)->height(), 20);
    // Esc closes (and frees) the window.
    f->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f));
    QTest::keyClick(f, Qt::Key_Escape);
    // The window may be freed only when the event loop runs again, so the check waits.
    QTRY_VERIFY(f.isNull());
    QVERIFY(PrevForm.isNull());
}

// "Druck" shows a printer: the icon theme's, or the program's own where the theme has none. The program's
// own icons load and draw.
void TstPreview::printButtonShowsAPrinter()
{
    // Draws the icon at a fixed size and in a fixed pixel format, so two images differ only if
    // what they show differs.
    const auto image = [](const QIcon &icon) {
        return icon.pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    for (const char *name : {":/lb/icons/printer.svg", ":/lb/icons/program.svg"}) {
        const QImage img = image(QIcon(QString::fromLatin1(name)));
        // An icon that cannot be loaded gives an empty image, and its size is then not 22 by 22.
        QVERIFY2(img.size() == QSize(22, 22), name);
        int inked = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                inked += qAlpha(img.pixel(x, y)) > 0;
        // An image of 22 by 22 has 484 pixels, and a third of that is 161: at least 162 must not
        // be fully transparent. An icon that loads but draws almost nothing fails.
        QVERIFY2(inked > img.width() * img.height() / 3, name);
    }
    ThreePages pages;
    TPrevForm *f = show(pages);
    const QImage shown = image(f->T8->icon());
    QVERIFY(shown != image(f->style()->standardIcon(QStyle::SP_DialogSaveButton)));
    if (!QIcon::hasThemeIcon(QStringLiteral("document-print")))
        QCOMPARE(shown, image(QIcon(QStringLiteral(":/lb/icons/printer.svg"))));
}

void TstPreview::previewReturnsWhenClosed()
{
    ThreePages pages;
    bool sawWindow = false;
    // Preview() blocks, so the window has to be closed from inside its event loop. The timer does
    // this and must be running before the call.
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        // The window may not exist yet at the first ticks, hence the null check in front. Three
        // pages and a hidden bar mean that generation has ended.
        if (PrevForm && PrevForm->Preview->PageCount() == 3 && PrevForm->Progressbar->isHidden()) {
            sawWindow = true;
            PrevForm->T10->trigger();
        }
    });
    closer.start(10);
    pages.r.Preview(); // returns only when the window has been closed
    // Without this, a Preview() that returned at once and showed nothing would pass as well.
    QVERIFY(sawWindow);
    QVERIFY(PrevForm.isNull());
}

// Creates the QApplication the widgets need and runs the slots. The moc include below belongs to
// it, because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TstPreview)
#include "tst_preview.moc"
