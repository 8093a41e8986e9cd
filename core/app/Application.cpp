#include "core/app/Application.h"

#include "core/data/DbError.h"
#include "core/data/Prompter.h"

#include <QLocale>

namespace lb {

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

void Application::UseGermanSystemLocale()
{
    // Qt reads the system locale from the environment once, on first use. The C library and the programs
    // the user opens from here keep the user's own settings.
    const bool had = qEnvironmentVariableIsSet("LC_ALL");
    const QByteArray saved = qgetenv("LC_ALL");
    qputenv("LC_ALL", "de_DE.UTF-8");
    (void)QLocale::system();
    if (had)
        qputenv("LC_ALL", saved);
    else
        qunsetenv("LC_ALL");
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ShowError(e);
    } catch (...) {
        prompter().error(QStringLiteral("Unbekannter Fehler."));
    }
    return false;
}

} // namespace lb
