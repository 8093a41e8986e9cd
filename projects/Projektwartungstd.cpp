/*
 * Shows the stored pieces of the last surcharge calculation in one grid and their sums per factor
 * in another. ShowNew builds the window, loads both datasets and only then shows it. The data
 * comes from a table tied to the database session, so the datasets must use the same connection as
 * the calculation.
 */
#include "projects/Projektwartungstd.h"

#include "core/app/WindowRegistry.h"
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/data/QueryTemplate.h"
#include "projects/Surcharges.h"

#include <QCloseEvent>

namespace lb {

Tfprojektwartungstd::Tfprojektwartungstd(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setupUi(this);

    QSqlDatabase db = Data->LBconnection();
    qStundenWartung = new Dataset(db, this);
    qStundenWartung->setObjectName(QStringLiteral("qStundenWartung"));
    qStundenSummen = new Dataset(db, this);
    qStundenSummen->setObjectName(QStringLiteral("qStundenSummen"));
    // Adds gesamtnetto, computed for each row as Stdnetto × Stunden × Aufschlag and rounded to
    // cents: a rate of 80, 2 hours and factor 1.25 give 200.00. DBGrid2 shows it beside the loaded
    // columns.
    AddSurchargeNetField(*qStundenSummen);

    DBNavigator1->setVisibleButtons(DBNavigator::First | DBNavigator::Prior | DBNavigator::Next | DBNavigator::Last);
    DBNavigator1->setReadOnly(true);
    DBNavigator1->setDataSource(qStundenWartung);
    const QString stamp = QStringLiteral("dd/mm/yyyy hh:nn");
    DBGrid1->setDataSource(qStundenWartung);
    DBGrid1->setColumns({{QStringLiteral("projektid"), {}, 7, {}, 0},
                         {QStringLiteral("Nr"), {}, 7, {}, 0},
                         {QStringLiteral("Beschreibung"), {}, 0, {}, 213},
                         {QStringLiteral("MAname"), {}, 0, {}, 126},
                         {QStringLiteral("Beginn"), {}, 15, stamp, 0},
                         {QStringLiteral("Ende"), {}, 15, stamp, 0},
                         {QStringLiteral("Abrechnung"), {}, 0, QStringLiteral("0.00"), 50},
                         {QStringLiteral("Aufschlag"), {}, 7, QStringLiteral("0.00"), 0}});
    DBGrid2->setDataSource(qStundenSummen);
    DBGrid2->setColumns({{QStringLiteral("Aufschlag"), {}, 0, QStringLiteral("0.00"), 0},
                         {QStringLiteral("Stunden"), {}, 0, QStringLiteral("0.00"), 0},
                         {QStringLiteral("gesamtnetto"), {}, 12, {}, 0}});
}

// Loads before showing, so a failed load reaches the caller as an exception and no empty window
// appears. A window that was never shown gets no close, so WA_DeleteOnClose would not free it;
// hence the explicit delete.
Tfprojektwartungstd *Tfprojektwartungstd::ShowNew(int projectId)
{
    auto *w = new Tfprojektwartungstd;
    fprojektwartungstd = w;
    try {
        w->LoadSurchargeDetails(projectId);
    } catch (...) {
        delete w;
        throw;
    }
    ShowChildWindow(w);
    return w;
}

void Tfprojektwartungstd::LoadSurchargeDetails(int)
{
    // A session reopened since the calculation reads an empty table, not a missing one.
    QString error;
    if (!Db::ensureSessionScratch(qStundenWartung->connection(), &error))
        throw DbError(error);
    // Pieces that begin in the same second, such as those of overlapping records, keep a fixed
    // order through the ID.
    LoadTemplate(*qStundenWartung, QLatin1String(SurchargeTemplate::Details),
                 {QStringLiteral("order by neustart, tmp_stunden.ID")});
    LoadTemplate(*qStundenSummen, QLatin1String(SurchargeTemplate::Sums));
}

void Tfprojektwartungstd::closeEvent(QCloseEvent *event)
{
    qStundenWartung->Close();
    qStundenSummen->Close();
    fprojektwartungstd = nullptr;
    event->accept();
}

} // namespace lb
