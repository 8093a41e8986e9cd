#pragma once
// The report preview window: page navigation, zoom, printer choice (remembered per user), printing
// with or without the print dialog. The layout comes from PrevForm.ui.
#include "reports/engine/ReportEngine.h"
#include "ui_PrevForm.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QAction;
class QToolBar;
class QToolButton;

namespace lb {

class TPrevForm : public QWidget, public ::Ui::TPrevForm {
    Q_OBJECT
public:
    // Where the printer choice is kept (current user).
    static constexpr const char *RegistryKey = "\\software\\pemberlo\\report";

    explicit TPrevForm(QWidget *parent = nullptr);
    ~TPrevForm() override;

    // Creates a preview window for the report, shows it and generates the pages into it; returns at once.
    // Null when the pages could not be generated (the error has been shown).
    static TPrevForm *ShowReport(PrintableReport &report);
    // The same, returning only when the window has been closed.
    static void Execute(PrintableReport &report);

    // Shows pages generated elsewhere.
    void setPages(PreparedPtr pages, const QString &title);

    void StatusAnzeigen(const QString &text);
    void SeitenanzeigeAktualisieren();

    // Page generation events.
    void PreviewPageAvailable(int pagesSoFar);
    void PreviewProgressUpdate(int percent);

    // Handlers.
    void FormShow();
    void firstClick();
    void prevClick();
    void nextClick();
    void lastClick();
    void ZoomChange();
    void T5Click();
    void T7Click();
    void GesamteSeite1Click();
    void BreitederSeite1Click();
    void Zoom100Click();
    void PrinterBoxChange();
    void DruckenClick();
    void AuswahlvorAusdruck1Click();
    void SchliessenClick();
    void Symbolunterschriften1Click();

    QString ReportTitle;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QToolButton *buttonOf(QToolBar *bar, QAction *action) const;
    bool checkPrinters();
    void setZoomEdit(int value);

    bool m_shown = false;
    bool m_zoomGuard = false;
    int m_generatedPages = 0;
    QHash<QObject *, QString> m_hoverTexts;
};

// The preview window created last (null once it has closed).
extern QPointer<TPrevForm> PrevForm;

} // namespace lb
