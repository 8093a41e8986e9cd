#include "core/controls/QtPrompter.h"

#include "core/controls/ProgressDialog.h"
#include "core/data/Prompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace lb {

namespace {

QPointer<QWidget> g_parent;

// The window the user works in owns the dialog, so it stays on top of that window instead of raising
// another one (the main window, say) above it: the active modal dialog, else the active window (a popup
// stands for the window it belongs to), else the parent set at start-up.
QWidget *owner()
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    QWidget *active = QApplication::activeWindow();
    if (active && active->windowType() == Qt::Popup)
        active = active->parentWidget() ? active->parentWidget()->window() : nullptr;
    if (active && active->isVisible())
        return active;
    return g_parent;
}

QString title()
{
    return QCoreApplication::applicationName();
}

QMessageBox::Icon iconOf(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Warning:
        return QMessageBox::Warning;
    case MsgKind::Error:
        return QMessageBox::Critical;
    case MsgKind::Information:
        return QMessageBox::Information;
    case MsgKind::Question:
        return QMessageBox::Question;
    case MsgKind::Plain:
        break;
    }
    return QMessageBox::NoIcon;
}

// Qt's own button texts follow the installed translation; ours are always German.
void germanButtons(QMessageBox &box)
{
    const struct {
        QMessageBox::StandardButton button;
        const char *text;
    } texts[] = {{QMessageBox::Yes, "Ja"}, {QMessageBox::No, "Nein"}, {QMessageBox::Cancel, "Abbrechen"},
                 {QMessageBox::Ok, "OK"}};
    for (const auto &t : texts)
        if (QAbstractButton *b = box.button(t.button))
            b->setText(QString::fromUtf8(t.text));
}

Answer answerOf(int button)
{
    switch (button) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Ok:
        return Answer::Ok;
    default:
        return Answer::Cancel;
    }
}

// Accepts Qt filters ("PDF (*.pdf);;Alle Dateien (*)") and the old "Text|*.pdf;*.txt|..." form.
QString qtFilter(const QString &filter)
{
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        patterns.replace(QLatin1String("*.*"), QLatin1String("*"));
        out << parts.at(i) + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

class QtPrompter : public Prompter {
public:
    void message(MsgKind kind, const QString &text) override { show(kind, text, QMessageBox::Ok); }

    void messageCancelOnly(MsgKind kind, const QString &text) override { show(kind, text, QMessageBox::Cancel); }

    Answer askYesNo(const QString &text, bool warning) override
    {
        return ask(text, warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    }

    Answer askYesNoCancel(const QString &text, bool warning) override
    {
        return ask(text, warning, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel);
    }

    bool askText(const QString &caption, const QString &prompt, QString &value, bool password) override
    {
        QInputDialog dlg(owner());
        dlg.setInputMode(QInputDialog::TextInput);
        dlg.setWindowTitle(caption);
        dlg.setLabelText(prompt);
        dlg.setTextValue(value);
        dlg.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
        dlg.setOkButtonText(QStringLiteral("OK"));
        dlg.setCancelButtonText(QStringLiteral("Abbrechen"));
        // Wide enough for its title beside the title bar's buttons (the dialog's layout sets its own minimum,
        // so the entry field carries the width).
        QFont titleFont = dlg.font();
        titleFont.setBold(true);
        if (auto *edit = dlg.findChild<QLineEdit *>())
            edit->setMinimumWidth(QFontMetrics(titleFont).horizontalAdvance(caption) + 140);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        value = dlg.textValue();
        return true;
    }

    bool askOpenFile(const QString &caption, const QString &filter, QString &path) override
    {
        return chosen(QFileDialog::getOpenFileName(owner(), caption, path, qtFilter(filter)), path);
    }

    bool askSaveFile(const QString &caption, const QString &filter, QString &path) override
    {
        return chosen(QFileDialog::getSaveFileName(owner(), caption, path, qtFilter(filter)), path);
    }

    bool askFolder(const QString &caption, QString &path) override
    {
        return chosen(QFileDialog::getExistingDirectory(owner(), caption, path), path);
    }

private:
    void show(MsgKind kind, const QString &text, QMessageBox::StandardButton button)
    {
        QMessageBox box(iconOf(kind), title(), text, button, owner());
        germanButtons(box);
        box.exec();
    }

    static Answer ask(const QString &text, bool warning, QMessageBox::StandardButtons buttons,
                      QMessageBox::StandardButton escape)
    {
        QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Question, title(), text, buttons, owner());
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(escape);
        germanButtons(box);
        return answerOf(box.exec());
    }

    static bool chosen(const QString &result, QString &path)
    {
        if (result.isEmpty())
            return false;
        path = result;
        return true;
    }
};

} // namespace

void installQtPrompter()
{
    static QtPrompter dialogs;
    setDefaultPrompter(&dialogs);
    installProgressDialog();
}

QWidget *promptOwner()
{
    return owner();
}

void setPrompterParent(QWidget *parent)
{
    g_parent = parent;
}

} // namespace lb
