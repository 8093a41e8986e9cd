#include "core/app/Feiertage.h"

#include "core/data/Data.h"
#include "core/controls/DbGrid.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace lb {

QPointer<TFFeiertage> FFeiertage;

TFFeiertage::TFFeiertage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FFeiertage"));
    setWindowTitle(QStringLiteral("Feiertage"));
    setAttribute(Qt::WA_DeleteOnClose);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    DBNavigator1 = new DBNavigator(Panel1);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setVisibleButtons(DBNavigator::First | DBNavigator::Prior | DBNavigator::Next | DBNavigator::Last |
                                    DBNavigator::Insert | DBNavigator::Delete | DBNavigator::Post |
                                    DBNavigator::Cancel);
    DBNavigator1->setFlat(true);
    auto *top = new QHBoxLayout(Panel1);
    top->setContentsMargins(2, 2, 2, 2);
    top->addWidget(DBNavigator1);
    top->addStretch();

    DBGrid1 = new DBGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setFixedWidth(320);
    DBGrid1->setReadOnly(false);
    GridColumn tag, text;
    tag.field = QStringLiteral("Tag");
    text.field = QStringLiteral("Beschreibung");
    text.widthPixels = 150;
    DBGrid1->setColumns({tag, text});

    auto *body = new QHBoxLayout;
    body->addWidget(DBGrid1);
    body->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel1);
    layout->addLayout(body, 1);
    resize(340, 360);

    FormCreate();
}


void TFFeiertage::FormCreate()
{
    // Not among the datasets the data module opens at start-up; stays open after the window closes.
    Data->Feiertage->Open();
    DBNavigator1->setDataSource(Data->Feiertage);
    DBGrid1->setDataSource(Data->Feiertage);
}

void TFFeiertage::closeEvent(QCloseEvent *event)
{
    Dataset *ds = Data ? Data->Feiertage : nullptr;
    if (ds && ds->Active() && ds->state() != Dataset::State::Browse) {
        try {
            if (!CommitControls(ds)) {
                event->ignore();
                return;
            }
            if (ds->state() == Dataset::State::Insert && !ds->Modified())
                ds->Cancel();
            else
                ds->Post();
        } catch (const std::exception &e) {
            ShowError(e);
            event->ignore();
            return;
        }
    }
    event->accept();
}

} // namespace lb
