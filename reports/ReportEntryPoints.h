#pragma once
// The report subsystem's side of the entry points (the print procedures) that other subsystems call
// through core/app/Globals.h; RegisterReportWindows fills them in.
#include "core/app/Globals.h"

namespace lb::reports {

void ArbeitsnachweisDrucken(int Id, int Nr, bool Vorschau, bool Blanko);
void HardwarelisteDrucken(int ProjektId, const QString &Titel, const QString &KundeText, const QString &ProjektText,
                          bool Vorschau);
void HardwarelistePDF(int ProjektId, const QString &Titel, const QString &KundeText, const QString &ProjektText);
void ProjektabrechnungAusgeben(int ProjektId, const QString &Titel, int Modus, bool Druckdialog, QString &PdfDatei);
void StundenOhneProjektDrucken(int KdNr, const QString &Titel, bool Vorschau, bool MitText);
void AufschlagsabrechnungAusgeben(int ProjektId, const QString &Titel, const QString &KundeText, int Modus,
                                  QString &PdfDatei);
void ProjektuebersichtDrucken(Dataset *projektliste, const QString &Titel);
void MitarbeiterStundenVorschau(Dataset *MATimeB, const QString &Titel);
bool PrintPicture(const std::function<void(QPainter &, const QRect &)> &paint, bool landscape, QWidget *owner);

} // namespace lb::reports
