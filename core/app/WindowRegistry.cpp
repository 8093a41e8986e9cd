/*
 * Keeps a process-wide table of named functions that open windows, and shows, closes and watches
 * such windows with or without a main window. Registering or removing an entry emits changed(), so
 * a listener can follow what is available, and opening looks the name up and runs what it finds.
 * Showing goes through Fmain when it is set; closing and watching then work on the QMdiSubWindow
 * frame, which they recognise as the window's parent.
 */
#include "core/app/WindowRegistry.h"

#include "core/app/Globals.h"
#include "core/app/Main.h"
#include "core/controls/SafeConnect.h"

#include <QCoreApplication>
#include <QHash>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

namespace lb {

namespace {
QHash<QString, WindowOpener> &openers()
{
    // Built on first use, so a registration made during static initialisation finds the map ready
    // whatever the order of the files.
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
    // Empty functions stay out of the map, so an empty result of value() in OpenRegisteredWindow
    // means "not registered".
    if (!opener) {
        UnregisterWindowOpener(name);
        return;
    }
    openers().insert(name, std::move(opener));
    notify();
}

void UnregisterWindowOpener(const QString &name)
{
    // An unknown name removes nothing and so emits nothing.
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

void CloseChildWindow(QWidget *window)
{
    if (!window)
        return;
    if (auto *frame = qobject_cast<QMdiSubWindow *>(window->parentWidget()))
        frame->close();
    else
        window->close();
}

namespace {
// Follows the frame a window gets when the main window adopts it; a window without one follows its own
// activation.
class ActivationWatch : public QObject {
public:
    ActivationWatch(QWidget *window, std::function<void()> handler)
        : QObject(window), m_window(window), m_handler(std::move(handler))
    {
        // The window is also this object's parent: the watch goes with it and needs no other
        // owner.
        window->installEventFilter(this);
        follow();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window) {
            // Being adopted or released by a frame arrives as a ParentChange. While there is a
            // frame, its signal reports the activation, so the window's own WindowActivate is
            // passed over and the handler does not run twice.
            if (event->type() == QEvent::ParentChange)
                follow();
            else if (event->type() == QEvent::WindowActivate && !m_frame && m_window->isWindow())
                RunGuarded(m_handler);
        }
        return false;
    }

private:
    void follow()
    {
        auto *frame = qobject_cast<QMdiSubWindow *>(m_window->parentWidget());
        if (frame == m_frame)
            return;
        // The old frame may outlive the move; its activation must no longer run the handler.
        QObject::disconnect(m_conn);
        m_frame = frame;
        if (frame)
            m_conn = SafeConnect(frame, &QMdiSubWindow::windowStateChanged, this,
                                 [this](Qt::WindowStates before, Qt::WindowStates now) {
                                     // The signal also reports minimising and maximising.
                                     // Maximising an active window has the active bit in both
                                     // `before` and `now`, so the handler stays quiet.
                                     if ((now & Qt::WindowActive) && !(before & Qt::WindowActive))
                                         m_handler();
                                 });
    }

    QWidget *m_window;
    std::function<void()> m_handler;
    QPointer<QMdiSubWindow> m_frame;
    QMetaObject::Connection m_conn;
};
} // namespace

void OnWindowActivated(QWidget *window, std::function<void()> handler)
{
    new ActivationWatch(window, std::move(handler));
}

} // namespace lb
