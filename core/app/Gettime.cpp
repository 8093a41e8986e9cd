#include "core/app/Gettime.h"

#include "ui_Gettime.h"

namespace lb {

QPointer<TFgettime> Fgettime;

TFgettime::TFgettime(QWidget *owner) : QDialog(owner)
{
    Ui::TFgettime ui;
    ui.setupUi(this);
    zeitvon = ui.zeitvon;
    zeitbis = ui.zeitbis;
    kalender = ui.kalender;
    hinweis = ui.hinweis;
    Button1 = ui.Button1;
    Button2 = ui.Button2;
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
}

void TFgettime::accept()
{
    if (CommitEntries(this))
        QDialog::accept();
}

} // namespace lb
