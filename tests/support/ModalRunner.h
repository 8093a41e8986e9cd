#pragma once
// Lets a test answer the modal dialogs the code under test opens through lb::ExecModal.
#include "core/controls/Modal.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPushButton>
#include <QtTest>

#include <functional>

namespace lbtest {

// Answers every modal dialog while it lives: shows it as exec would, lets `script` work on it and returns
// its result (the script presses a button, which sets it; a script that presses none cancels). The runner
// in place before comes back when it goes.
class ModalScript {
public:
    explicit ModalScript(std::function<void(QDialog &)> script)
    {
        m_previous = lb::SetModalRunner([script = std::move(script)](QDialog &d) {
            d.setResult(QDialog::Rejected);
            d.show();
            QCoreApplication::processEvents();
            script(d);
            d.hide();
            return d.result();
        });
    }
    ~ModalScript() { lb::SetModalRunner(m_previous); }
    ModalScript(const ModalScript &) = delete;
    ModalScript &operator=(const ModalScript &) = delete;

private:
    lb::ModalRunner m_previous;
};

// Clicks the dialog's button of that object name; fails the test when there is none.
inline void click(QDialog &d, const char *button)
{
    auto *b = d.findChild<QPushButton *>(QLatin1String(button));
    QVERIFY2(b, button);
    b->click();
}

} // namespace lbtest
