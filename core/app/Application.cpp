#include "core/app/Application.h"

#include "core/data/DbError.h"
#include "core/data/Prompter.h"

namespace lb {

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {}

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
