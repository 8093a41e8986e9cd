#pragma once
// Every modal dialog of the program runs through ExecModal, so tests can answer dialogs
// (fill their controls and press a button) without a user.
#include <QDialog>
#include <functional>

namespace lb {

// Runs `dlg` modally and returns its result (QDialog::Accepted / Rejected).
int ExecModal(QDialog &dlg);

// Replaces the runner (tests); an empty function restores QDialog::exec. Returns the previous runner.
using ModalRunner = std::function<int(QDialog &)>;
ModalRunner SetModalRunner(ModalRunner runner);

} // namespace lb
