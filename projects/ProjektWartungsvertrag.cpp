/*
 * Runs the surcharge calculation for one project from a small centred window that shows the
 * customer number meanwhile; ProjectId and CustomerKdNr must be set before btWartungClick.
 */
#include "projects/ProjektWartungsvertrag.h"

#include "core/data/Data.h"
#include "projects/Surcharges.h"

#include <QGuiApplication>
#include <QScreen>

namespace lb {

TFProjektWartungsvertrag::TFProjektWartungsvertrag(QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setupUi(this);
    lkunde->clear();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TFProjektWartungsvertrag::btWartungClick()
{
    RoundingStep = SurchargeRoundingStep;
    lkunde->setText(QString::number(CustomerKdNr));
    // repaint() draws at once; update() would only queue the drawing until the calculation, which
    // blocks the event loop, had returned.
    lkunde->repaint();
    ComputeSurcharges(Data->LBconnection(), ProjectId, CustomerKdNr, Data->TravelTypeId, RoundingStep);
    close();
}

} // namespace lb
