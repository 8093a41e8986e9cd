/*
 * Builds a row of tool buttons that drive a dataset and follow its state. One index ties the parts
 * together: position i in the button table, in m_buttons and in the enabled array stands for the
 * flag 1 << i. Dataset signals lead to updateButtons(). A click leads to trigger(), which asks
 * BeforeAction, commits the bound controls while the row is being edited, runs the dataset call
 * and then updates the buttons itself. An exception on that way goes to ShowError(), and clicked
 * is emitted only when the action ran through.
 */
#include "core/controls/DbControls.h"

#include "core/data/Prompter.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace lb {

// ---------------------------------------------------------------------------------------------
// DBNavigator

DBNavigator::DBNavigator(QWidget *parent) : QWidget(parent)
{
    struct ButtonDef {
        const char *name, *glyph, *hint;
    };
    // The position gives the flag: "nbEdit" at index 6 becomes Button(64). Moving an entry needs
    // the same move in enabled[] in updateButtons(), and the loop below counts on ten entries.
    static const ButtonDef buttons[] = {
        {"nbFirst", "|◀", "Erster Datensatz"},
        {"nbPrior", "◀", "Vorheriger Datensatz"},
        {"nbNext", "▶", "Nächster Datensatz"},
        {"nbLast", "▶|", "Letzter Datensatz"},
        {"nbInsert", "+", "Datensatz einfügen"},
        {"nbDelete", "−", "Datensatz löschen"},
        {"nbEdit", "▲", "Datensatz bearbeiten"},
        {"nbPost", "✓", "Änderungen speichern"},
        {"nbCancel", "✗", "Änderungen verwerfen"},
        {"nbRefresh", "↻", "Daten aktualisieren"},
    };
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < 10; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(buttons[i].name));
        b->setText(QString::fromUtf8(buttons[i].glyph));
        b->setToolTip(QString::fromUtf8(buttons[i].hint));
        // A click leaves the focus in the field being edited, so no focus change reads the typed
        // text; trigger() calls CommitControls() for that.
        b->setFocusPolicy(Qt::NoFocus);
        const Button which = Button(1 << i);
        connect(b, &QToolButton::clicked, this, [this, which] { trigger(which); });
        layout->addWidget(b);
        m_buttons << b;
    }
    layout->addStretch();
    updateButtons();
}

QToolButton *DBNavigator::button(Button b) const
{
    // Matches exactly one flag; a combination of flags finds no button and gives nullptr.
    for (int i = 0; i < m_buttons.size(); ++i)
        if (b == Button(1 << i))
            return m_buttons[i];
    return nullptr;
}

void DBNavigator::setDataSource(Dataset *ds)
{
    // The old connections go first: otherwise the former dataset would still move the buttons, and
    // its destruction would clear m_ds although a new one is set.
    DisconnectAll(m_conns);
    m_ds = ds;
    if (ds) {
        auto follow = [this] {
            if (m_ds && !m_ds->ControlsDisabled())
                updateButtons();
        };
        m_conns << connect(ds, &Dataset::opened, this, follow) << connect(ds, &Dataset::closed, this, follow)
                << connect(ds, &Dataset::stateChanged, this, follow)
                << connect(ds, &Dataset::currentChanged, this, follow)
                << connect(ds, &Dataset::rowsChanged, this, follow)
                << connect(ds, &QObject::destroyed, this, [this] {
                       // When destroyed arrives, the Dataset part of the object is already gone,
                       // so the pointer is cleared before updateButtons() could call into it.
                       m_ds = nullptr;
                       updateButtons();
                   });
    }
    updateButtons();
}

void DBNavigator::setVisibleButtons(Buttons buttons)
{
    m_visible = buttons;
    updateButtons();
}

void DBNavigator::setReadOnly(bool on)
{
    m_readOnly = on;
    updateButtons();
}

void DBNavigator::setFlat(bool on)
{
    for (QToolButton *b : std::as_const(m_buttons))
        b->setAutoRaise(on);
}

void DBNavigator::updateButtons()
{
    const bool active = m_ds && m_ds->Active();
    const bool editing = active && m_ds->editing();
    // A dataset that names no table can be browsed and refreshed here, but not changed.
    const bool canModify = active && !m_readOnly && !m_ds->tableName().isEmpty();
    // Only whether there is a row before or after the current one; at both ends at once it is empty.
    // No count of the rows.
    const bool up = active && !m_ds->Bof();
    const bool down = active && !m_ds->Eof();
    const bool hasRows = up || down;
    // Same order as the button table. For an empty, open table that may be changed and is not
    // being edited, up and down are both false, which leaves only Insert and Refresh enabled.
    const bool enabled[] = {up, up, down, down, canModify, canModify && hasRows, canModify && hasRows && !editing,
                            canModify && editing, canModify && editing, active};
    for (int i = 0; i < m_buttons.size(); ++i) {
        m_buttons[i]->setEnabled(enabled[i]);
        m_buttons[i]->setVisible(m_visible.testFlag(Button(1 << i)));
    }
}

void DBNavigator::trigger(Button b)
{
    if (!m_ds)
        return;
    // A veto comes before anything is committed or changed, and clicked is not emitted.
    if (BeforeAction && !BeforeAction(b))
        return;
    Dataset *ds = m_ds;
    bool done = true;
    try {
        const bool editing = ds->editing();
        // Moving, refreshing and posting store the row: typed text that does not fit stops them.
        if (editing && b != Cancel && b != Delete && !CommitControls(ds))
            return;
        switch (b) {
        case First: ds->First(); break;
        case Prior: ds->Prior(); break;
        case Next: ds->Next(); break;
        case Last: ds->Last(); break;
        case Insert: ds->Insert(); break;
        case Edit: ds->Edit(); break;
        case Post: ds->Post(); break;
        case Cancel: ds->Cancel(); break;
        case Refresh: ds->Refresh(); break;
        // Delete skips the commit above, so unreadable text in a row cannot keep it from being
        // deleted. Any answer but Yes leaves without emitting clicked.
        case Delete:
            if (m_confirmDelete && prompter().askYesNo(QStringLiteral("Datensatz löschen?")) != Answer::Yes)
                return;
            ds->Delete();
            break;
        }
    } catch (const std::exception &e) {
        done = false;
        ShowError(e);
    }
    // Next at the last row sets Eof without moving, so no signal tells us.
    updateButtons();
    if (done && b == Insert)
        FocusNewRow(ds, this);
    if (done)
        emit clicked(b);
}

} // namespace lb
