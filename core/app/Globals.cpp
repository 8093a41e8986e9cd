// The program-wide window references and the entry-point table (Globals.h, EntryPoints.h).
#include "core/app/Globals.h"

namespace lb {

// Each set by the window it names while that window exists.
QPointer<TFmain> Fmain;
QPointer<TFAdr> FAdr;
QPointer<Tfstd> fstd;
QPointer<TFprojekt> Fprojekt;
QPointer<Tfprojektwartungstd> fprojektwartungstd;
QPointer<TFProjektabrechnung> FProjektabrechnung;
QPointer<TFeigeneSTD> FeigeneSTD;
QPointer<TfToDo> fToDo;
QPointer<TFProjektManager> FProjektManager;
QPointer<TFstdtypen> Fstdtypen;

EntryPoints &entryPoints()
{
    static EntryPoints table;
    return table;
}

MissingEntryPoint::MissingEntryPoint(const char *name)
    : std::logic_error(QStringLiteral("Programmfehler: %1 ist nicht eingetragen – die Registrierung seines "
                                      "Programmteils beim Start fehlt.")
                           .arg(QLatin1String(name))
                           .toStdString())
{
}

} // namespace lb
