/*
 * Lets the user choose one article from the external list and copies three of its columns into the
 * caller's structure. PickArticle opens the connection, binds the dataset to a modal TFartikel
 * and, once the dialog is accepted, reads the dataset's current row. The dialog itself returns no
 * article: grid, navigator and search field all work on that one shared dataset.
 */
#include "customers/Artikel.h"
#include "customers/CustomerEntryPoints.h"

#include "core/controls/DbControls.h"
#include "core/controls/Modal.h"
#include "core/controls/SafeConnect.h"
#include "core/data/OrvanoDaten.h"

#include <QLineEdit>
#include <QRadioButton>

namespace lb {

TFartikel::TFartikel(QWidget *parent)
    : PickerDialog(QStringLiteral("Fartikel"), QStringLiteral("Artikel aus Orvano"), parent)
{
    setupBody<Ui::TFartikel>(*this);
    DBNavigator1->setVisibleButtons(DBNavigator::First | DBNavigator::Prior | DBNavigator::Next | DBNavigator::Last);
    DBNavigator1->setReadOnly(true);
    SafeConnect(suche, &QLineEdit::textChanged, this, [this] { sucheChange(); });
}

void TFartikel::bindArticles(Dataset *articles)
{
    m_articles = articles;
    DBNavigator1->setDataSource(articles);
    bindGrid(DBGrid1, articles,
             {{QStringLiteral("ArtNr"), {}, 0, {}, 49},
              {QStringLiteral("SuchBeg"), {}, 0, {}, 138},
              {QStringLiteral("KuBez1"), {}, 0, {}, 296},
              {QStringLiteral("EKMitt"), QStringLiteral("EK"), 0, {}, 81},
              {QStringLiteral("VK0PreisNt"), QStringLiteral("VK"), 0, {}, 71}});
}

QString TFartikel::searchColumn() const
{
    if (kubez->isChecked())
        return QStringLiteral("KuBez1");
    if (Suchbeg->isChecked())
        return QStringLiteral("Suchbeg");
    // Used whenever neither of the two radio buttons above is checked.
    return QStringLiteral("artnr");
}

void TFartikel::sucheChange()
{
    // The pointer is null until bindArticles has run; text changes before that are ignored.
    if (m_articles)
        LocateArticle(*m_articles, searchColumn(), suche->text());
}

bool customers::PickArticle(ArticleChoice *out, QWidget *owner)
{
    if (!OrvanoDaten)
        throw DbError(QStringLiteral("Die Artikeldaten sind nicht eingerichtet."));
    TFartikel dlg(owner);
    // The connection is open only around this one use of the picker, whatever happens in it.
    struct Closer {
        ~Closer() { OrvanoDaten->CloseConnection(); }
    } closer;
    // closer already exists here, so CloseConnection also runs when this call throws.
    OrvanoDaten->OpenConnection();
    Dataset *articles = OrvanoDaten->N_Artikel;
    dlg.bindArticles(articles);
    // Accepting is not enough: without an open dataset holding rows there is no current row to
    // read, and `out` stays untouched.
    if (ExecModal(dlg) != QDialog::Accepted || !articles->Active() || articles->IsEmpty())
        return false;
    // The values are copied before closer ends the connection. With a null `out` the caller only
    // learns whether a choice was made.
    if (out) {
        out->KuBez1 = articles->value(QStringLiteral("KuBez1")).toString();
        out->VK0PreisNt = articles->value(QStringLiteral("VK0PreisNt")).toDouble();
        out->ArtNr = articles->value(QStringLiteral("ArtNr")).toLongLong();
    }
    return true;
}

bool customers::ArticleDataAvailable()
{
    return OrvanoDaten && OrvanoDaten->ConnectionAvailable;
}

} // namespace lb
