/*
 * Shows a prepared report in a window where the user can page, zoom and print. ShowReport creates
 * the window, feeds progress back into it while the report is generated, and hands the finished
 * pages to setPages, whose last progress call hides the bar, sets the title and fits the page
 * width. The Preview widget holds the current page and zoom; the page label and zoom field follow
 * it. The window deletes itself on close, so code that runs events holds it in a QPointer and
 * tests it afterwards. The printer box is filled at the first showing and names the printer for
 * both print commands.
 */
#include "reports/PrevForm.h"

#include "core/data/DbError.h"
#include "core/data/Prompter.h"
#include "core/data/Registry.h"
#include "reports/PrintSetup.h"
#include "reports/engine/ReportOutput.h"
#include "reports/ReportPreview.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace lb {

QPointer<TPrevForm> PrevForm;

namespace {

constexpr int ButtonHeight = 28;
constexpr int CaptionButtonHeight = 20;

// A magnifier with a plus or minus sign, for the zoom buttons.
QIcon zoomIcon(bool plus)
{
    QPixmap pm(22, 22);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 2));
    // The lens is centred on (9, 9) with radius 6, so its rim at 45 degrees lies near 13.2 and the
    // handle starts just outside it. The horizontal bar alone is the minus; the plus adds a
    // vertical bar through the same centre.
    p.drawEllipse(QRectF(3, 3, 12, 12));
    p.drawLine(QPointF(13.5, 13.5), QPointF(19, 19));
    p.drawLine(QPointF(6, 9), QPointF(12, 9));
    if (plus)
        p.drawLine(QPointF(9, 6), QPointF(9, 12));
    return QIcon(pm);
}

} // namespace

