/*
 * Shows the progress of a long command in an application-modal dialog that each step updates, and
 * tells the command through the step's result whether to go on.
 */
#include "core/controls/ProgressDialog.h"

#include "core/controls/QtPrompter.h"

#include <QApplication>
#include <QProgressDialog>

namespace lb {

ProgressDialog::ProgressDialog(const QString &title, QWidget *parent)
    : m_dialog(new QProgressDialog(parent ? parent : promptOwner()))
{
    m_dialog->setWindowTitle(title);
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setCancelButtonText(QStringLiteral("Abbrechen"));
    m_dialog->setMinimumDuration(500);
    // Reaching the maximum would otherwise hide the dialog and reset it, which also clears the
    // cancelled state that step() reads right after setting the value.
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setMinimumWidth(420);
    m_dialog->setValue(0);
}

ProgressDialog::~ProgressDialog()
{
    delete m_dialog.data();
}

QProgressDialog *ProgressDialog::dialog() const
{
    return m_dialog;
}

bool ProgressDialog::step(int done, int total, const QString &what)
{
    // The dialog's parent may have deleted it already; the command is then told to stop.
    if (!m_dialog)
        return false;
    if (m_dialog->maximum() != total)
        m_dialog->setMaximum(qMax(total, 1));
    m_dialog->setLabelText(what);
    // Also lets the dialog paint and take the click on "Abbrechen" (it runs the events while modal).
    m_dialog->setValue(qMin(done, qMax(total, 1)));
    return !m_dialog->wasCanceled();
}

void installProgressDialog()
{
    setDefaultProgressFactory([](const QString &title) -> std::unique_ptr<Progress> {
        // Widgets need a QApplication; a plain QCoreApplication gets no dialog.
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            return nullptr;
        return std::make_unique<ProgressDialog>(title);
    });
}

} // namespace lb
