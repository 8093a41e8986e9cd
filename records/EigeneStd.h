#pragma once
// The own-records list "Meine Leistungsbogen": the work records of one employee (by default the logged-on
// user) or of all employees, narrowed by a period and optionally by one customer, with their count and
// worked hours. From it a record is opened in the work-record window, a new work record or a new project
// is started. One instance, held in FeigeneSTD (core/app/Globals.h).
#include "core/app/Globals.h"
#include "ui_EigeneStd.h"

#include <QStringList>
#include <QWidget>

class QLabel;

namespace lb {

class Dataset;
class DBGrid;
class DBMemo;
class DBNavigator;

class TFeigeneSTD : public QWidget, public Ui::TFeigeneSTD {
    Q_OBJECT
public:
    explicit TFeigeneSTD(QWidget *parent = nullptr);

    // Creates the list on first use, else shows the existing one again.
    static void Open();

    // Periods of Zeitfilter, in the order of its items.
    enum Period { Today, Yesterday, LastSevenDays, ThisMonth, All };
    // The lines RefreshOwnList appends to the template for a period, with `today` as today.
    static QStringList PeriodLines(int period, const QDate &today);

    int CustomerKdNr = 0; // customer filter (Adr.KDNR); 0: every customer

    // Item data of maliste: the employee's id and "first name surname" for the caption.
    static constexpr int EmployeeIdRole = Qt::UserRole;
    static constexpr int EmployeeNameRole = Qt::UserRole + 1;

    QLabel *StatusPanels[3];
    Dataset *stunden; // the list
    Dataset *query;   // the employee list at creation
    Dataset *beschreibung; // the description of the selected row

    void FormCreate();
    void RefreshOwnList();
    void stdrefreshClick();
    void ZeitfilterChange();
    void allemaClick();
    void SpeedButton1Click();
    void stundenAfterOpen();
    void btsummeClick();
    void btopenClick();
    void btneuClick();
    void btprojektneuClick();
    void SpeedButton2Click();

private:
    void setupForm();
    void connectHandlers();
    void showDescription();
    // Id and customer of the selected row; 0 / -1 when the list is empty.
    int selectedId() const;
    bool m_activated = false;
};

} // namespace lb
