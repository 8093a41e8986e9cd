#pragma once
// The new-record dialog "Leistungsbogen anlegen": customer, optional project, date, start time,
// employee and duration of a new work record. The same dialog serves as the new-project, new-to-do and
// hours-report dialog; callers put it into its role with SetRole, preset fields, run it through
// ExecModal and read the public fields and controls after OK.
#include "records/RadioGroup.h"
#include "ui_Stdneu.h"

#include <QDialog>
#include <QString>
#include <functional>

class QLineEdit;

namespace lb {

class DateField;
class TimeField;

class Dataset;

// The width a line edit needs to show `text` whole in its font and style: the text, the cursor, the inner
// margins and the frame. A form can only give pixels; windows size fields for their usual content with it.
int LineEditWidthFor(const QLineEdit *edit, const QString &text);

class TFStdneu : public QDialog, public ::Ui::TFStdneu {
    Q_OBJECT
public:
    enum class Role { WorkRecord, Project, ToDo, HoursReport };

    explicit TFStdneu(QWidget *owner = nullptr);
    ~TFStdneu() override;

    // Registry value under ProgramRegistryKey: the duration is entered in hours (true) or minutes.
    static constexpr const char *DurationInHoursValue = "stdneuzeitvorgabe";
    // Bounds of the date check without a project.
    static constexpr const char *NoProjectBegin = "1.1.2000";
    static constexpr const char *NoProjectEnd = "1.1.2200";
    // The clock the dialog takes today and the start time from; tests may replace it.
    static std::function<QDateTime()> Clock;

    // Public fields.
    int CustomerKdNr = -1; // Adr.KDNR; -1: none chosen yet
    int ProjectId = 0;     // Projekt.id; 0: no project; -1: customer just chosen, project still to choose
    int ProjectNr = 0;     // Projekt.Nr chosen with the project button; -1 for "Kein Projekt"
    int EmployeeId = 0;    // System_MA.id of the choice in maBox
    QString EmployeeInitials;
    bool KeepTitle = false; // choosing a project does not copy its title into Titel

    // Components.
    QLineEdit *edmin; // the text part of edmin1
    Dataset *QMA; // the active employees by name

    // Fills maBox with the active employees and selects the one with these initials (the first one when
    // none matches); EmployeeInitials takes the given initials either way.
    void FillEmployeeBox(const QString &initials);

    // Captions and visibility of a role (the work-record role is the dialog as created).
    void SetRole(Role role);
    // Presets of a caller: the customer (sKunde and the project button follow when it exists) and the
    // project (sProjekt and the date bounds follow when it exists). True when the row was found.
    bool PresetCustomer(int kdNr);
    bool PresetProject(int projectId);

    // What a caller reads after OK.
    QDate Date() const;
    QTime StartTime() const;      // Zeit with the minute down to the quarter hour, seconds 0
    double DurationHours() const; // edmin1 as hours (Stunden ticked) or minutes

    // Handlers.
    void FormCreate();
    void FormShow();
    void Button1Click();
    void BKundeClick();
    void BProjektClick();
    void cbMonatClick();
    void datumChange();
    void StundenClick();
    void maBoxChange();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void setupForm(); // the layout of Stdneu.ui; the members point at its widgets
    bool m_filling = false;
};

} // namespace lb
