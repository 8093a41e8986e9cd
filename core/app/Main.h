#pragma once
// The main window: a frame for the management windows, with the menu and tool bar that open them,
// the logon at start-up, the rights applied to menu items and buttons, the unbilled hours and the
// user's PDF folder.
#include "core/app/Globals.h"
#include "ui_Main.h"

#include <QMainWindow>
#include <QStringList>
#include <functional>

class QLabel;
class QMdiSubWindow;

namespace lb {

class TFmain : public QMainWindow, public ::Ui::TFmain {
    Q_OBJECT
public:
    // Answers whether another copy already shows its main window.
    using InstanceTest = std::function<bool()>;
    static bool DefaultInstanceTest();

    // Runs FormCreate with the command-line arguments (without the program's name).
    explicit TFmain(const QStringList &arguments = {}, InstanceTest alreadyRunning = DefaultInstanceTest);
    ~TFmain() override;

    bool FirstShow = true;
    bool SkipLogonDialog = true;
    int CurrentEmployeeId = 0; // System_MA.id of the logged-on user; 0 when there is none
    // Another copy runs: the program ends at once, without logon or window.
    bool Halted = false;
    // The logon failed or was cancelled: the program ends without showing its window.
    bool TerminateRequested = false;

    // Menu.
    // Tool bar.
    // Status bar with three panels.
    QLabel *SBarPanels[3];

    void FormCreate(const QStringList &arguments, const InstanceTest &alreadyRunning);
    void FormShow();
    // Shows the sum of unbilled hours in the tool bar.
    void UpdateOpenHours();
    // Window-menu items are usable while a child window is active.
    void Updatemenuitems();

    // Shows `window` as a child window (activates it when it is one already).
    QMdiSubWindow *ShowChild(QWidget *window, bool centred = false);
    // Asks every child window to close; false when one of them stays open.
    bool CloseChildren();

    // Menu and tool-bar handlers.
    void dbcloseClick();
    void dbchangeClick();
    void dbtruncClick();
    void Beenden1Click();
    void Adressen1Click();
    void Projekte1Click();
    void Leistungsbogen1Click();
    void MeineLeistungsbogen1Click();
    void Mitarbeiter1Click();
    void toDo1Click();
    void MitarbeiterZeiten1Click();
    void StundenArchiv1Click();
    void MonatlicheAuswertung1Click();
    void KundenberichtoffeneStunden1Click();
    void Stundenbersicht1Click();
    void BerichtnachFirma1Click();
    void LeistungsbogenTypen1Click();
    void Feiertage1Click();
    void PDFPfadfestlegen1Click();
    void PDFPfadanzeigen1Click();
    void f1Click();
    void f2Click();
    void f3Click();
    void Info1Click();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override; // FormClose

private:
    void centre();
    void bindForm(); // the form's layout, the public pointers and the handlers
    void applyCommandLine(const QStringList &arguments);
    void logOn();
    void readEmployee();
    void fillStatusBar();
    void applyRights();
    void readPdfFolder();
    void updateOpeners();
    void fillWindowMenu();
    // Fits a child window that is neither maximised nor minimised into the visible work area.
    void keepInside(QMdiSubWindow *sub) const;
};

} // namespace lb
