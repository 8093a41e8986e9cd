#include "core/controls/QtPrompter.h"

#include "core/controls/ProgressDialog.h"
#include "core/data/Prompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QTreeView>
#include <QWidget>

#include <algorithm>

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

// The detail list's columns after the list of a folder was read: size, type and date as wide as their titles
// and the entries shown ("Leeres Dokument", "18.12.26 14:03"), the name taking what the view has left.
void fitChooserColumns(QFileDialog *dlg)
{
    auto *tree = dlg->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!tree)
        return;
    const QAbstractItemView *view = tree; // the cells' needs, from their delegate
    QHeaderView *header = tree->header();
    int others = 0;
    for (int c = 1; c < header->count(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        const int need = std::max(header->sectionSizeHint(c), view->sizeHintForColumn(c));
        if (header->sectionSize(c) < need)
            header->resizeSection(c, need);
        others += header->sectionSize(c);
    }
    const int least = tree->fontMetrics().horizontalAdvance(QLatin1Char('w')) * 12;
    header->resizeSection(0, std::max(tree->viewport()->width() - others, least));
}

// The side bar shows its places whole ("lb-shots.AbCdEf" for a temporary home), up to a quarter of the width.
void fitChooserSidebar(QFileDialog *dlg)
{
    auto *splitter = dlg->findChild<QSplitter *>(QStringLiteral("splitter"));
    auto *sidebar = dlg->findChild<QAbstractItemView *>(QStringLiteral("sidebar"));
    if (!splitter || !sidebar || splitter->count() != 2)
        return;
    QList<int> sizes = splitter->sizes();
    const int need = std::min(sidebar->sizeHintForColumn(0) + 2 * sidebar->frameWidth() + 4, dlg->width() / 4);
    if (sizes.size() != 2 || sizes.at(0) >= need)
        return;
    sizes[1] -= need - sizes.at(0);
    sizes[0] = need;
    splitter->setSizes(sizes);
}

// Runs a chooser made like Qt's static functions make theirs, at the size fitted to the owner's screen.
bool runChooser(QFileDialog &dlg, QString &path)
{
    const QScreen *screen = dlg.parentWidget() ? dlg.parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen)
        fitFileChooser(dlg, screen->availableGeometry());
    if (dlg.exec() != QDialog::Accepted)
        return false;
    const QString result = dlg.selectedUrls().value(0).toLocalFile();
    if (result.isEmpty())
        return false;
    path = result;
    return true;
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
        QFileDialog dlg(owner(), caption, path, qtFilter(filter));
        dlg.setFileMode(QFileDialog::ExistingFile);
        return runChooser(dlg, path);
    }

    bool askSaveFile(const QString &caption, const QString &filter, QString &path) override
    {
        QFileDialog dlg(owner(), caption, path, qtFilter(filter));
        dlg.setFileMode(QFileDialog::AnyFile);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        return runChooser(dlg, path);
    }

    bool askFolder(const QString &caption, QString &path) override
    {
        QFileDialog dlg(owner(), caption, path);
        dlg.setFileMode(QFileDialog::Directory);
        dlg.setOption(QFileDialog::ShowDirsOnly);
        return runChooser(dlg, path);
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

void fitFileChooser(QFileDialog &dlg, const QRect &available)
{
    // Two thirds of the free area, at least what the dialog asks for, never beyond the screen.
    const QSize share(available.width() * 2 / 3, available.height() * 2 / 3);
    dlg.resize(share.expandedTo(dlg.sizeHint()).boundedTo(available.size()));
    // The side bar and the list have their widths once the dialog shows; a folder's list is read in the
    // background, so its columns are fitted again once it is there.
    QTimer::singleShot(0, &dlg, [d = &dlg] {
        fitChooserSidebar(d);
        fitChooserColumns(d);
    });
    if (auto *model = dlg.findChild<QFileSystemModel *>())
        QObject::connect(
            model, &QFileSystemModel::directoryLoaded, &dlg, [d = &dlg] { fitChooserColumns(d); }, Qt::QueuedConnection);
}

void setPrompterParent(QWidget *parent)
{
    g_parent = parent;
}

} // namespace lb
