/*
 * Binds two edits to the shared Data->AdrKommunikation, then centres the dialog and focuses the
 * type whenever it is shown.
 */
#include "customers/AdrkommunikationEdit.h"

#include "core/controls/DbControls.h"
#include "core/data/Data.h"

#include <QScreen>

namespace lb {

TFadrkommunikationEdit::TFadrkommunikationEdit(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Data must already exist here; the edits use its row directly, so OK copies nothing.
    editTyp->setDataSource(Data->AdrKommunikation, QStringLiteral("TypText"));
    editText->setDataSource(Data->AdrKommunikation, QStringLiteral("Text"));
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFadrkommunikationEdit::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Centre minus half the dialog gives its top-left corner: 959,519 less 199,99 (400x200) is
    // 760,420.
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    editTyp->setFocus();
}

} // namespace lb
