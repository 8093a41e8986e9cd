/*
 * Runs dialogs through one replaceable function and falls back to QDialog::exec() while that
 * function is empty.
 */
#include "core/controls/Modal.h"

namespace lb {

namespace {
ModalRunner &runner()
{
    static ModalRunner r;
    return r;
}
} // namespace

int ExecModal(QDialog &dlg)
{
    if (runner())
        return runner()(dlg);
    return dlg.exec();
}

ModalRunner SetModalRunner(ModalRunner r)
{
    ModalRunner old = runner();
    runner() = std::move(r);
    return old;
}

} // namespace lb
