#pragma once
// Project picker "Projekt wählen": one project of one customer, or explicitly none ("Kein Projekt").
// Callers outside projects/ use lb::PickProject.
#include "core/controls/PickerDialog.h"
#include "core/app/Pickers.h"
#include "ui_Projektliste.h"

#include <QDateTime>

namespace lb {

class TFProjektliste : public PickerDialog, public Ui::TFProjektliste {
    Q_OBJECT
public:
    explicit TFProjektliste(QWidget *parent = nullptr);

    static constexpr const char *TemplateFile = "lb-projektliste.txt";
    static constexpr const char *DefaultSort = "beginn desc";
    // The columns a title click may sort by (ascending).
    static const QStringList &SortFields();

    // Runs the picker modally; on OK fills `out` and returns true.
    static bool Pick(const ProjectPickRequest &request, ProjectChoice *out, QWidget *parent = nullptr);

    // Input: whose projects are listed; the "Kunde" button replaces it.
    int CustomerKdNr = 0;
    // Results, valid after OK.
    int SelectedProjectId = 0;
    int SelectedProjectNr = -1;
    QString SelectedTitle;
    QDateTime SelectedBegin, SelectedEnd; // invalid: the zero date

    // Components (and Button1 "OK", Button2 "Abbruch", the status bar Status with StatusPanel0 and 1).
    Dataset *QProjekte;

    // Reloads the list of CustomerKdNr for the selected tab, ordered by `sort` (DefaultSort or one of
    // SortFields; anything else is refused with DbError). Throws DbError.
    void LoadProjectList(const QString &sort);
    QString sortExpression() const { return m_sort; }

    // Handlers. Those run by a signal may throw DbError; their connection shows it.
    void FormShow();
    void controlChange(int index);
    void ListeTitleClick(const QString &field);
    void Button1Click();
    void ListeDblClick();
    void btkundeClick();

protected:
    void okClicked() override { Button1Click(); }
    void shown() override { FormShow(); }

private:
    QString m_sort = QString::fromLatin1(DefaultSort);
};

} // namespace lb
