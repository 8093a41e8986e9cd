/*
 * Builds the main window, logs the user on and opens the other windows inside its work area. The
 * constructor binds the form and then runs FormCreate, which logs on first and afterwards fits the
 * status bar, menus and buttons to the session. The first show event publishes the window and
 * opens the user's start window. Most menu commands open a window by its registered name;
 * ShowChild is what places a window in the work area. An instance already running or an aborted
 * logon only sets a flag (Halted, TerminateRequested), and the constructor still returns normally.
 */
#include "core/app/Main.h"

#include "core/data/Session.h"
#include "core/data/AppInfo.h"
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/app/DbAdmin.h"
#include "core/app/Feiertage.h"
#include "core/app/Finfo.h"
#include "core/data/IniFile.h"
#include "core/controls/Modal.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"
#include "core/data/Registry.h"
#include "core/data/Rights.h"
#include "core/app/SLogon.h"
#include "core/app/StandardIcon.h"
#include "core/app/WindowRegistry.h"
#include "core/controls/SafeConnect.h"
#include "core/controls/Shell.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace lb {

// The constructor reaches this test only through its alreadyRunning parameter, so a caller can
// pass another test or an empty one, which skips the question.
bool TFmain::DefaultInstanceTest()
{
    Tfappinfo info;
    return info.IsAlreadyRunning();
}

TFmain::TFmain(const QStringList &arguments, InstanceTest alreadyRunning) : QMainWindow(nullptr)
{
    // Closing only hides the window; the object stays valid until its owner deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    bindForm();
    centre();

    // Set before FormCreate, so code that runs during the logon already finds the main window
    // through Fmain.
    Fmain = this;
    FormCreate(arguments, alreadyRunning);
}

TFmain::~TFmain()
{
    WithdrawMainWindow();
    // The child windows go with the work area after this body: their menu updates must not reach a
    // main window that is half destroyed. Closed ones still waiting for deletion are no longer in the
    // area's list, but they are still its children.
    // The area itself activates the next child while its children are hidden.
    disconnect(mdiArea, nullptr, this, nullptr);
    const QList<QMdiSubWindow *> subs = mdiArea->findChildren<QMdiSubWindow *>();
    for (QMdiSubWindow *sub : subs)
        disconnect(sub, nullptr, this, nullptr);
}

void TFmain::centre()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    if (!s)
        return;
    // A window larger than the screen keeps its title bar and menu on it.
    const QRect screen = s->availableGeometry();
    // On a 1920x1040 area an 800x600 window gets (959,519) - (399,299) = (560,220). A 1280x1024
    // window on a 1024x768 area would get (-128,-128), which the next line raises to (0,0).
    const QPoint topLeft = screen.center() - rect().center();
    move(qMax(topLeft.x(), screen.left()), qMax(topLeft.y(), screen.top()));
}

