/*
 * Keeps the time-span dialog open on OK until CommitEntries accepts what was typed in it.
 */
#include "core/app/Gettime.h"

namespace lb {

QPointer<TFgettime> Fgettime;

TFgettime::TFgettime(QWidget *owner) : QDialog(owner)
{
    setupUi(this);
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void TFgettime::accept()
{
    if (CommitEntries(this))
        QDialog::accept();
}

} // namespace lb
