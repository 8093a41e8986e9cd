#pragma once
// Handlers that reach the database run through these: an exception never leaves a slot (Qt does not
// let one pass through its event loop). A DbError or any other exception is shown through the
// prompter and stops there; the handler's work up to the throw stands, the rest is not done.
#include "core/data/DbError.h"
#include "core/data/Prompter.h"

#include <QObject>

#include <exception>
#include <utility>

namespace lb {

// Runs `fn` now; true when it finished, false when it threw (the error has been shown).
template <typename F>
bool RunGuarded(F &&fn)
{
    try {
        std::forward<F>(fn)();
        return true;
    } catch (const std::exception &e) {
        ShowError(e);
    } catch (...) {
        prompter().error(QStringLiteral("Unbekannter Fehler."));
    }
    return false;
}

// `fn` wrapped so that it can be handed to connect() as a slot; the signal's arguments are passed on
// when `fn` takes them.
template <typename F>
auto Guarded(F fn)
{
    return [fn = std::move(fn)](auto &&...args) mutable {
        RunGuarded([&] {
            if constexpr (std::is_invocable_v<F &, decltype(args)...>)
                fn(std::forward<decltype(args)>(args)...);
            else
                fn();
        });
    };
}

// True while `context` is still of the class `whole` it had when a handler was connected. A window's
// children (its datasets, edits, grids) are deleted by the QWidget and QObject destructors, after the
// window's own destructor has run and its members are gone; what they signal then (a dataset's end
// refreshes an edit, the edit reports its changed text) reaches an object that is no longer whole.
inline bool StillWhole(const QObject *context, const QMetaObject *whole)
{
    return context->metaObject()->inherits(whole);
}

// connect() with a guarded handler: SafeConnect(button, &QPushButton::clicked, this, [this] { ... }).
// The handler does not run once `context`'s destructor has begun (see StillWhole).
template <typename Sender, typename Signal, typename F>
QMetaObject::Connection SafeConnect(const Sender *sender, Signal signal, const QObject *context, F fn)
{
    return QObject::connect(sender, signal, context,
                            [context, whole = context->metaObject(), handler = Guarded(std::move(fn))](
                                auto &&...args) mutable {
                                if (StillWhole(context, whole))
                                    handler(std::forward<decltype(args)>(args)...);
                            });
}

} // namespace lb
