// Texts longer than their column: refused with one message naming the field, the same on SQLite (which
// would store them whole) and PostgreSQL (which would refuse them with a driver message), through the
// closing dialog's Rec-Nr, the customer window's contact grid and a plain dataset; a text of exactly the
// column's width is stored; data-aware controls take the column's width as their maximum.
#include "core/controls/DbControls.h"
#include "core/controls/DbGrid.h"
#include "projects/ProjektAbrechnungDialog.h"
#include "projects/Projekt.h"
#include "support/CustomerWindowEnv.h"
#include "support/EngineTest.h"
#include "support/PricedProject.h"

#include <QAbstractItemDelegate>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace lb;

namespace {

constexpr int Netzwerk = 30;
constexpr int Zwanzig = 10020;

// Project 30 of customer 10020 with its open records 1-4 and 7 (6 closed before, Rec-Nr R-1); contact 1
// of the same customer, without a role.
void seed(QSqlDatabase db)
{
    pricedproject::seed(db);
    QVERIFY(Db::exec(db, "INSERT INTO U_Adr_Personen (id, ADR_KDNr, NAME, VORNAME) VALUES (1, 10020, 'Alt', 'Anna')"));
}

struct WindowEnv : wrfixture::CustomerWindowEnv {
    explicit WindowEnv(Dialect dialect) : CustomerWindowEnv(seed, dialect)
    {
        Data->TravelTypeId = 1;
        grant({11}); // the customer window's edit mode
    }
    ~WindowEnv()
    {
        if (Fprojekt) {
            Fprojekt->Projekt->Cancel();
            delete Fprojekt;
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString row(const QString &sql) const { return pricedproject::rowText(db(), sql); }
};

enum class Path { ClosingDialog, ContactGrid, DatasetPost };

// The customer window in edit mode on customer 10020, on contact 1.
TFAdr *contactsInEditMode(WindowEnv &env)
{
    TFAdr *w = env.open(Zwanzig);
    w->edit1->click();
    if (!Data->AdrPersonen->Locate(QStringLiteral("id"), 1))
        return nullptr;
    return w;
}

} // namespace

class TstFieldLength : public lbtest::EngineTest {
    Q_OBJECT
public:
    using EngineTest::EngineTest;

private slots:
    void init() { LBTEST_NEED_SERVER(m_dialect); }
    void writes_data();
    void writes();
    void controlsTakeTheWidth();
};

void TstFieldLength::writes_data()
{
    QTest::addColumn<int>("path");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // empty: stored
    QTest::addColumn<QString>("stored");

    const int closing = int(Path::ClosingDialog), grid = int(Path::ContactGrid), post = int(Path::DatasetPost);
    // Closing dialog: "record 1 closed|its Rec-Nr|project closed|its Rec-Nr".
    QTest::newRow("closing dialog, Rec-Nr of 13") << closing << "RE-2026-00123"
                                                  << "Das Feld „Rec-Nr“ ist zu lang: höchstens 10 Zeichen, der Text hat 13."
                                                  << "0||0|";
    QTest::newRow("closing dialog, Rec-Nr of 10") << closing << "RE-2026-01" << "" << "1|RE-2026-01|1|RE-2026-01";
    // The grid names the column as it shows it, not as the table spells it.
    QTest::newRow("contact's Funktion of 15") << grid << "Geschäftsführer"
                                              << "Das Feld „Funktion“ ist zu lang: höchstens 14 Zeichen, der Text hat 15."
                                              << "";
    QTest::newRow("contact's Funktion of 14") << grid << "Einkaufsleiter" << "" << "Einkaufsleiter";
    // A dataset names the field by its display label.
    QTest::newRow("dataset, Recnr of 11") << post << "RE-2026-001"
                                          << "Das Feld „Rechnungsnummer“ ist zu lang: höchstens 10 Zeichen, der Text hat 11."
                                          << "R-1";
    QTest::newRow("dataset, Recnr of 10") << post << "RE-2026-01" << "" << "RE-2026-01";
    // Characters as PostgreSQL counts them: ten outside the basic plane take twenty UTF-16 units.
    const QString faces = QStringLiteral("\U0001F600").repeated(10);
    QTest::newRow("dataset, 10 characters beyond the basic plane") << post << faces << "" << faces;
}

void TstFieldLength::writes()
{
    QFETCH(int, path);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    WindowEnv env(m_dialect);
    QStringList messages;
    QString result;
    switch (Path(path)) {
    case Path::ClosingDialog: {
        QVERIFY(ShowProjectById(Netzwerk));
        TFProjektabrechnung *d = Fprojekt->OpenClosingDialog();
        d->edrecnr->setText(text);
        d->btSTD->click();
        messages = env.prompter.messages();
        result = env.row(QStringLiteral("SELECT s.Abgerechnet, s.Recnr, p.abgerechnet, p.Recnr FROM Std s, Projekt p "
                                        "WHERE s.id = 1 AND p.id = 30"));
        // Nothing of the refused closing waits in the project's buffer.
        QCOMPARE(Fprojekt->Projekt->state(), Dataset::State::Browse);
        break;
    }
    case Path::ContactGrid: {
        TFAdr *w = contactsInEditMode(env);
        QVERIFY(w);
        auto *model = qobject_cast<DatasetModel *>(w->TabPartner->model());
        QVERIFY(model);
        QCOMPARE(model->columnField(0), QStringLiteral("FUNKTION"));
        const bool taken = model->setData(model->index(model->currentRow(), 0), text);
        QCOMPARE(taken, message.isEmpty());
        if (taken)
            Data->AdrPersonen->Post();
        // A refused value is not left in the buffer for a later save.
        QVERIFY(!Data->AdrPersonen->Modified());
        QCOMPARE(Data->AdrPersonen->value(QStringLiteral("FUNKTION")).toString(), stored);
        messages = env.prompter.messages();
        result = env.row(QStringLiteral("SELECT FUNKTION FROM U_Adr_Personen WHERE id = 1"));
        break;
    }
    case Path::DatasetPost: {
        Dataset ds(env.db());
        ds.setTableName(QStringLiteral("Std"));
        ds.setDisplay(QStringLiteral("Recnr"), QStringLiteral("Rechnungsnummer"));
        ds.Open();
        QVERIFY(ds.Locate(QStringLiteral("id"), 6));
        ds.Edit();
        try {
            ds.FieldByName(QStringLiteral("Recnr")).SetAsString(text);
        } catch (const DbError &e) {
            messages << e.message();
        }
        QCOMPARE(ds.value(QStringLiteral("Recnr")).toString(), stored);
        ds.Post();
        result = env.row(QStringLiteral("SELECT Recnr FROM Std WHERE id = 6"));
        break;
    }
    }
    QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(result, stored);
}

// Edits, the editable drop-down and grid cells take no more characters than their column holds, as the
// database of either engine declares it.
void TstFieldLength::controlsTakeTheWidth()
{
    WindowEnv env(m_dialect);
    TFAdr *w = contactsInEditMode(env);
    QVERIFY(w);
    QCOMPARE(w->eStrasse->maxLength(), 45);
    QCOMPARE(w->EditVORNAME->maxLength(), 25);
    w->PControl->setCurrentWidget(w->TabSheet2); // the history's controls are bound when their page shows
    QCOMPARE(w->Vtypbox->lineEdit()->maxLength(), 15); // u_Adr_Verlauf.Typ
    auto *model = qobject_cast<DatasetModel *>(w->TabPartner->model());
    QVERIFY(model);
    for (const auto &[column, width] : {std::pair{0, 14}, std::pair{1, 40}, std::pair{2, 20}}) {
        const QModelIndex cell = model->index(model->currentRow(), column);
        std::unique_ptr<QWidget> editor(
            w->TabPartner->itemDelegate()->createEditor(w->TabPartner->viewport(), QStyleOptionViewItem(), cell));
        auto *line = qobject_cast<QLineEdit *>(editor.get());
        QVERIFY(line);
        QCOMPARE(line->maxLength(), width);
    }

    QVERIFY(ShowProjectById(Netzwerk));
    TFProjektabrechnung *d = Fprojekt->OpenClosingDialog();
    QCOMPARE(d->EditTitel->maxLength(), 50);
    d->hide();
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return lbtest::runOnBothEngines<TstFieldLength>(argc, argv);
}

#include "tst_fieldlength.moc"
