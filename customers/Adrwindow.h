#pragma once
// The customer window "Adressverwaltung": customers browsed, searched, edited and deleted on the shared
// datasets of the data module (Data->Adr and its details), with their contacts, communication entries,
// history, remarks and billing terms. The window keeps no data of its own: every control is bound to
// a dataset of Data, so its current customer is Data->Adr's current row, also for other windows.
//
// Edit mode is no flag: it is the state of the controls that edit1Click inverts together (see
// invertEditMode). The pressed look of edit1 is a separate flag of its own.
#include "core/app/Globals.h"

#include <QPointer>
#include <QWidget>

class QAction;
class QActionGroup;
class QCloseEvent;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QTabBar;
class QTabWidget;
class QToolButton;

namespace lb {

class DBCheckBox;
class DBComboBox;
class DBDateEdit;
class DBEdit;
class DBGrid;
class DBMemo;
class DBNavigator;
class DBRadioGroup;
class DBText;
class Dataset;
class TabStrip;

class TFAdr : public QWidget {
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

    // --- components ------------------------------------------------------------------------------
    QMenuBar *adrmenu;
    QMenu *Adresse1, *Sortmenu1;
    QAction *AlsStartformulardefinieren1, *NeueAdresse1, *Adresselschen1, *Speichern1, *edit2, *Filtersetzen1, *edit3;
    QAction *Vorname1, *Nachname1, *Ort1;
    QActionGroup *SortGroup;
    QWidget *ToolBar7;
    QToolButton *ToolButton5, *edit1, *adrins, *adrdel;
    QLineEdit *fastfind;
    DBNavigator *DBNavigator1;
    QTabBar *TabControl1; // "Ansicht" / "Bearbeiten", on the left
    TabStrip *control;    // letter tabs on the right, holding the header and the pages
    QWidget *SAdrTop;
    DBText *sName, *sAngelegt, *sGeaendert, *sKDNr, *DBText1;
    QLabel *Lansicht;
    QTabWidget *PControl;
    QWidget *SAdr, *TabSheet1, *TabSheet2, *TabSheet3, *TabSheet4, *TabSheet7;

    // Page "Adresse".
    QGroupBox *Box_Kunden;
    DBEdit *EditKDNR, *EditVORNAME, *EditNAME, *eStrasse, *ePLZ, *eOrt, *eTelefon1, *eEmail, *eTelefax, *eWWW;
    QToolButton *SpeedButton2, *SpeedButton3;
    DBMemo *mNamen;
    DBCheckBox *DBCheckBox3;
    QGroupBox *Box_Partner, *Box_Kommunikation;
    QWidget *APtoolbar, *KoToolbar;
    QToolButton *ToolButton4, *ToolButton7, *ToolButton15, *ToolButton1, *ToolButton2, *ToolButton19;
    DBNavigator *DBNavigator3, *DBNavigator4;
    DBGrid *TabPartner, *TabKomm;

    // Page "Einstellungen".
    QGroupBox *Abrechnung1;
    DBEdit *DBEdit2, *DBEdit3, *DBEdit4, *DBEdit5, *DBEdit6, *DBEdit7;
    DBText *DBText2;
    DBRadioGroup *Design;
    QTabWidget *Wartung;
    QWidget *TabSheet5, *TabSheet6;
    QGroupBox *Abrechnung2, *EingabeTyp;
    QToolButton *STneu, *STloeschen;
    DBGrid *DBGrid2;
    DBEdit *editstdbeschreibung;
    DBCheckBox *cbAnfahrt, *cbAbrechnen, *cbUnterschrift, *cbExakt;
    QToolButton *SpeedButton1;
    QGroupBox *GroupBox1, *GroupBox2, *GroupBox3;
    DBNavigator *DBNavigator5, *DBNavigator6, *DBNavigator7;
    DBGrid *DBGrid4, *DBGrid5, *DBGrid6;
    QPushButton *Button3;

    // Page "Kontakt-Notizen".
    DBNavigator *DBNavigator2;
    DBGrid *DBGrid3;
    QGroupBox *Eingabe1;
    DBDateEdit *DBEdit1;
    QToolButton *SpeedButton4, *SpeedButton6;
    DBComboBox *Vtypbox;
    DBMemo *DBMemo1;
    QPushButton *Button1;

    // Pages "Bemerkungen", "Liste", "Preise".
    DBMemo *Eingabe3;
    DBGrid *DBGrid1, *DBGrid7;

    // --- the customer's projects and work records (pages "Projekte" and "Leistungsbogen") -------------
    QTabWidget *control1;
    QWidget *TabProjekte, *TabLeistungsbogen, *ToolBar5, *ToolBar3;
    QToolButton *ToolButton9, *btProjektneu, *ToolButton14, *ToolButton18, *ToolButton22;
    QComboBox *projektbox, *Stundenbox;
    DBGrid *TABProjekt, *TabSTD;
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
