/*
 * Dialog that takes its entries as text and closes through OK only once ReadSurchargeTerms has
 * accepted them and filled Terms. On a refusal that function names the bad field, edit finds its
 * line edit, and the dialog stays open with the cursor there.
 */
#include "customers/Adraufschlaege.h"

#include "core/data/Prompter.h"

#include <QGuiApplication>
#include <QScreen>

namespace lb {

Tfadraufschlaege::Tfadraufschlaege(QWidget *owner) : QDialog(owner)
{
    setupUi(this);
    connect(btOK, &QPushButton::clicked, this, &Tfadraufschlaege::accept);
    connect(btAbbruch, &QPushButton::clicked, this, &Tfadraufschlaege::reject);
}

SurchargeInput Tfadraufschlaege::input() const
{
    // The shown text keeps the mask's blanks, so an incomplete time stays incomplete.
    return {werktagbeginn->displayText(), werktagende->displayText(), Abendende->displayText(),
            aufschlagabend->text(),       AufschlagNacht->text(),    Aufschlagsonntag->text()};
}

QLineEdit *Tfadraufschlaege::edit(SurchargeField field) const
{
    switch (field) {
    case SurchargeField::Begin: return werktagbeginn;
    case SurchargeField::End: return werktagende;
    case SurchargeField::EveningEnd: return Abendende;
    case SurchargeField::Evening: return aufschlagabend;
    case SurchargeField::Night: return AufschlagNacht;
    case SurchargeField::Sunday: return Aufschlagsonntag;
    }
    return nullptr;
}

void Tfadraufschlaege::accept()
{
    SurchargeField bad = SurchargeField::Begin;
    QString message;
    if (!ReadSurchargeTerms(input(), &Terms, &bad, &message)) {
        prompter().warning(message);
        // The pointer is used without a null test, so a new SurchargeField value needs its own
        // case in edit.
        QLineEdit *e = edit(bad);
        e->setFocus();
        e->selectAll();
        return;
    }
    QDialog::accept();
}

void Tfadraufschlaege::showEvent(QShowEvent *e)
{
    // The base handler may position the dialog itself, so it runs before the move. On a free area
    // of 1920 x 1040 at 0,0, a dialog of 400 x 300 goes to 959-199, 519-149, that is 760,370.
    QDialog::showEvent(e);
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

} // namespace lb
