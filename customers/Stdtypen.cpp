/*
 * Edits the rows of U_Std_Typen in a grid and guards the two actions that reach beyond the row:
 * deleting a type and declaring it the travel type. The navigator's delete button and Ctrl+Del in
 * the grid both end in DeleteType, which looks for uses in the program options and the database
 * first. SpeedButton1Click writes the id of the current type to ProgramIni, where OptionUse later
 * finds it and refuses its deletion. Closing goes through FormCloseQuery, which stores a pending
 * row or keeps the window open.
 */
#include "customers/Stdtypen.h"

#include "core/app/WindowRegistry.h"
#include "core/controls/DbControls.h"
#include "core/controls/DbGrid.h"
#include "core/controls/SafeConnect.h"
#include "core/data/Data.h"
#include "core/data/Dataset.h"
#include "core/data/IniFile.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"
#include "customers/CustomerRules.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <algorithm>

namespace lb {

namespace {

const QString Options = QStringLiteral("Optionen");
const QString TravelKey = QStringLiteral("Anfahrtid");
const QString StandardKey = QStringLiteral("Standardtyp");

bool editing(const Dataset *ds)
{
    return ds->editing();
}

// Why the program's options keep type `id` from being deleted: new work records would take a type that is
// gone. Both the value in ProgramIni (in force from the next start) and the one in force now count.
QString OptionUse(qint64 id)
{
    // A missing entry reads as its default, 0 for travel and 2 for the standard type, so without
    // an entry type 2 cannot be deleted. While Data is null only the file counts. A type that
    // serves as both is reported as the travel type.
    const IniFile ini(ProgramIni());
    const bool travel = id == ini.ReadInteger(Options, TravelKey, 0) || (Data && id == Data->TravelTypeId);
    const bool standard = id == ini.ReadInteger(Options, StandardKey, 2) || (Data && id == Data->StandardType);
    if (travel)
        return QStringLiteral("er ist in den Programm-Optionen als Anfahrt eingetragen");
    if (standard)
        return QStringLiteral("er ist in den Programm-Optionen als Standard-Typ neuer Leistungsbögen eingetragen");
    return {};
}

// The counter column shows its value and takes no typing.
class NoEditor : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *, const QStyleOptionViewItem &, const QModelIndex &) const override { return nullptr; }
};

} // namespace

TFstdtypen::TFstdtypen(QWidget *parent) : QWidget(parent)
{
    setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_CommandLink));

    stdtypen = new Dataset(Data->LBconnection(), this);
    stdtypen->setObjectName(QStringLiteral("stdtypen"));
    stdtypen->setTableName(QStringLiteral("U_Std_Typen"));
    stdtypen->AfterInsert = [this](Dataset &) { stdtypenAfterInsert(); };

    DBNavigator1->setFlat(true);
    DBNavigator1->setVisibleButtons(DBNavigator::First | DBNavigator::Prior | DBNavigator::Next | DBNavigator::Last |
                                    DBNavigator::Insert | DBNavigator::Delete | DBNavigator::Post | DBNavigator::Cancel);
    DBNavigator1->BeforeAction = [this](DBNavigator::Button b) {
        // Other buttons keep the navigator's own action. For Delete the answer is false, because
        // DeleteType has already asked, checked and deleted or refused.
        if (b != DBNavigator::Delete)
            return true;
        RunGuarded([this] { DeleteType(); });
        return false;
    };
    DBGrid1->installEventFilter(this);
    SafeConnect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });

    FormCreate();
}

void TFstdtypen::FormCreate()
{
    stdtypen->Open();
    DBNavigator1->setDataSource(stdtypen);
    DBGrid1->setDataSource(stdtypen);
    DBGrid1->setReadOnly(false);
    // Column titles are the field names.
    const auto column = [](const char *field, int pixels = 0) {
        GridColumn c;
        c.field = QLatin1String(field);
        c.caption = c.field;
        c.widthPixels = pixels;
        return c;
    };
    DBGrid1->setColumns({column("Bezeichnung", 251), column("Abrechnen"), column("Anfahrt"), column("AdrKdNr"),
                         column("exakt"), column("Unterschrift"), column("id", 29)});
    // 6 is the position of id in the list above, counted from 0; a column added or moved before it
    // needs this number changed too.
    DBGrid1->setItemDelegateForColumn(6, new NoEditor(DBGrid1));
}

QSize TFstdtypen::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    const QMargins margins = layout()->contentsMargins();
    // The larger width wins: with a layout hint of 400, columns of 600 and margins of 9 on each
    // side the result is 618.
    hint.setWidth(std::max(hint.width(), WidthForAllColumns(DBGrid1) + margins.left() + margins.right()));
    return hint;
}

