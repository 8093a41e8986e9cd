#pragma once
// The project manager "Projekt-Manager": the projects of a period with their summed hours, narrowed by
// leader, state and optionally one customer, with the listed hours and the project count in the status
// bar; its commands release, close, archive, extend, print and show the hardware of the listed projects,
// mostly by driving the project window on them. One instance, held in FProjektManager (core/app/Globals.h).
#include "core/app/Globals.h"
#include "ui_ProjektManager.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

class QLabel;

namespace lb {

class Dataset;
class DBEdit;
class DBGrid;
class DBNavigator;
class TFprojekt;
class TFprojekthardware;

class TFProjektManager : public QWidget, public Ui::TFProjektManager {
    Q_OBJECT
public:
    explicit TFProjektManager(QWidget *parent = nullptr);
    ~TFProjektManager() override;

    // Creates the manager on first use (shown maximised), else brings the existing one to the front.
    static void Open();

    static constexpr const char *ListTemplate = "lb-projektmanager.txt";

    // Entries of Abox.
    enum State { AllProjects, OverdueOpen, OpenProjects, ClosedProjects, ReleasedProjects, ArchivedProjects };
    // Items of the period menu.
    enum Period { CurrentYear, Unlimited, MonthForward, MonthBack };

    // --- rules, free of the window ----------------------------------------------------------------
    // The period an item of the menu "Zeitraum" gives for the period `von`..`bis`, `today` being today.
    static QPair<QDate, QDate> PeriodFor(Period item, const QDate &von, const QDate &bis, const QDate &today);
    // The list's order for a title click on `field`.
    static QString SortFor(const QString &field);
    // The conditions of the list and the totals, joined with " and " (leader 0: every leader; customer 0:
    // every customer).
    static QString Conditions(int leaderId, int state, const QDate &von, const QDate &bis, int customer,
                              const QDate &today);
    // The list's statement: the template with the conditions as its WHERE clause before its last
    // GROUP BY clause (where the hours are summed per project), then the order. DbError when the template
    // is missing or has no GROUP BY.
    static QStringList ListStatement(const QString &conditions, const QString &sort);
    static QStringList ListStatement(QStringList templateLines, const QString &conditions, const QString &sort);
    // The totals' statement over the work records of the projects that meet `conditions`.
    static QString TotalsStatement(const QString &conditions);

    // --- fields -----------------------------------------------------------------------------------
    bool ShowPdf = false;
    int CustomerFilter = 0;
    int RememberedProjectId = -1;
    QVector<int> LeaderIds; // System_MA.id at the index of MAbox; index 0 "(alle Projektleiter)" holds 0
    QString SortExpression;

    // --- components -------------------------------------------------------------------------------
    QLabel *StatusPanels[5];
    DBEdit *checkid;
    Dataset *projektliste, *Query2;

    // --- list -------------------------------------------------------------------------------------
    void FormCreate();
    void RefreshProjectList();
    void FormActivate();
    void FilterChange();
    void btkdfilterClick();
    void GitterTitleClick(const QString &field);
    void PeriodClick(Period item);
    void PDFoeffnen1Click();
    void UpdateCommandStates();

    // --- commands ---------------------------------------------------------------------------------
    void btopenClick();
    void btfreigabeClick();
    void AbschlussrueckgaengigClick();
    void bthardwareClick();
    void Abrechnung1Click();
    void Abrechnung2Click();
    void freigegebeneabschliessenClick();
    void ProjektarchivierenClick();
    void alleProjektearchivierenClick();
    void ProjektstundenarchivierenClick();
    void alleProjektstundenarchivierenClick();
    void verlaengernClick();
    void WartungAusdruckClick();
    void WartungPDFClick();
    void VorschauClick();
    void StandardAusdruckClick();
    void StandardPDFClick();
    void AlleDruckenClick();
    void AllePDFClick();
    void UebersichtClick();

    // What the commands take from a listed row.
    struct Listed {
        int id = 0;
        int nr = 0;
        QString kunde, titel;
        bool freigabe = false;
    };
    // The selected row; id 0 when the list is empty.
    Listed SelectedRow() const;
    // Every listed row from the first to the last. A list that failed to read is no empty list: DbError
    // (ListUnreadText), so a command over all rows says so and does nothing.
    QList<Listed> ListedRows() const;
    static const QString ListUnreadText;
    // adrKdnr of the selected row; 0 when the list is empty.
    int SelectedRowCustomer() const;

    // Whether a command is running (the list is not rebuilt on activation meanwhile).
    bool commandRunning() const { return m_commands > 0; }

private:
    void setupForm();
    void connectHandlers();
    void writeBoxSettings();
    void readSettings();
    // Moves the list to the project `id` (stays where it is when not listed).
    void moveTo(int id);

    // The project window on the project `id`: the open one moved there, or a new one in the background.
    // Null when the project is not found (nothing shown).
    TFprojekt *ReachProject(int id);
    void closeProjectWindow(TFprojekt *w);
    // After a rebuild, on the first row: the remembered project's row; the first row stays where it is
    // no longer listed.
    void moveToRememberedProject();

    // Closes (or archives) the listed project through the project window: right 88; with PDFs first the
    // hardware list (when the selected project has rows) and the statement; with rebuild the list after.
    void CloseListedProject(const Listed &row, bool withPdf, bool rebuild, bool archived);
    // The closing or archiving of every listed row, the ids taken before the loop.
    void CloseAllListed(bool archived);
    void PrintStatement(int mode);
    void PrintSurchargeStatementOfListed(int mode);
    void PrintAll(int mode);

    QStringList m_listTemplate; // the template of the rows read; empty while the list is not open
    int m_commands = 0;     // commands running (nested: a batch runs single ones)
    bool m_created = false; // FormCreate ran: the boxes' changes are the user's
    bool m_opening = false, m_activatedWhileOpening = false; // Open() shows a new window: its list waits
    QList<QPointer<TFprojekthardware>> m_hardwareWindows; // closed with the manager
    friend class CommandScope;
};

// Counts a running command for the manager: the activation's rebuild waits until none runs.
class CommandScope {
public:
    explicit CommandScope(TFProjektManager *w) : m_w(w) { ++m_w->m_commands; }
    ~CommandScope() { --m_w->m_commands; }
    CommandScope(const CommandScope &) = delete;
    CommandScope &operator=(const CommandScope &) = delete;

private:
    TFProjektManager *m_w;
};

} // namespace lb