void TFmain::bindForm()
{
    setupUi(this);
    SBarPanels[0] = SBarPanel0;
    SBarPanels[1] = SBarPanel1;
    SBarPanels[2] = SBarPanel2;
    // Closing a child window brings back the one the user came from.
    mdiArea->setActivationOrder(QMdiArea::ActivationHistoryOrder);

    // A form cannot place widgets in a status bar; the last panel takes the rest of the bar.
    for (int i = 0; i < 3; ++i)
        SBar->addWidget(SBarPanels[i], i == 2 ? 1 : 0);

    const QStyle *st = style();
    const std::pair<QToolButton *, QStyle::StandardPixmap> icons[] = {
        {btStammdaten, QStyle::SP_DirHomeIcon},   {btToDo, QStyle::SP_FileDialogDetailedView},
        {btNeu, QStyle::SP_FileIcon},             {btstunden, QStyle::SP_FileDialogListView},
        {btprojekte, QStyle::SP_DirIcon},         {btstdarchiv, QStyle::SP_DriveHDIcon},
        {btMzeit, QStyle::SP_ComputerIcon},       {btStundenuebersicht, QStyle::SP_FileDialogContentsView},
    };
    // Read when drawn, and at the size drawn: the style's icons would read every size they have at once.
    for (const auto &[button, icon] : icons)
        button->setIcon(lazyStandardIcon(st, icon));

    // Every command may reach the database: a failure is shown and ends that command only.
    const std::pair<QAction *, void (TFmain::*)()> handlers[] = {
        {dbclose, &TFmain::dbcloseClick},
        {dbchange, &TFmain::dbchangeClick},
        {dbtrunc, &TFmain::dbtruncClick},
        {Beenden1, &TFmain::Beenden1Click},
        {Adressen1, &TFmain::Adressen1Click},
        {Projekte1, &TFmain::Projekte1Click},
        {Leistungsbogen1, &TFmain::Leistungsbogen1Click},
        {MeineLeistungsbogen1, &TFmain::MeineLeistungsbogen1Click},
        {Mitarbeiter1, &TFmain::Mitarbeiter1Click},
        {toDo1, &TFmain::toDo1Click},
        {MitarbeiterZeiten1, &TFmain::MitarbeiterZeiten1Click},
        {StundenArchiv1, &TFmain::StundenArchiv1Click},
        {MonatlicheAuswertung1, &TFmain::MonatlicheAuswertung1Click},
        {KundenberichtoffeneStunden1, &TFmain::KundenberichtoffeneStunden1Click},
        {Stundenbersicht1, &TFmain::Stundenbersicht1Click},
        {BerichtnachFirma1, &TFmain::BerichtnachFirma1Click},
        {LeistungsbogenTypen1, &TFmain::LeistungsbogenTypen1Click},
        {Feiertage1, &TFmain::Feiertage1Click},
        {PDFPfadfestlegen1, &TFmain::PDFPfadfestlegen1Click},
        {PDFPfadanzeigen1, &TFmain::PDFPfadanzeigen1Click},
        {f1, &TFmain::f1Click},
        {f2, &TFmain::f2Click},
        {f3, &TFmain::f3Click},
        {Info1, &TFmain::Info1Click},
    };
    // The init capture copies the member pointer, because C++17 lambdas cannot capture a
    // structured binding by name.
    for (const auto &[action, handler] : handlers)
        SafeConnect(action, &QAction::triggered, this, [this, handler = handler] { (this->*handler)(); });

    // A button runs its menu item's handler, whatever the item's visibility (trigger works on hidden
    // actions too).
    const std::pair<QToolButton *, QAction *> buttons[] = {
        {btStammdaten, Adressen1},     {btToDo, toDo1},           {btNeu, MeineLeistungsbogen1},
        {btstunden, Leistungsbogen1},  {btprojekte, Projekte1},   {btstdarchiv, StundenArchiv1},
        {btMzeit, MitarbeiterZeiten1}, {btStundenuebersicht, Stundenbersicht1},
    };
    for (const auto &[button, action] : buttons)
        connect(button, &QToolButton::clicked, action, &QAction::trigger);

    // The entries are rebuilt at each opening, so child windows need not report when they open,
    // close or change their title.
    connect(Fenster1, &QMenu::aboutToShow, this, &TFmain::fillWindowMenu);
}

// ---------------------------------------------------------------------------------------------

void TFmain::FormCreate(const QStringList &arguments, const InstanceTest &alreadyRunning)
{
    if (alreadyRunning && alreadyRunning()) {
        prompter().plain(QStringLiteral("Dieses Programm ist schon gestartet. Dies ist nicht erlaubt, deshalb beendet "
                                        "sich diese Instanz"));
        // The set-up stops before the first database query and the logon; whoever created the
        // window has to look at Halted.
        Halted = true;
        return;
    }
    UpdateOpenHours();
    setWindowState(Qt::WindowMaximized);
    FirstShow = true;
    // These defaults must stand before applyCommandLine runs: /SHOWLOGON clears SkipLogonDialog,
    // and a size switch undoes the maximised state.
    SkipLogonDialog = true;
    applyCommandLine(arguments);
    connect(mdiArea, &QMdiArea::subWindowActivated, this, &TFmain::Updatemenuitems);
    Updatemenuitems();
    // The four calls after this one read the session (initials, name, rights), so they must follow
    // the logon. They also run after an aborted logon; only the PDF folder question is left out
    // then.
    logOn();
    readEmployee();
    fillStatusBar();
    applyRights();
    updateOpeners();
    // Openers registered or removed later run the same pass again, so the order of registration
    // and window creation does not matter.
    connect(WindowOpeners::instance(), &WindowOpeners::changed, this, &TFmain::updateOpeners);
    // A program that is ending asks nothing more.
    if (!TerminateRequested)
        readPdfFolder();
}