TFstdtypen *TFstdtypen::Open()
{
    TFstdtypen *w = Fstdtypen;
    const bool created = !w;
    if (created) {
        w = new TFstdtypen;
        Fstdtypen = w;
    }
    ShowChildWindow(w, created);
    return w;
}

void TFstdtypen::stdtypenAfterInsert()
{
    // Valid for every customer and billable until the user says otherwise.
    (*stdtypen)[QStringLiteral("AdrKdNr")].SetAsInteger(0);
    (*stdtypen)[QStringLiteral("Abrechnen")].SetAsBoolean(true);
}

void TFstdtypen::SpeedButton1Click()
{
    Dataset *ds = stdtypen;
    // Typed text goes into the dataset first, so that the name check below sees it.
    if (!CommitControls(ds))
        return;
    const bool inserting = ds->state() == Dataset::State::Insert;
    if (!inserting && ds->IsEmpty()) {
        prompter().information(QStringLiteral("Es ist kein Stunden-Typ ausgewählt."));
        return;
    }
    // A new row nobody named is no type to travel with.
    if (inserting && (*ds)[QStringLiteral("Bezeichnung")].AsString().trimmed().isEmpty()) {
        prompter().information(QStringLiteral("Bitte geben Sie dem neuen Stunden-Typ zuerst eine Bezeichnung."));
        return;
    }
    if (prompter().askYesNo(QStringLiteral("Soll dieser Typ als Anfahrt definiert werden?")) != Answer::Yes)
        return;
    // A new row has its id once it is stored.
    if (inserting)
        ds->Post();
    const qint64 id = ds->currentKey().toLongLong();
    // OptionUse reads 0 when no travel type is entered, so an id of 0 or less is not written.
    if (id <= 0)
        return;
    IniFile ini(ProgramIni());
    ini.WriteInteger(Options, TravelKey, int(id));
    if (!ini.Save())
        prompter().error(QStringLiteral("Die Anfahrt konnte nicht in %1 eingetragen werden: %2").arg(ini.path(), ini.error()));
}

void TFstdtypen::DeleteType()
{
    Dataset *ds = stdtypen;
    const QString question = QStringLiteral("Datensatz löschen?");
    if (ds->state() == Dataset::State::Insert) {
        // Not stored yet: nothing can use it.
        if (prompter().askYesNo(question) == Answer::Yes)
            ds->Cancel();
        return;
    }
    if (ds->IsEmpty())
        return;
    const QString name = ds->value(QStringLiteral("Bezeichnung")).toString();
    const qint64 id = ds->currentKey().toLongLong();
    const QString option = OptionUse(id);
    if (!option.isEmpty()) {
        prompter().warning(QStringLiteral("Der Stunden-Typ \"%1\" kann nicht gelöscht werden: %2.").arg(name, option));
        return;
    }
    const QSqlDatabase db = ds->connection();
    // Counted before the question, so that a type in use is refused without asking.
    // DeleteHourTypeIfUnused checks again, because another user may have taken the type while the
    // question stood open; its result replaces use, and one test below serves both cases.
    HourTypeUse use = CountHourTypeUse(db, id);
    if (!use.used()) {
        if (prompter().askYesNo(question) != Answer::Yes)
            return;
        if (editing(ds))
            ds->Cancel();
        use = DeleteHourTypeIfUnused(db, id);
    }
    if (use.used()) {
        prompter().warning(HourTypeInUseMessage(name, use));
        return;
    }
    // The row was deleted through the connection and not by the dataset, so the grid needs a
    // re-read to lose it.
    ds->Refresh();
}

bool TFstdtypen::FormCloseQuery()
{
    bool posted = false;
    RunGuarded([&] {
        if (editing(stdtypen) && CommitControls(stdtypen))
            stdtypen->Post();
        // True only when nothing is pending any more. Refused text leaves the dataset in edit, and
        // an exception from Post skips this line; both keep posted false.
        posted = !editing(stdtypen);
    });
    return posted;
}

void TFstdtypen::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    stdtypen->Close();
    // WA_DeleteOnClose deletes the window later, from the event loop. The pointer is cleared now,
    // so that an Open in between creates a new window instead of showing this one.
    if (Fstdtypen == this)
        Fstdtypen = nullptr;
    event->accept();
}

bool TFstdtypen::eventFilter(QObject *watched, QEvent *event)
{
    // The grid's own Ctrl+Del would delete without the checks.
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is masked out so that Ctrl with the keypad's Del counts too;
        // Ctrl+Shift+Del does not match and goes on to the grid.
        if (key->key() == Qt::Key_Delete && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            RunGuarded([this] { DeleteType(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace lb
