#pragma once
// Article picker "Artikel aus Orvano": the articles of the external article data (OrvanoDaten), searched
// by article number, short name or search term. Callers outside customers/ use lb::PickArticle.
#include "core/app/Globals.h"
#include "core/controls/PickerDialog.h"
#include "ui_Artikel.h"

namespace lb {

class TFartikel : public PickerDialog, public Ui::TFartikel {
    Q_OBJECT
public:
    explicit TFartikel(QWidget *parent = nullptr);

    // Binds the grid and the navigator to the article list (Artikel1) of OrvanoDaten.
    void bindArticles(Dataset *articles);
    // The column `suche` searches: "KuBez1", "Suchbeg" or "artnr".
    QString searchColumn() const;
    void sucheChange();

private:
    Dataset *m_articles = nullptr;
};

} // namespace lb
