#include "core/app/WindowRegistry.h"

#include "core/app/Globals.h"
#include "core/app/Main.h"

#include <QCoreApplication>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace lb {

namespace {
QHash<QString, WindowOpener> &openers()
{
    static QHash<QString, WindowOpener> map;
    return map;
}

void notify()
{
    // No application object yet (static registration): nobody listens.
    if (QCoreApplication::instance())
        emit WindowOpeners::instance()->changed();
}
} // namespace

WindowOpeners *WindowOpeners::instance()
{
    static WindowOpeners *self = new WindowOpeners;
    return self;
}

void RegisterWindowOpener(const QString &name, WindowOpener opener)
{
    if (!opener) {
        UnregisterWindowOpener(name);
        return;
    }
    openers().insert(name, std::move(opener));
    notify();
}

void UnregisterWindowOpener(const QString &name)
{
    if (openers().remove(name))
        notify();
}

bool HasWindowOpener(const QString &name)
{
    return openers().contains(name);
}

bool OpenRegisteredWindow(const QString &name)
{
    // A copy: the opener may replace its own registration.
    const WindowOpener opener = openers().value(name);
    if (!opener)
        return false;
    opener();
    return true;
}


void ShowChildWindow(QWidget *window, bool centred)
{
    if (!window)
        return;
    if (!Fmain) {
        window->show();
        window->raise();
        window->activateWindow();
        return;
    }
    Fmain->ShowChild(window, centred);
}

} // namespace lb