TPrevForm::TPrevForm(QWidget *parent) : QWidget(parent)
{
    // Has to come first: it creates the actions, menus and widgets that the rest of the
    // constructor uses.
    setupUi(this);
    // Closing frees the window, so it must be created with new and no plain pointer to it may be
    // used after a close.
    setAttribute(Qt::WA_DeleteOnClose);

    QStyle *st = style();
    T1->setIcon(st->standardIcon(QStyle::SP_MediaSkipBackward));
    T2->setIcon(st->standardIcon(QStyle::SP_ArrowLeft));
    T3->setIcon(st->standardIcon(QStyle::SP_ArrowRight));
    T4->setIcon(st->standardIcon(QStyle::SP_MediaSkipForward));
    T7->setIcon(zoomIcon(false));
    T5->setIcon(zoomIcon(true));
    T6->setIcon(st->standardIcon(QStyle::SP_FileDialogDetailedView));
    T8->setIcon(QIcon::fromTheme(QStringLiteral("document-print"), QIcon(QStringLiteral(":/lb/icons/printer.svg"))));
    T10->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));

    // The printer choice stands between the view commands and printing.
    ToolBar1->insertWidget(T8, PrinterBox);
    T6->setMenu(Ansichtmenu);
    T8->setMenu(printmenu);
    // This mode splits the button: the arrow opens the menu while the main part still triggers the
    // action, so T8 prints at once when clicked.
    for (QAction *a : {T6, T8})
        if (QToolButton *b = buttonOf(ToolBar1, a))
            b->setPopupMode(QToolButton::MenuButtonPopup);
    if (QToolButton *b = buttonOf(ToolBar1, T6)) {
        b->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(b, &QWidget::customContextMenuRequested, this,
                [this, b](const QPoint &pos) { Ansichtmenu->popup(b->mapToGlobal(pos)); });
    }
    for (QToolBar *bar : {Toolbar, ToolBar1}) {
        // A bar's actions can also stand for other widgets, such as the printer box in ToolBar1;
        // buttonOf gives null for those and they keep their height.
        for (QAction *a : bar->actions())
            if (QToolButton *b = buttonOf(bar, a))
                b->setFixedHeight(ButtonHeight);
        connect(bar, &QWidget::customContextMenuRequested, this,
                [this, bar](const QPoint &pos) { Kontextmenu->popup(bar->mapToGlobal(pos)); });
    }

    connect(T1, &QAction::triggered, this, &TPrevForm::firstClick);
    connect(T2, &QAction::triggered, this, &TPrevForm::prevClick);
    connect(T3, &QAction::triggered, this, &TPrevForm::nextClick);
    connect(T4, &QAction::triggered, this, &TPrevForm::lastClick);
    connect(T5, &QAction::triggered, this, &TPrevForm::T5Click);
    connect(T7, &QAction::triggered, this, &TPrevForm::T7Click);
    connect(GesamteSeite1, &QAction::triggered, this, &TPrevForm::GesamteSeite1Click);
    connect(BreitederSeite1, &QAction::triggered, this, &TPrevForm::BreitederSeite1Click);
    connect(Zoom100, &QAction::triggered, this, &TPrevForm::Zoom100Click);
    connect(T8, &QAction::triggered, this, &TPrevForm::DruckenClick);
    connect(StandardDruck1, &QAction::triggered, this, &TPrevForm::DruckenClick);
    connect(AuswahlvorAusdruck1, &QAction::triggered, this, &TPrevForm::AuswahlvorAusdruck1Click);
    connect(T10, &QAction::triggered, this, &TPrevForm::SchliessenClick);
    connect(Schlieen1, &QAction::triggered, this, &TPrevForm::SchliessenClick);
    connect(Symbolunterschriften1, &QAction::triggered, this, &TPrevForm::Symbolunterschriften1Click);
    // Values set or typed; and the edit's own signal, as the spin box reports nothing while its text is empty.
    // Page keys turn the pages wherever the focus is in the window (also on the tool bar, where the printer
    // box would take them); the zoom field keeps its own (see eventFilter).
    connect(Preview, &ReportPreview::pageChanged, this, &TPrevForm::SeitenanzeigeAktualisieren);
    for (const int key : {Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End})
        connect(new QShortcut(QKeySequence(key), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut),
                &QShortcut::activated, Preview, [this, key] { Preview->navigateByKey(key); });
    // A typed change can raise both signals. ZoomChange reads the text of the edit itself, so it
    // comes to the same value whichever one called it.
    connect(zoom, &QSpinBox::valueChanged, this, &TPrevForm::ZoomChange);
    connect(zoom->findChild<QLineEdit *>(), &QLineEdit::textChanged, this, &TPrevForm::ZoomChange);
    // Connected before FormShow fills the box, which is why FormShow blocks the signals while it
    // does so.
    connect(PrinterBox, &QComboBox::currentIndexChanged, this, &TPrevForm::PrinterBoxChange);

    // Hover texts.
    const struct {
        QObject *target;
        const char *text;
    } hovers[] = {
        {buttonOf(Toolbar, T2), "Vorherige Seite anzeigen."},
        {buttonOf(Toolbar, T3), "Nächste Seite anzeigen."},
        {buttonOf(Toolbar, T4), "Letzte Seite anzeigen."},
        {buttonOf(ToolBar1, T6), "Verkleinert den Bericht, um die gesamte Seite zu zeigen."},
        {buttonOf(ToolBar1, T8), "Druckt den Bericht aus."},
        {buttonOf(ToolBar1, T10), "Schließt den Bericht."},
        {zoom, "Verändert den Vergrößerungsfaktor der Seitenanzeige."},
        {Preview->viewport(), ""},
    };
    // A button that was not found is null and is skipped. The empty text for the page area clears
    // the status line once the pointer moves from the controls onto the page.
    for (const auto &h : hovers) {
        if (!h.target)
            continue;
        m_hoverTexts.insert(h.target, QString::fromUtf8(h.text));
        h.target->installEventFilter(this);
        // Without tracking, a widget gets mouse moves only while a button is held down.
        if (auto *w = qobject_cast<QWidget *>(h.target))
            w->setMouseTracking(true);
    }
    PrevForm = this;
}

TPrevForm::~TPrevForm() = default;

QToolButton *TPrevForm::buttonOf(QToolBar *bar, QAction *action) const
{
    // Null when the action is not in this bar or its widget is not a tool button; callers must
    // test the result.
    return qobject_cast<QToolButton *>(bar->widgetForAction(action));
}

bool TPrevForm::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends this event before it tries shortcuts. Accepting it makes the key arrive as a normal
    // key press in the zoom field; otherwise the window's paging shortcut would take it.
    if (watched == zoom && event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            event->accept(); // the spin box steps by them
            return true;
        }
    }
    // Hovering only sets the status text; the event still goes on to its widget.
    if (event->type() == QEvent::Enter || event->type() == QEvent::MouseMove) {
        auto it = m_hoverTexts.constFind(watched);
        if (it != m_hoverTexts.constEnd())
            StatusAnzeigen(*it);
    }
    return QWidget::eventFilter(watched, event);
}

void TPrevForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events come again each time a hidden window is shown. Filling the box again would throw
    // away the selection, so FormShow runs only for the first one.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