void TFmain::applyCommandLine(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        QString arg = argument;
        // Only a to z are raised, so "/showlogon" matches "/SHOWLOGON" whatever the locale, and
        // umlauts stay as they are.
        for (QChar &c : arg)
            if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                c = QChar(c.unicode() - ('a' - 'A'));
        // A default QSize is invalid (-1 x -1), which below tells whether this argument was a size
        // switch. With several size switches the last one wins; unknown arguments are ignored.
        QSize size;
        if (arg == QLatin1String("/800"))
            size = QSize(800, 600);
        else if (arg == QLatin1String("/1024"))
            size = QSize(1024, 768);
        else if (arg == QLatin1String("/1280"))
            size = QSize(1280, 1024);
        else if (arg == QLatin1String("/SHOWLOGON"))
            SkipLogonDialog = false;
        if (size.isValid()) {
            // The maximised state set in FormCreate has to go first, or the new size would not
            // show. Centring follows because it depends on the size.
            setWindowState(Qt::WindowNoState);
            resize(size);
            centre();
        }
    }
}

void TFmain::logOn()
{
    // Replaces the logon window of an earlier call; deleting null does nothing, so the first call
    // needs no test.
    delete SLogon;
    SLogon = new TSLogon(nullptr);
    if (SkipLogonDialog)
        SLogon->AutoLogon();
    else
        ExecModal(*SLogon);
    // Checked after both ways of logging on. This only records the wish to end; the remaining
    // set-up goes on.
    if (SLogon->Aborted)
        TerminateRequested = true;
}

void TFmain::readEmployee()
{
    Dataset *q = Data->Query;
    // Data->Query is a shared dataset: it is closed and its text and parameters are cleared before
    // reuse, and it is closed again at the end so the next user finds it free.
    q->Close();
    q->SQL().clear();
    q->SQL() << QStringLiteral("SELECT id, Kuerzel FROM System_MA WHERE Kuerzel = :kuerzel");
    q->clearParams();
    q->setParam(QStringLiteral("kuerzel"), session().Initials);
    q->Open();
    // 0 stands for "no employee with these initials"; the session gets the same value, so both
    // must be changed together.
    CurrentEmployeeId = q->IsEmpty() ? 0 : q->FieldByName(QStringLiteral("id")).AsInteger();
    session().EmployeeId = CurrentEmployeeId;
    q->Close();
}

void TFmain::fillStatusBar()
{
    SBarPanels[1]->setText(QStringLiteral("Online: %1").arg(session().RealName));
    // Administrators see the path of the database, other users only its description.
    SBarPanels[2]->setText(session().Admin ? Data->DBPath : Data->DBDescription);
}

void TFmain::applyRights()
{
    // Here, and for customers and projects below, items are only hidden and never shown again, so
    // the form has to start with them visible. The other items are set both ways.
    if (!session().hasRight(Right::DatabaseAdmin)) {
        dbclose->setVisible(false);
        dbchange->setVisible(false);
        dbtrunc->setVisible(false);
    }
    StundenArchiv1->setVisible(session().hasRight(Right::HoursArchive));
    // An action's isVisible() is simply the flag set one line above. A widget's would still be
    // false here, because the window has not been shown yet.
    btstdarchiv->setVisible(StundenArchiv1->isVisible());
    Feiertage1->setVisible(session().hasRight(Right::Holidays));
    LeistungsbogenTypen1->setVisible(session().hasRight(Right::HourTypes));
    // A menu is hidden through its menuAction(); hiding the QMenu itself would leave its title in
    // the menu bar.
    Auswertung1->menuAction()->setVisible(session().hasRight(Right::Evaluation));
    Mitarbeiter1->setVisible(session().hasRight(Right::Employees));
    btMzeit->setVisible(session().hasRight(Right::EmployeeTime));
    btStundenuebersicht->setVisible(session().hasRight(Right::Evaluation));
    toDo1->setVisible(session().hasRight(Right::ToDo));
    btToDo->setVisible(session().hasRight(Right::ToDo));
    if (!session().hasRight(Right::Customers)) {
        btStammdaten->setVisible(false);
        Adressen1->setVisible(false);
    }
    if (!session().hasRight(Right::Projects)) {
        btprojekte->setVisible(false);
        Projekte1->setVisible(false);
    }
}

