#include "customers/Adressliste.h"
#include "customers/CustomerEntryPoints.h"

#include "core/controls/Modal.h"
#include "core/controls/SafeConnect.h"
#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/QueryTemplate.h"

#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace lb {

namespace {
// A condition: Name1 begins with `typed` as the German order files names; values go into `params`.
QString namePrefix(const QSqlDatabase &db, const QString &typed, QVariantMap *params)
{
    return Db::germanPrefix(db, QStringLiteral("Name1"), typed, [params](const QVariant &v) {
        const QString name = QStringLiteral("suche%1").arg(params->size());
        params->insert(name, v);
        return QLatin1Char(':') + name;
    });
}
} // namespace

TFAdressliste::TFAdressliste(QWidget *parent)
    : PickerDialog(QStringLiteral("FAdressliste"), QStringLiteral("Adressliste"), parent)
{
    setupBody<Ui::TFAdressliste>(*this);

    QAdressen = makeQuery("QAdressen");
    control->addTab(QStringLiteral("--"));
    for (char c = 'A'; c <= 'Z'; ++c)
        control->addTab(QString(QLatin1Char(c)));
    bindGrid(DBGrid2, QAdressen,
             {{QStringLiteral("KdNr"), QStringLiteral("KD-Nr"), 7, {}, 0},
              {QStringLiteral("Name1"), QStringLiteral("Name"), 30, {}, 0},
              {QStringLiteral("Ort"), QStringLiteral("Ort"), 18, {}, 0}});
    showStatus(QStringLiteral("Sortierung durch Klicken auf Spaltentitel ändern"));
    suche->installEventFilter(this);

    SafeConnect(control, &TabStrip::currentChanged, this, [this](int index) { controlChange(index); });
    SafeConnect(suche, &QLineEdit::textChanged, this, [this](const QString &text) { sucheChange(text); });
    SafeConnect(DBGrid2, &DBGrid::rowActivated, this, [this] { DBGrid2DblClick(); });
    SafeConnect(DBGrid2, &DBGrid::titleClicked, this, [this](const QString &field) { DBGrid2TitleClick(field); });
}

const QStringList &TFAdressliste::SortFields()
{
    static const QStringList fields{QStringLiteral("KdNr"), QStringLiteral("Name1"), QStringLiteral("Ort")};
    return fields;
}

bool TFAdressliste::Pick(int presetKdNr, CustomerChoice *out, QWidget *parent)
{
    TFAdressliste dlg(parent);
    dlg.setPreset(presetKdNr);
    if (ExecModal(dlg) != QDialog::Accepted)
        return false;
    if (out) {
        out->kdNr = dlg.SelectedKdNr;
        out->name = dlg.SelectedName;
    }
    return true;
}

bool customers::PickCustomer(int presetKdNr, CustomerChoice *out, QWidget *parent)
{
    return TFAdressliste::Pick(presetKdNr, out, parent);
}

QString TFAdressliste::LetterCondition(const QSqlDatabase &db, int tabIndex, QVariantMap *params)
{
    if (tabIndex < 1 || tabIndex > 26)
        return {};
    // Names filed under the letter (Ä under A, "van" under V), plus a name that is just the next
    // character: the letter's range ends at that character itself.
    const QChar letter(64 + tabIndex), next(65 + tabIndex);
    params->insert(QStringLiteral("naechstes"), QString(next));
    return QStringLiteral("(%1 or %2 = %3)")
        .arg(namePrefix(db, QString(letter), params), Db::caseFolded(db, QStringLiteral("Name1")),
             Db::caseFolded(db, QStringLiteral(":naechstes")));
}

QString TFAdressliste::SearchCondition(const QSqlDatabase &db, const QString &typed, QVariantMap *params)
{
    return QLatin1Char('(') + namePrefix(db, typed, params) + QLatin1Char(')');
}

void TFAdressliste::reload()
{
    LoadTemplate(*QAdressen, QString::fromLatin1(TemplateFile), {}, false);
    QStringList &sql = QAdressen->SQL();
    QAdressen->clearParams();
    if (!m_filter.isEmpty()) {
        // The template may carry its own WHERE: the filter applies to its result.
        sql.prepend(QStringLiteral("select * from ("));
        sql << QStringLiteral(") adressliste") << QStringLiteral("where ") + m_filter;
        for (auto it = m_filterParams.constBegin(); it != m_filterParams.constEnd(); ++it)
            QAdressen->setParam(it.key(), it.value());
    }
    // Names and places in German order; the customer number is a number.
    const QSqlDatabase db = QAdressen->connection();
    const bool number = m_sortField == QLatin1String("KdNr");
    sql << QStringLiteral("order by %1").arg(Db::ascending(db, number ? m_sortField : Db::germanOrder(db, m_sortField)));
    QAdressen->Open();
}

void TFAdressliste::SortBy(const QString &field)
{
    const QStringList &fields = SortFields();
    const auto it = std::find_if(fields.begin(), fields.end(),
                                 [&](const QString &f) { return f.compare(field, Qt::CaseInsensitive) == 0; });
    if (it == fields.end())
        return;
    m_sortField = *it;
    reload();
    StatusPanel0->setText(m_sortField);
}

void TFAdressliste::setFilter(const QString &condition, const QVariantMap &params)
{
    m_filter = condition;
    m_filterParams = params;
    if (QAdressen->Active())
        reload();
}

void TFAdressliste::FormShow()
{
    RunGuarded([this] {
        SortBy(QStringLiteral("Name1"));
        // Only where the list starts: a preset customer deleted since leaves the first row, and the user
        // picks what is shown.
        if (m_preset > 0)
            QAdressen->Locate(QStringLiteral("KdNr"), m_preset);
    });
    DBGrid2->setFocus();
}

void TFAdressliste::controlChange(int index)
{
    QVariantMap params;
    const QString cond = LetterCondition(QAdressen->connection(), index, &params);
    setFilter(cond, params);
}

void TFAdressliste::sucheChange(const QString &text)
{
    // Emptying the field keeps the last filter: the tab "--" removes it.
    if (text.isEmpty())
        return;
    QVariantMap params;
    const QString cond = SearchCondition(QAdressen->connection(), text, &params);
    setFilter(cond, params);
}

void TFAdressliste::sucheEnter()
{
    suche->clear();
}

void TFAdressliste::Button1Click()
{
    // An empty list (or one that failed to load) gives customer 0 and no name.
    SelectedKdNr = QAdressen->Active() ? QAdressen->FieldByName(QStringLiteral("kdnr")).AsInteger() : 0;
    SelectedName = QAdressen->Active() ? QAdressen->FieldByName(QStringLiteral("Name1")).AsString() : QString();
}

void TFAdressliste::DBGrid2DblClick()
{
    Button1Click();
    accept();
}

void TFAdressliste::DBGrid2TitleClick(const QString &field)
{
    SortBy(field);
}

bool TFAdressliste::eventFilter(QObject *watched, QEvent *e)
{
    // Only a move into the field from another control empties it: coming back to the window or closing
    // the field's context menu also gives it the focus, and must keep what was typed.
    if (watched == suche && e->type() == QEvent::FocusIn) {
        switch (static_cast<QFocusEvent *>(e)->reason()) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::MouseFocusReason:
        case Qt::ShortcutFocusReason:
            sucheEnter();
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, e);
}

} // namespace lb