TPrevForm *TPrevForm::ShowReport(PrintableReport &report)
{
    // The window can be destroyed while events are processed below; the QPointer then turns null,
    // where a plain pointer would dangle.
    QPointer<TPrevForm> form = new TPrevForm;
    form->ReportTitle = report.title();
    form->showMaximized();
    form->Progressbar->setValue(0);
    form->Progressbar->show();
    PreparedPtr pages;
    try {
        pages = report.Prepare([form](int percent, int pagesSoFar) {
            if (!form)
                return;
            form->PreviewPageAvailable(pagesSoFar);
            // A report of 100 percent is held back here because it would fit the width before the
            // pages are in Preview. setPages sends it once they are.
            if (percent < 100)
                form->PreviewProgressUpdate(percent);
            // Lets the progress bar and page count repaint during generation, but holds back mouse
            // and key input until it is over.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const std::exception &e) {
        // Closed before the message appears, so no empty preview stays behind it.
        if (form)
            form->close();
        ShowError(e);
        return nullptr;
    }
    // The window went away during generation, so the finished pages have nowhere to go and are
    // dropped.
    if (!form)
        return nullptr;
    form->setPages(pages, report.title());
    return form;
}

void TPrevForm::Execute(PrintableReport &report)
{
    QPointer<TPrevForm> form = ShowReport(report);
    if (!form)
        return;
    QEventLoop loop;
    // As the window is deleted on close, its destruction marks the end of the preview and ends the
    // loop. The form was tested just before, since waiting on a window already gone would never
    // end.
    connect(form, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}

void TPrevForm::setPages(PreparedPtr pages, const QString &title)
{
    ReportTitle = title;
    // Counted before the move below, which leaves the local pointer empty. Null pages count as 0.
    m_generatedPages = pages ? int(pages->pages.size()) : 0;
    Preview->setPages(std::move(pages));
    PreviewProgressUpdate(100);
}

void TPrevForm::StatusAnzeigen(const QString &text)
{
    status->setText(text);
}

void TPrevForm::SeitenanzeigeAktualisieren()
{
    // During generation Preview is still empty, so the generated count stands in: after three
    // pages the label reads "1 / 3", and before the first one "0 / 0".
    const int count = qMax(Preview->PageCount(), m_generatedPages);
    const int current = Preview->PageCount() > 0 ? Preview->PageNumber() : (count > 0 ? 1 : 0);
    Seite->setText(QStringLiteral("%1 / %2").arg(current).arg(count));
}

void TPrevForm::PreviewPageAvailable(int pagesSoFar)
{
    m_generatedPages = qMax(m_generatedPages, pagesSoFar);
    SeitenanzeigeAktualisieren();
}

void TPrevForm::PreviewProgressUpdate(int percent)
{
    Progressbar->setValue(percent);
    // Everything below belongs to the finished report and relies on the pages being loaded.
    if (percent < 100)
        return;
    Progressbar->hide();
    setWindowTitle(ReportTitle);
    BreitederSeite1Click();
    SeitenanzeigeAktualisieren();
}

void TPrevForm::FormShow()
{
    const QStringList names = PrinterNames();
    {
        // Filling the box would otherwise call PrinterBoxChange and overwrite the kept printer
        // with the first entry before it is read below.
        const QSignalBlocker block(PrinterBox);
        PrinterBox->clear();
        PrinterBox->addItems(names);
        PrinterBox->setCurrentIndex(names.isEmpty() ? -1 : 0);
    }
    if (names.isEmpty())
        return;
    const Registry reg(QString::fromLatin1(RegistryKey));
    // The name decides; the index only where no name was kept (or that printer is gone and the index fits).
    const QString name = reg.ReadString(QStringLiteral("PrinterName"));
    // With printers A and B, a kept name B selects 1 whatever the kept index says. A kept name
    // that is not in the list gives -1, so the first printer stays selected.
    const int byName = name.isEmpty() ? -1 : int(names.indexOf(name));
    const int index = byName >= 0 ? byName : (name.isEmpty() ? reg.ReadInteger(QStringLiteral("PrinterIndex"), -1) : -1);
    if (index >= 0 && index < names.size()) {
        // Restoring is not a new choice, so nothing is written back.
        const QSignalBlocker block(PrinterBox);
        PrinterBox->setCurrentIndex(index);
    }
}

void TPrevForm::PrinterBoxChange()
{
    // Without a selection there is nothing to keep, and writing -1 would replace the earlier
    // choice.
    if (PrinterBox->currentIndex() < 0)
        return;
    Registry reg(QString::fromLatin1(RegistryKey));
    reg.WriteInteger(QStringLiteral("PrinterIndex"), PrinterBox->currentIndex());
    reg.WriteString(QStringLiteral("PrinterName"), PrinterBox->currentText());
}

void TPrevForm::firstClick()
{
    Preview->setPageNumber(1);
    SeitenanzeigeAktualisieren();
}

void TPrevForm::prevClick()
{
    // Pages count from 1, which is the lower stop here; PageCount is the upper stop in nextClick.
    if (Preview->PageNumber() > 1)
        Preview->setPageNumber(Preview->PageNumber() - 1);
    SeitenanzeigeAktualisieren();
}

void TPrevForm::nextClick()
{
    if (Preview->PageNumber() < Preview->PageCount())
        Preview->setPageNumber(Preview->PageNumber() + 1);
    SeitenanzeigeAktualisieren();
}

void TPrevForm::lastClick()
{
    Preview->setPageNumber(Preview->PageCount());
    SeitenanzeigeAktualisieren();
}

void TPrevForm::setZoomEdit(int value)
{
    // setValue raises its change signals before it returns, and both lead to ZoomChange. The guard
    // keeps a value that Preview has just reported from being sent back to it as a new zoom.
    m_zoomGuard = true;
    zoom->setValue(value);
    m_zoomGuard = false;
}

void TPrevForm::ZoomChange()
{
    if (m_zoomGuard)
        return;
    QLineEdit *edit = zoom->findChild<QLineEdit *>();
    const QString text = edit->text().trimmed();
    // The field must show plain digits: toInt gives 0 for any other text, so "80 %" would be
    // treated like a zero.
    int value = text.toInt();
    if (text.isEmpty() || value == 0) {
        // An empty field counts as 100 and a zero as 5, while "7" goes to Preview unchanged.
        value = text.isEmpty() ? 100 : 5;
        // The spin box is still handling the edit: correct the text right after.
        QTimer::singleShot(0, this, [this, value] {
            setZoomEdit(value);
            // The text can still differ from the value, for instance when the spin box limits it.
            // This setText is outside the guard and calls ZoomChange again, but with 100 or 5, so
            // no further correction is queued.
            if (QLineEdit *e = zoom->findChild<QLineEdit *>(); e && e->text().trimmed().toInt() != value)
                e->setText(QString::number(value));
        });
    }
    Preview->setZoom(value);
}

void TPrevForm::T5Click()
{
    Preview->setZoom(Preview->Zoom() + 10);
    // Reads the zoom back instead of reusing the sum, so the field shows what Preview really took.
    // The other zoom commands do the same.
    setZoomEdit(Preview->Zoom());
}

void TPrevForm::T7Click()
{
    Preview->setZoom(Preview->Zoom() - 10);
    setZoomEdit(Preview->Zoom());
}

void TPrevForm::GesamteSeite1Click()
{
    Preview->ZoomToFit();
    setZoomEdit(Preview->Zoom());
}

void TPrevForm::BreitederSeite1Click()
{
    Preview->ZoomToWidth();
    setZoomEdit(Preview->Zoom());
}

void TPrevForm::Zoom100Click()
{
    Preview->setZoom(100);
    setZoomEdit(Preview->Zoom());
}

bool TPrevForm::checkPrinters()
{
    // Both print commands dereference the pages right after this check, so it must come first.
    // Missing pages end the command silently; a missing printer is reported.
    if (!Preview->pages() || Preview->PageCount() == 0)
        return false;
    if (PrinterBox->count() == 0 || PrinterBox->currentText().isEmpty()) {
        prompter().warning(NoPrinterMessage());
        return false;
    }
    return true;
}

void TPrevForm::DruckenClick()
{
    if (!checkPrinters())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(PrinterBox->currentText());
    PrintOnPrinter(*Preview->pages(), printer, PrinterBox->currentText());
}

void TPrevForm::AuswahlvorAusdruck1Click()
{
    if (!checkPrinters())
        return;
    QPrinter printer(QPrinter::HighResolution);
    // Preselects the printer from the box in the dialog.
    printer.setPrinterName(PrinterBox->currentText());
    if (!RunPrintDialog(printer, Preview->PageCount(), this))
        return;
    // The dialog may have switched printers, so the name comes from the printer object, not from
    // the box. The box and the kept choice stay as they were.
    PrintOnPrinter(*Preview->pages(), printer, printer.printerName());
}

void TPrevForm::SchliessenClick()
{
    close();
}

void TPrevForm::Symbolunterschriften1Click()
{
    // A checkable action toggles before it signals, so this is already the new state.
    const bool captions = Symbolunterschriften1->isChecked();
    Toolbar->setToolButtonStyle(captions ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    for (QAction *a : Toolbar->actions())
        if (QToolButton *b = buttonOf(Toolbar, a))
            b->setFixedHeight(CaptionButtonHeight);
}

} // namespace lb