void TFmain::updateOpeners()
{
    // One row ties a menu item and its tool button, null where it has none, to the name its window
    // is registered under. A new registered window needs a row here to be greyed out while it has
    // no opener.
    struct Hook {
        QAction *item;
        QToolButton *button;
        const char *name;
    };
    const Hook hooks[] = {
        {Adressen1, btStammdaten, WindowName::Customers},
        {Projekte1, btprojekte, WindowName::ProjectManager},
        {MeineLeistungsbogen1, btNeu, WindowName::OwnRecords},
        {Mitarbeiter1, nullptr, WindowName::Employees},
        {toDo1, btToDo, WindowName::ToDo},
        {MitarbeiterZeiten1, btMzeit, WindowName::EmployeeTime},
        {StundenArchiv1, btstdarchiv, WindowName::HoursArchive},
        {MonatlicheAuswertung1, nullptr, WindowName::CustomerStatistics},
        {KundenberichtoffeneStunden1, nullptr, WindowName::OpenHoursReport},
        {Stundenbersicht1, btStundenuebersicht, WindowName::HoursReport},
        {BerichtnachFirma1, nullptr, WindowName::DesignFilterReport},
        {LeistungsbogenTypen1, nullptr, WindowName::HourTypes},
    };
    for (const Hook &h : hooks) {
        // This changes only the enabled state, while applyRights changes only visibility, so the
        // two can run in either order without undoing each other.
        const bool available = HasWindowOpener(QLatin1String(h.name));
        h.item->setEnabled(available);
        if (h.button)
            h.button->setEnabled(available);
    }
}

void TFmain::readPdfFolder()
{
    PdfFolder = Registry(QLatin1String(ProgramRegistryKey)).ReadString(QStringLiteral("PDFpath"));
    if (!PdfFolder.isEmpty())
        return;
    prompter().plain(QStringLiteral("Bitte wählen sie nun ein Verzeichnis auf Ihrer Festplatte für den PDF-Export!"));
    // Cancelling this choice leaves PdfFolder empty and stores nothing, so the question returns at
    // the next start.
    PDFPfadfestlegen1Click();
}

void TFmain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Show events come again, for instance when the window is restored from the task bar;
    // FirstShow limits publishing and the start window to the first one.
    if (FirstShow) {
        // From now on another copy started by this user on this desktop gives way.
        PublishMainWindow(windowTitle());
        FormShow();
    }
}

void TFmain::FormShow()
{
    if (!FirstShow)
        return;
    // Cleared before a window is opened, so a show event arriving meanwhile does not open the
    // start window twice.
    FirstShow = false;
    if (!session().hasRight(Right::Customers))
        return;
    // The start window is a per-user setting, found by the initials. Only the exact text "Stunden"
    // selects the own records; a missing or different entry leads to the customers. Without the
    // customers right neither opens.
    const IniFile ini(UserIni(session().Initials));
    const bool ownRecords = ini.ReadString(QStringLiteral("Start"), QStringLiteral("Formular"),
                                           QStringLiteral("Adresse")) == QLatin1String("Stunden");
    // Runs inside the show event: a failing start window is reported here and the main window still shows.
    RunGuarded([this, ownRecords] { ownRecords ? MeineLeistungsbogen1Click() : Adressen1Click(); });
}

void TFmain::UpdateOpenHours()
{
    Dataset *q = Data->offeneStunden;
    q->Open();
    // Cuts towards zero: 12.9 shows as 12, and -0.4 becomes -0.0, which the test below turns into
    // plain 0. An empty result counts as 0 hours.
    double hours = q->IsEmpty() ? 0.0 : std::trunc(q->FieldByName(QStringLiteral("offeneSTD")).AsFloat());
    q->Close();
    if (hours == 0.0)
        hours = 0.0; // no "-0"
    spanel->setText(QStringLiteral("%1 nicht abgerechnete Stunden").arg(QString::number(hours, 'g', 15)));
    // Draws the panel at once instead of waiting for the event loop, which may not be running yet
    // during start-up.
    spanel->repaint();
}

void TFmain::Updatemenuitems()
{
    // currentSubWindow() keeps its child while another application is in front, where
    // activeSubWindow() would give null and grey out the commands.
    const bool active = mdiArea->currentSubWindow() != nullptr;
    f1->setEnabled(active);
    f2->setEnabled(active);
    f3->setEnabled(active);
}

