#pragma once
// The work-record window "Leistungsbogen": one work record viewed and edited, with its lock states
// (open, foreign, closed), the commands on it and an overview grid of the rows of its table.
//
// One shared instance is held in `fstd` (core/Globals.h); some windows create further instances of their
// own. Openers set a filter expression on `std` (see ShowRecord/ShowProject) or position it, and show it.
#include "core/controls/DbControls.h"
#include "core/controls/DbGrid.h"
#include "core/app/Globals.h"
#include "ui_Stdwindow.h"

#include <QWidget>
#include <functional>

namespace lb {

class Tfstd : public QWidget, public ::Ui::Tfstd {
    Q_OBJECT
public:
    enum class Lock { Open, Foreign, Closed };

    // `filter` set: `std` opens with that filter switched on (an opener showing one record or one
    // project), so a large table is not read as a whole first.
    // keepWhenEmpty: the window is opened to create a record and stays open on an empty table (the
    // first record of a new database); else it closes itself when nothing matches.
    // recordId set: it opens on that record (filter text "id = recordId", not switched on), on the first one
    // when that is gone.
    explicit Tfstd(QWidget *parent = nullptr, const QString &filter = {}, bool keepWhenEmpty = false, int recordId = 0);

    // Openers of other windows. ShowRecord/ShowProject create the shared window when there is none (or
    // reuse it), filter on "id = %d" / "projektid = %d", show the navigator when asked, and show it.
    static Tfstd *ShowRecord(int id, bool showNavigator = false);
    static Tfstd *ShowProject(int projectId, bool showNavigator = true);
    // Sets the filter expression without switching filtering on and positions on the first matching
    // row (the customer window and the employee-time window open records this way); false when none matches.
    [[nodiscard]] bool LocateByFilter(const QString &filter);

    Lock lockState() const { return m_lock; }
    // True once the window has accepted its close (it is deleted at the next event-loop turn).
    bool isClosing() const { return m_closing; }

    // --- data components -------------------------------------------------------------------------
    Dataset *std, *uProjekt, *uStdTypen, *uadr, *System_MA, *Query;

    // --- components ----------------------------------------------------------------------------

    // --- handlers --------------------------------------------------------------------------------
    void FormCreate(const QString &filter, int recordId = 0);
    void internChange();
    void neuClick();
    void neu1Click();
    void neu2Click();
    bool btspeichernClick(); // false when the save was refused
    void btabbruchClick();
    void LoeschenClick();
    void Vorschau1Click();
    void Ausdruck1Click();
    void BlankoAusdruck1Click();
    void ToolButton2Click();
    void stdmoveClick();
    void EinemTodozuordnen1Click();
    void Zeitenlschen1Click();
    void Leistungsbogenentsperren1Click();
    void Leistungsbogenwiedersperren1Click();
    void SpeedButton1Click();
    void BitBtn1Click();
    void DBGrid1DblClick();

    // --- page "Hardware": the project's material lines (StdwindowHardware.cpp) -------------------
    // Null when the article data are not configured: the page is gone then.
    // Its widgets (TabHardware, Tabelle_hardware, OrvanoHW, BitBtn2 to 5) are null then too.
    Dataset *hardware = nullptr;
    void orvanoHWClick();
    void BitBtn2Click();
    void BitBtn3Click();
    void BitBtn5Click();
    void BitBtn4Click();
    // Step 8 of the record change: the lines of the shown record's project, read anew.
    void LoadHardware();
    // Saves a pending edit of a line; false (the error shown) when it was refused.
    bool SaveHardwareEdit();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setupForm();       // the layout of Stdwindow.ui; the members point at its widgets
    void bindFields();      // fields, look-up lists, grid columns and drop-down menus
    void connectHandlers(); // every handler through SafeConnect
    void connectHardwarePage(); // binds the page "Hardware" and its handlers, or removes the page
    void countHardware(int delta);
    void hardwareLineGone();
    void stateChanged();
    void closeWindow();
    bool editing() const;
    // Puts the row into edit (unless it is already), lets `assign` set fields and saves when asked.
    // Errors are shown and leave the row in its state; false then.
    bool changeRow(const std::function<void()> &assign, bool save);
    void print(bool preview, bool blank);

    Lock m_lock = Lock::Open;
    QVariant m_shownId;
    bool m_closing = false;
    bool m_opening = false; // FormCreate opens and places the table
    bool m_keepWhenEmpty = false;
    int m_typesKdnr = -1; // customer whose hour types uStdTypen holds
};

} // namespace lb
