#include "core/app/Feiertage.h"

#include "core/data/Data.h"
#include "core/controls/DbControls.h"
#include "core/controls/DbGrid.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QStyle>

namespace lb {

QPointer<TFFeiertage> FFeiertage;

TFFeiertage::TFFeiertage(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);

    DBNavigator1->setVisibleButtons(DBNavigator::First | DBNavigator::Prior | DBNavigator::Next | DBNavigator::Last |
                                    DBNavigator::Insert | DBNavigator::Delete | DBNavigator::Post |
                                    DBNavigator::Cancel);
    DBNavigator1->setFlat(true);
    DBGrid1->setReadOnly(false);
    GridColumn tag, text;
    tag.field = QStringLiteral("Tag");
    text.field = QStringLiteral("Beschreibung");
    // The longest usual holiday names show whole; 8 pixels are the cell's margins, as in every grid.
    text.widthPixels = DBGrid1->fontMetrics().horizontalAdvance(QStringLiteral("Tag der Deutschen Einheit")) + 8;
    DBGrid1->setColumns({tag, text});

    FormCreate();

    // The grid is as wide as its columns (sized once the data source is set) with room for the scroll bar.
    QHeaderView *rowHeader = DBGrid1->verticalHeader();
    DBGrid1->setFixedWidth(2 * DBGrid1->frameWidth() + qMax(rowHeader->sizeHint().width(), rowHeader->minimumWidth())
                           + DBGrid1->columnWidth(0) + DBGrid1->columnWidth(1)
                           + DBGrid1->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, DBGrid1));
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