QMdiSubWindow *TFmain::ShowChild(QWidget *window, bool centred)
{
    // A window already in the work area has its frame as parent. Without such a frame, or with one
    // from another area, it is added as new further down.
    auto *sub = qobject_cast<QMdiSubWindow *>(window->parentWidget());
    const bool added = !sub || sub->mdiArea() != mdiArea;
    if (!added) {
        window->show();
        if (sub->isMinimized())
            sub->showNormal();
        else
            sub->show();
        // Beside a maximised window the work area maximises it as well.
        mdiArea->setActiveSubWindow(sub);
        Updatemenuitems();
        return sub;
    }
    // Looked up before the new window is added, so that the answer describes only the children
    // that were there already.
    const QList<QMdiSubWindow *> others = mdiArea->subWindowList();
    const bool besideMaximised = std::any_of(others.cbegin(), others.cend(), [](const QMdiSubWindow *other) {
        return other->isVisible() && other->isMaximized();
    });
    sub = mdiArea->addSubWindow(window);
    // Closing the frame deletes it together with the window inside, so a caller must not keep a
    // plain pointer to the window beyond that.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(window->windowIcon());
    connect(sub, &QObject::destroyed, this, &TFmain::Updatemenuitems);
    // First shown and sized in its own size with its frame: the area would maximise it on showing it beside a
    // maximised window, and a maximised frame that is sized afterwards loses its frame and its place.
    const bool keepSize = mdiArea->testOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    // Switched on only while the window is shown and sized; the previous setting is restored
    // before the window is activated.
    mdiArea->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
    window->show();
    sub->show();
    // A window that maximises itself on its first show comes back inside the area when restored.
    const bool maximisedItself = sub->isMaximized();
    if (maximisedItself)
        sub->showNormal();
    if (centred) {
        // Sized once shown: before, the frame would take a size of its own on its first show.
        sub->adjustSize();
        const QSize area = mdiArea->viewport()->size();
        sub->move((area.width() - sub->width()) / 2, (area.height() - sub->height()) / 2);
    }
    // Follows the centring because that can give negative positions: a 1200 wide window on a 1000
    // wide area lands at x = -100. Here it is cut to 1000, if its minimum allows, and moved to 0.
    keepInside(sub);
    mdiArea->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, keepSize);
    mdiArea->setActiveSubWindow(sub);
    // Restored later, it comes back in the size and place it has now.
    if ((besideMaximised || maximisedItself) && !sub->isMaximized())
        sub->showMaximized();
    Updatemenuitems();
    return sub;
}

void TFmain::keepInside(QMdiSubWindow *sub) const
{
    // These states take their geometry from the area; setting one here would disturb them.
    if (sub->isMaximized() || sub->isMinimized())
        return;
    const QSize area = mdiArea->viewport()->size();
    QRect g = sub->geometry();
    // The minimum size wins over the area: with an area of 800x500 and a minimum of 900x400,
    // 1000x450 first becomes 800x450 and then 900x450.
    g.setSize(g.size().boundedTo(area).expandedTo(sub->minimumSize()));
    // The title bar stays on the area when the window cannot be smaller.
    g.moveLeft(qMax(0, qMin(g.left(), area.width() - g.width())));
    // An area 700 high and a window 300 high allow a top of at most 400, so 600 becomes 400 and a
    // negative top becomes 0.
    g.moveTop(qMax(0, qMin(g.top(), area.height() - g.height())));
    sub->setGeometry(g);
}

bool TFmain::CloseChildren()
{
    // Each child may refuse, for example over unsaved changes. Those that did close stay closed
    // even when the result is false.
    mdiArea->closeAllSubWindows();
    const QList<QMdiSubWindow *> subs = mdiArea->subWindowList();
    // A child that refused is still shown; hidden ones do not count as open.
    for (const QMdiSubWindow *sub : subs)
        if (!sub->isHidden())
            return false;
    return true;
}

void TFmain::closeEvent(QCloseEvent *event)
{
    if (!CloseChildren()) {
        // One child that stays open keeps the whole program running.
        event->ignore();
        return;
    }
    event->accept();
    // Closing the main window ends the program, whatever other windows are open.
    if (Fmain == this)
        QCoreApplication::quit();
}

// ---------------------------------------------------------------------------------------------
// Handlers.

void TFmain::dbcloseClick()
{
    Data->Disconnect();
}

