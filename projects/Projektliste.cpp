/*
 * Lets the user pick one project of a customer, or none, and hands the choice back to the caller.
 * Pick creates the dialog, sets the customer and runs it; showing it loads the list, and a change
 * of tab, sort title or customer loads it again through LoadProjectList. OK and double click both
 * go through Button1Click, which copies the current row into the Selected members, from where Pick
 * fills the caller's result.
 */
#include "projects/Projektliste.h"
#include "projects/ProjectEntryPoints.h"

#include "core/controls/Modal.h"
#include "core/controls/SafeConnect.h"
#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/QueryTemplate.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTabBar>

namespace lb {

TFProjektliste::TFProjektliste(QWidget *parent)
    : PickerDialog(QStringLiteral("FProjektliste"), QStringLiteral("Projekt wählen"), parent)
{
    setupBody<Ui::TFProjektliste>(*this);

    QProjekte = makeQuery("QProjekte");
    control->addTab(QStringLiteral("Offene Projekte"));
    control->addTab(QStringLiteral("Abgerechnete Projekte"));
    control->setCurrentIndex(0);
    bindGrid(Liste, QProjekte,
             {{QStringLiteral("Nr"), QStringLiteral("Nr"), 8, {}, 0},
              {QStringLiteral("Titel"), QStringLiteral("Titel"), 36, {}, 0},
              {QStringLiteral("Beginn"), QStringLiteral("Beginn"), 11, QStringLiteral("dd/mm/yyyy"), 0}});
    showStatus(QStringLiteral("Sortieren durch Klick auf Spaltentitel"));

    // Connected after the tabs are set up: adding the first tab already emits currentChanged,
    // which would load a list before Pick has set the customer.
    SafeConnect(control, &QTabBar::currentChanged, this, [this](int index) { controlChange(index); });
    SafeConnect(Liste, &DBGrid::rowActivated, this, [this] { ListeDblClick(); });
    SafeConnect(Liste, &DBGrid::titleClicked, this, [this](const QString &field) { ListeTitleClick(field); });
    SafeConnect(btkunde, &QPushButton::clicked, this, [this] { btkundeClick(); });
}

const QStringList &TFProjektliste::SortFields()
{
    static const QStringList fields{QStringLiteral("Nr"), QStringLiteral("Titel"), QStringLiteral("Beginn")};
    return fields;
}

bool TFProjektliste::Pick(const ProjectPickRequest &request, ProjectChoice *out, QWidget *parent)
{
    TFProjektliste dlg(parent);
    // Must be set before the dialog runs, since FormShow loads the list with this number.
    dlg.CustomerKdNr = request.customerKdNr;
    dlg.btkunde->setVisible(request.allowCustomerChange);
    // On cancel the caller's result stays untouched.
    if (ExecModal(dlg) != QDialog::Accepted)
        return false;
    if (out) {
        out->projectId = dlg.SelectedProjectId;
        out->projectNr = dlg.SelectedProjectNr;
        out->title = dlg.SelectedTitle;
        out->begin = dlg.SelectedBegin;
        out->end = dlg.SelectedEnd;
        // May differ from the requested customer, because btkundeClick can replace it while the
        // dialog is open.
        out->customerKdNr = dlg.CustomerKdNr;
    }
    return true;
}

bool projects::PickProject(const ProjectPickRequest &request, ProjectChoice *out, QWidget *parent)
{
    return TFProjektliste::Pick(request, out, parent);
}

void TFProjektliste::LoadProjectList(const QString &sort)
{
    // Only program-made text reaches the statement: the customer number and a sort from a fixed list.
    QString order;
    // The comparison ignores case, but the statement gets the spelling from the fixed list:
    // "TITEL" becomes "Titel", which the test for German order below relies on.
    if (sort.compare(QLatin1String(DefaultSort), Qt::CaseInsensitive) == 0) {
        order = QString::fromLatin1(DefaultSort);
    } else {
        for (const QString &f : SortFields())
            if (f.compare(sort, Qt::CaseInsensitive) == 0)
                order = f;
    }
    if (order.isEmpty())
        throw DbError(QStringLiteral("Unbekannte Sortierung: %1").arg(sort));
    QStringList lines{QStringLiteral("where adrkdnr = %1").arg(CustomerKdNr)};
    if (control->currentIndex() == 0)
        lines << QStringLiteral("and projekt.abgerechnet=false");
    // Titles in German order.
    const QSqlDatabase db = QProjekte->connection();
    lines << QStringLiteral("order by %1")
                 .arg(order == QLatin1String("Titel") ? Db::ascending(db, Db::germanOrder(db, order)) : order);
    LoadTemplate(*QProjekte, QString::fromLatin1(TemplateFile), lines);
    // Set only after the load has succeeded, so m_sort and the status bar do not name an order
    // that failed to load.
    m_sort = order;
    StatusPanel0->setText(order);
}

void TFProjektliste::FormShow()
{
    // This runs from shown() and not through a SafeConnect connection, so it needs its own guard
    // against DbError.
    RunGuarded([this] { LoadProjectList(QString::fromLatin1(DefaultSort)); });
    Liste->setFocus();
}

void TFProjektliste::controlChange(int)
{
    // Changing the tab also drops a sort chosen by title click and returns to the newest start
    // first.
    LoadProjectList(QString::fromLatin1(DefaultSort));
}

void TFProjektliste::ListeTitleClick(const QString &field)
{
    LoadProjectList(field);
}

void TFProjektliste::Button1Click()
{
    // An explicit "none" has number -1, which tells it apart from the 0 that an empty list yields.
    if (NP->isChecked()) {
        SelectedProjectId = 0;
        SelectedProjectNr = -1;
        SelectedTitle.clear();
        SelectedBegin = QDateTime();
        SelectedEnd = QDateTime();
        return;
    }
    // A list that failed to load takes nothing over; an empty one gives id 0, number 0, no title or dates.
    if (!QProjekte->Active())
        return;
    SelectedProjectId = QProjekte->FieldByName(QStringLiteral("id")).AsInteger();
    SelectedProjectNr = QProjekte->FieldByName(QStringLiteral("Nr")).AsInteger();
    SelectedTitle = QProjekte->FieldByName(QStringLiteral("Titel")).AsString();
    SelectedEnd = QProjekte->FieldByName(QStringLiteral("ende")).AsDateTime();
    SelectedBegin = QProjekte->FieldByName(QStringLiteral("Beginn")).AsDateTime();
}

void TFProjektliste::ListeDblClick()
{
    // The results are stored before the dialog is accepted, because Pick reads them as soon as it
    // returns. A ticked NP wins here too: the double-clicked row is then ignored.
    Button1Click();
    accept();
}

void TFProjektliste::btkundeClick()
{
    CustomerChoice chosen;
    if (!PickCustomer(CustomerKdNr, &chosen, this))
        return;
    // Replaced only after a customer was really chosen; cancelling keeps the number and the list.
    // The selected tab stays as it is, while the sort goes back to the default.
    CustomerKdNr = chosen.kdNr;
    LoadProjectList(QString::fromLatin1(DefaultSort));
}

} // namespace lb
