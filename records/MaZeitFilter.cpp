/*
 * Turns month, year and shortcut controls into one pair of dates, von and bis, which can also be
 * typed over. The constructor sets up the form, then runs FormCreate, which fills the lists and
 * the first period, and only then connects the controls. Each preset handler overwrites both
 * dates, so the last one used wins. Closing with OK goes through accept, which commits typed
 * entries first.
 */
#include "records/MaZeitFilter.h"

#include "core/controls/EntryEdit.h"
#include "core/controls/SafeConnect.h"
#include "core/data/Data.h"
#include "core/data/Dataset.h"
#include "records/MonthNames.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>

namespace lb {

QPointer<TFMaZeitFilter> FMaZeitFilter;

namespace {

// Puts the month of `day` into the period fields.
void showPeriod(DateField *from, DateField *to, const QDate &day)
{
    from->setDate(MonthStart(day));
    to->setDate(MonthEnd(day));
}

} // namespace

TFMaZeitFilter::TFMaZeitFilter(QWidget *owner) : QDialog(owner)
{
    setupUi(this);
    Abrechnung = new QButtonGroup(this);
    Abrechnung->setObjectName(QStringLiteral("AbrechnungGroup"));
    Abrechnung->addButton(AbrechnungAlle, 0);
    Abrechnung->addButton(AbrechnungAbgerechnet, 1);
    Abrechnung->addButton(AbrechnungOffen, 2);

    FormCreate();

    // Connected after the set-up, so the presets do not overwrite the period shown at first.
    SafeConnect(Monatbox, &QComboBox::activated, this, [this] { MonatboxChange(); });
    // valueChanged also fires when code sets the value, so with this connected earlier, setting
    // the year in FormCreate would run JahrChange.
    SafeConnect(Jahr, &QSpinBox::valueChanged, this, [this] { JahrChange(); });
    SafeConnect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    SafeConnect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
    SafeConnect(SpeedButton3, &QPushButton::clicked, this, [this] { SpeedButton3Click(); });
    connect(OKBtn, &QPushButton::clicked, this, &TFMaZeitFilter::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &TFMaZeitFilter::reject);
}

void TFMaZeitFilter::FormCreate()
{
    const QDate today = Data->Today();
    for (int m = 1; m <= 12; ++m)
        Monatbox->addItem(LongMonthName(m));
    Monatbox->setCurrentIndex(today.month() - 1);
    Jahr->setValue(today.year());
    // Every hour type, each with its id: a list of any length stays in step with the ids.
    typ->addItem(QStringLiteral("(alle Typen)"), 0);
    Dataset *q = Data->Query;
    // Data->Query is shared, so it is closed before it gets new SQL and again after the loop.
    q->Close();
    q->setSql(QStringLiteral("select id,bezeichnung from u_std_typen order by bezeichnung COLLATE deutsch, id"));
    q->Open();
    for (q->First(); !q->Eof(); q->Next())
        typ->addItem((*q)[QStringLiteral("bezeichnung")].AsString(), (*q)[QStringLiteral("id")].AsInteger());
    q->Close();
    typ->setCurrentIndex(0);
    // The period the employee-time window starts with: this week.
    SpeedButton2Click();
}

int TFMaZeitFilter::chosenTypeId() const
{
    // The first entry and an empty selection (index -1) both mean no type restriction.
    return typ->currentIndex() > 0 ? typ->currentData().toInt() : 0;
}

// Without a selection January is taken. Index 1 with year 2024 gives 1 to 29 February.
void TFMaZeitFilter::MonatboxChange()
{
    const int m = Monatbox->currentIndex() < 0 ? 1 : Monatbox->currentIndex() + 1;
    showPeriod(von, bis, QDate(Jahr->value(), m, 1));
}

// Monatbox keeps its entry; choosing a month afterwards narrows the period to that month of this
// year.
void TFMaZeitFilter::JahrChange()
{
    von->setDate(QDate(Jahr->value(), 1, 1));
    bis->setDate(QDate(Jahr->value(), 12, 31));
}

void TFMaZeitFilter::SpeedButton1Click()
{
    von->setDate(Data->Today());
    bis->setDate(Data->Today());
}

void TFMaZeitFilter::SpeedButton2Click()
{
    // On a Wednesday (day 3) WeekStart goes back two days, and six days on is Sunday.
    const QDate monday = WeekStart(Data->Today());
    von->setDate(monday);
    bis->setDate(monday.addDays(6));
}

void TFMaZeitFilter::SpeedButton3Click()
{
    showPeriod(von, bis, Data->Today());
}

void TFMaZeitFilter::accept()
{
    if (!CommitEntries(this))
        return;
    QDialog::accept();
}

} // namespace lb