void TFmain::dbchangeClick()
{
    if (!session().checkRight(Right::DatabaseAdmin))
        return;
    prompter().plain(QStringLiteral("Achtung: Die Änderung der Datenbank wirkt sich auf alle Benutzer aus!"));
    // The variable goes in as the folder to start from and comes back as the chosen file. A
    // PostgreSQL path names no file, so the dialog then starts without a folder.
    QString chosen = Db::isPostgresPath(Data->DBPath) ? QString() : QFileInfo(Data->DBPath).absolutePath();
    if (!prompter().askOpenFile(QStringLiteral("Öffnen"), QString(), chosen))
        return;
    QString error;
    if (!DbAdmin::WriteDatabaseChange(Data->DBPath, chosen, &error) && !error.isEmpty()) {
        // Nothing was changed: the program goes on with its database.
        prompter().error(error);
        return;
    }
    prompter().plain(QStringLiteral("Das Programm muß neu gestartet werden, um die Datenquelle zu wechseln!"));
    // The new database is already recorded at this point; a child that refuses to close only
    // delays the end of this run.
    close();
}

void TFmain::dbtruncClick()
{
    if (!session().checkRight(Right::DatabaseAdmin))
        return;
    // A window that keeps unsaved edits (its user cancelled) still works on the database.
    if (!CloseChildren())
        return;
    if (prompter().askYesNo(QStringLiteral("Die Datenbank wird nun geschlossen und komprimiert. Fortfahren?"), true) !=
        Answer::Yes)
        return;
    // Reached only with all child windows closed and the question answered with yes. Any other
    // answer leaves the database alone, but the windows stay closed.
    DbAdmin::CompactConnected();
}

void TFmain::Beenden1Click()
{
    // Goes through closeEvent rather than quitting directly, so child windows can still object.
    close();
}

void TFmain::Adressen1Click()
{
    // FormShow calls this handler directly as well, so it checks the right itself and does not
    // rely on the menu item being hidden.
    if (session().checkRight(Right::Customers))
        OpenRegisteredWindow(QLatin1String(WindowName::Customers));
}

void TFmain::Projekte1Click()
{
    // This is a different right from the one that shows the menu item (Right::Projects), so a user
    // can see the command and still be refused.
    if (session().checkRight(Right::OpenProject))
        OpenRegisteredWindow(QLatin1String(WindowName::ProjectManager));
}

void TFmain::Leistungsbogen1Click() {}

void TFmain::MeineLeistungsbogen1Click()
{
    OpenRegisteredWindow(QLatin1String(WindowName::OwnRecords));
}

void TFmain::Mitarbeiter1Click()
{
    if (session().checkRight(Right::Employees))
        OpenRegisteredWindow(QLatin1String(WindowName::Employees));
}

void TFmain::toDo1Click()
{
    OpenRegisteredWindow(QLatin1String(WindowName::ToDo));
}

void TFmain::MitarbeiterZeiten1Click()
{
    OpenRegisteredWindow(QLatin1String(WindowName::EmployeeTime));
}

void TFmain::StundenArchiv1Click()
{
    if (session().checkRight(Right::HoursArchive))
        OpenRegisteredWindow(QLatin1String(WindowName::HoursArchive));
}

void TFmain::MonatlicheAuswertung1Click()
{
    OpenRegisteredWindow(QLatin1String(WindowName::CustomerStatistics));
}

void TFmain::KundenberichtoffeneStunden1Click()
{
    OpenRegisteredWindow(QLatin1String(WindowName::OpenHoursReport));
}

void TFmain::Stundenbersicht1Click()
{
    OpenRegisteredWindow(QLatin1String(WindowName::HoursReport));
}

void TFmain::BerichtnachFirma1Click()
{
    OpenRegisteredWindow(QLatin1String(WindowName::DesignFilterReport));
}

void TFmain::LeistungsbogenTypen1Click()
{
    if (session().checkRight(Right::HourTypes))
        OpenRegisteredWindow(QLatin1String(WindowName::HourTypes));
}

void TFmain::Feiertage1Click()
{
    if (!session().checkRight(Right::Holidays))
        return;
    // This window does not come from the opener registry, hence no row in updateOpeners. It is
    // created without a parent; ShowChild puts it into a frame, or brings the existing one to the
    // front.
    if (!FFeiertage)
        FFeiertage = new TFFeiertage;
    ShowChild(FFeiertage, true);
}

