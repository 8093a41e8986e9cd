#pragma once
// The customer window "Adressverwaltung": customers browsed, searched, edited and deleted on the shared
// datasets of the data module (Data->Adr and its details), with their contacts, communication entries,
// history, remarks and billing terms. The window keeps no data of its own: every control is bound to
// a dataset of Data, so its current customer is Data->Adr's current row, also for other windows.
//
// Edit mode is no flag: it is the state of the controls that edit1Click inverts together (see
// invertEditMode). The pressed look of edit1 is a separate flag of its own.
#include "core/app/Globals.h"
#include "ui_Adrwindow.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

class QAction;
class QActionGroup;
class QCloseEvent;
class QMenu;
class QTabBar;

namespace lb {

class Dataset;

class TFAdr : public QWidget, public ::Ui::TFAdr {
    Q_OBJECT
public:
    explicit TFAdr(QWidget *parent = nullptr);
    ~TFAdr() override;

    // The window of FAdr: created on first use, shown again later.
    static TFAdr *Open();

    // KDNR of the shown customer; -1 when there is none.
    int CurrentKdNr() const;

    QSize sizeHint() const override;

    // The firm designs offered when "design.txt" is missing.
    static QStringList DefaultDesigns();

    // --- components not in the form ----------------------------------------------------------------
    QActionGroup *SortGroup;
    QTabBar *TabControl1; // "Ansicht" / "Bearbeiten", on the left

    // --- the customer's projects and work records (pages "Projekte" and "Leistungsbogen") -------------
    static constexpr const char *WorkRecordListTemplate = "lb-adrstundensql.txt";
    void EditKDNRChange(); // both lists rebuilt for the shown customer
    void reopenCustomerLists(); // on activation: both lists read again with their text
    void projektboxChange();
    void StundenboxChange();
    void TABProjektDblClick();
    void Projektneu1Click();
    void TabSTDDblClick();
    void Leistungsbogenerzeugen1Click();
    void ToolButton22Click(); // deletes the selected work record

    // --- handlers ----------------------------------------------------------------------------------
    void FormCreate();
    void FormActivate();
    bool FormCloseQuery();
    void FormClose();
    void fastfindChange(const QString &text);
    void fastfindEnter();
    void controlChange(int index);
    void Vorname1Click();
    void Nachname1Click();
    void Ort1Click();
    void edit1Click();
    void TabControl1Change(int index);
    void Speichern1Click();
    void Filtersetzen1Click();
    void DBGrid1DblClick();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void DBText1DblClick();
    void AlsStartformulardefinieren1Click();
    void adrdelClick();
    // Billing terms.
    void STneuClick();
    void DBGrid2DblClick();
    void SpeedButton1Click();
    void STloeschenClick();
    void Button2Click(); // "Standard"

    // The edit mode: inverts the controls that make it.
    void invertEditMode();

    // Contacts, communication entries, history with its note files; new customer and number change.
    QMenu *NamenKontext, *KommunikationKontext;
    QAction *Ansprechpartneranlegen1, *Ansprechpartnerlschen1, *Kommunikationanlegen1, *Kommunikationlschen1,
        *Emailschreiben1;
    void Ansprechpartneranlegen1Click();
    void Ansprechpartnerlschen1Click();
    void ToolButton15Click(); // also a click on the free area of APtoolbar
    void Kommunikationanlegen1Click();
    void Kommunikationlschen1Click();
    void ToolButton19Click();
    void KommunikationKontextPopup();
    void Emailschreiben1Click();
    void SpeedButton4Click(); // "heute"
    void SpeedButton6Click(); // note types
    void Button1Click();      // "Weitere Notizen"
    void adrinsClick();
    void edit3Click();
    void ChangeCustomerNumber(int oldNr, int newNr);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *e) override;

private:
    void setupForm();
    void locateStartCustomer();
    void bindFields();
    // Binds the controls of a page behind "Adresse" to their datasets, once.
    void bindPage(QWidget *page);
    QSet<QWidget *> m_boundPages;
    void connectHandlers();
    void connectContactHandlers(); // contacts, communication, history, new customer, number change
    void sortBy(QAction *item, const QString &field);
    void locateName(const QString &prefix);
    // Stores a pending change of `ds` (a control's typed text first); false when refused.
    static bool postPending(Dataset *ds);

    bool m_closing = false;
    QPointer<QWidget> m_subWindow; // the MDI frame whose activation runs FormActivate

    // Projects and work records: components, handlers, the rights-dependent button.
    void setupProjectPages();
    int m_listsKdNr = -2; // customer the two lists were built for
    bool m_listsFresh = false; // read on creation, not yet left: its first activation need not read them again
};

} // namespace lb