void TFmain::PDFPfadfestlegen1Click()
{
    // A local variable, so that a cancelled dialog leaves the current PdfFolder untouched.
    QString folder;
    if (!prompter().askFolder(QStringLiteral("Lokalen PDF Ablage-Pfad festlegen"), folder))
        return;
    PdfFolder = folder;
    // Must use the same key and value name as readPdfFolder, which looks here at the next start.
    Registry(QLatin1String(ProgramRegistryKey)).WriteString(QStringLiteral("PDFpath"), folder);
}

void TFmain::PDFPfadanzeigen1Click()
{
    ShellOpen(PdfFolder);
}

namespace {
// Open child windows in their order in the work area, minimised ones left out.
QList<QMdiSubWindow *> tileable(QMdiArea *area)
{
    QList<QMdiSubWindow *> out;
    // Creation order gives each window the same place on repeated tiling, whichever was used last.
    const QList<QMdiSubWindow *> subs = area->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *sub : subs)
        if (!sub->isHidden() && !sub->isMinimized())
            out << sub;
    return out;
}

void tile(QMdiArea *area, bool sideBySide)
{
    const QList<QMdiSubWindow *> subs = tileable(area);
    if (subs.isEmpty())
        return;
    const QSize size = area->viewport()->size();
    const int n = int(subs.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow *sub = subs.at(i);
        // A maximised child has to return to its normal state before it can take a tile's
        // geometry.
        if (sub->isMaximized())
            sub->showNormal();
        if (sideBySide) {
            // Multiplying before dividing spreads the remainder and leaves no gap: width 1000 with
            // 3 windows gives edges 0, 333, 666 and 1000, so widths of 333, 333 and 334.
            const int x0 = size.width() * i / n, x1 = size.width() * (i + 1) / n;
            sub->setGeometry(x0, 0, x1 - x0, size.height());
        } else {
            // The same split by height: 500 with 3 windows gives edges 0, 166, 333 and 500, so
            // heights of 166, 167 and 167.
            const int y0 = size.height() * i / n, y1 = size.height() * (i + 1) / n;
            sub->setGeometry(0, y0, size.width(), y1 - y0);
        }
    }
}
} // namespace

void TFmain::f1Click()
{
    tile(mdiArea, true);
}

void TFmain::f2Click()
{
    tile(mdiArea, false);
}

void TFmain::f3Click()
{
    mdiArea->cascadeSubWindows();
}

void TFmain::fillWindowMenu()
{
    // f1..f3, then one entry per open child window.
    const QList<QAction *> actions = Fenster1->actions();
    // Drops the entries and the separator of the previous opening. The loop runs over a copy of
    // the list, so removing from the menu does not upset it.
    for (QAction *a : actions)
        if (a != f1 && a != f2 && a != f3) {
            Fenster1->removeAction(a);
            // Removing an action from the menu does not delete it; without this, old entries would
            // pile up until the menu itself goes.
            a->deleteLater();
        }
    const QList<QMdiSubWindow *> subs = mdiArea->subWindowList(QMdiArea::CreationOrder);
    bool first = true;
    int number = 1;
    for (QMdiSubWindow *sub : subs) {
        if (sub->isHidden())
            continue;
        // The separator comes with the first listed child, so a menu without open windows ends
        // after f3.
        if (first)
            Fenster1->addSeparator();
        first = false;
        // The title goes in last, so a "%1" inside it is not replaced by the number. The ampersand
        // makes the first digit the shortcut key; from the tenth window on, that digit repeats.
        QAction *a = Fenster1->addAction(QStringLiteral("&%1 %2").arg(number++).arg(sub->windowTitle()));
        a->setCheckable(true);
        a->setChecked(sub == mdiArea->currentSubWindow());
        // The entry holds a plain pointer to its child and relies on the menu being refilled
        // before it is shown again.
        connect(a, &QAction::triggered, this, [this, sub] {
            if (sub->isMinimized())
                sub->showNormal();
            mdiArea->setActiveSubWindow(sub);
        });
    }
}

void TFmain::Info1Click()
{
    // The main window is the parent, so the box goes with it at the latest; true asks for the
    // about box instead of the splash.
    auto *info = new TFinfo(this, true);
    ExecModal(*info);
}

} // namespace lb
