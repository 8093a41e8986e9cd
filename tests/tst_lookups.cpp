// The work-record window's look-up values after their tables change through other windows, and what a
// move to the next record touches.
#include "records/Stdwindow.h"
#include "support/WorkRecordFixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QtTest>

using namespace lb;

namespace {

// Records 1 and 2 of customer 10020 in project 30 "Netzwerk", both closed; 3 of 10001 without project.
void seed(QSqlDatabase db)
{
    wrfixture::seedStaffAndProject(db);
    QVERIFY(Db::exec(db, "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, DauerReal, "
                         "DauerAbrechnung, Abrechnen, Abgerechnet, Recnr, erstelltvon) VALUES "
                         "(1, 2001, 10020, 30, 1, 2, '2024-05-02 09:00:00', '2024-05-02 10:30:00', 1.5, 1.5, 1, 1, 'R1', 'HM'),"
                         "(2, 2002, 10020, 30, 1, 2, '2024-05-03 09:00:00', '2024-05-03 10:00:00', 1, 1, 1, 1, 'R2', 'HM'),"
                         "(3, 2003, 10001, 0, 1, 2, '2024-05-06 13:00:00', '2024-05-06 14:00:00', 1, 1, 1, 0, NULL, 'HM')"));
}

// Counts hide and show events of one widget.
class VisibilityCount : public QObject {
public:
    explicit VisibilityCount(QWidget *w) { w->installEventFilter(this); }
    int changes = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        changes += e->type() == QEvent::Hide || e->type() == QEvent::Show;
        return false;
    }
};

// Counts the layout passes asked for anywhere while it exists.
class LayoutRequests : public QObject {
public:
    LayoutRequests() { qApp->installEventFilter(this); }
    ~LayoutRequests() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        count += e->type() == QEvent::LayoutRequest;
        return false;
    }
};

} // namespace

class TstLookups : public QObject {
    Q_OBJECT
private slots:
    void renamedCustomerAndDeletedProject();
    void nextRecordTouchesOnlyWhatChanges();
    void typeBoxListsWhenOpened();
};

// A customer renamed in the customer window shows its new name in an open work-record window; a project
// deleted elsewhere shows empty.
void TstLookups::renamedCustomerAndDeletedProject()
{
    wrfixture::WindowEnvBase env(seed);
    Tfstd *w = Tfstd::ShowRecord(1);
    QVERIFY(w);
    QCOMPARE(w->KundeName->text(), QStringLiteral("Zwanzig"));
    QCOMPARE(w->Projekttitel->text(), QStringLiteral("Netzwerk"));

    QVERIFY(Data->Adr->Locate(QStringLiteral("KDNR"), 10020));
    Data->Adr->Edit();
    Data->Adr->FieldByName(QStringLiteral("NAME1")).SetAsString(QStringLiteral("Zwanzig & Co"));
    Data->Adr->Post();
    QTRY_COMPARE(w->KundeName->text(), QStringLiteral("Zwanzig & Co"));

    Dataset projects(env.db());
    projects.setTableName(QStringLiteral("Projekt"));
    projects.Open();
    QVERIFY(projects.Locate(QStringLiteral("id"), 30));
    projects.Delete();
    QTRY_COMPARE(w->Projekttitel->text(), QString());
    QVERIFY(w->std->FieldByName(QStringLiteral("Projekttitel")).IsNull());

    // Moving on and back reads them anew, alike.
    w->std->setFiltered(false);
    QVERIFY(w->std->Locate(QStringLiteral("id"), 2));
    QCOMPARE(w->KundeName->text(), QStringLiteral("Zwanzig & Co"));
    QCOMPARE(w->Projekttitel->text(), QString());
    delete w;
}

// Between two closed records the closed box stays shown: neither hidden nor shown again.
void TstLookups::nextRecordTouchesOnlyWhatChanges()
{
    wrfixture::WindowEnvBase env(seed);
    auto *w = new Tfstd;
    w->show();
    QCoreApplication::processEvents();
    QVERIFY(w->std->Locate(QStringLiteral("id"), 1));
    QVERIFY(!w->Abbox->isHidden());
    VisibilityCount box(w->Abbox), note(w->Lbearbeitung);
    // Showing it lays it out in a few passes, outer layouts before inner ones: until none is left.
    for (int pass = 0; pass < 10; ++pass) {
        LayoutRequests showing;
        QCoreApplication::processEvents();
        if (showing.count == 0)
            break;
    }
    {
        // Every label takes a new text, in the size it had: the window is not laid out anew.
        LayoutRequests layouts;
        w->std->Next();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(layouts.count, 0);
    }
    QCOMPARE(w->std->currentKey().toInt(), 2);
    QCOMPARE(w->Recnr->text(), QStringLiteral("R2"));
    QCOMPARE(w->Nr->text(), QStringLiteral("2002"));
    QCOMPARE(box.changes, 0);
    QCOMPARE(note.changes, 0);
    w->std->Next(); // record 3 is open: now it hides
    QVERIFY(w->Abbox->isHidden());
    QCOMPARE(box.changes, 1);
    delete w;
}

// Closed, the type box holds the record's type; opened, the types of the record's customer.
void TstLookups::typeBoxListsWhenOpened()
{
    wrfixture::WindowEnvBase env([](QSqlDatabase db) {
        seed(db);
        QVERIFY(Db::exec(db, "INSERT INTO U_Std_Typen (id, Bezeichnung, AdrKdNr) VALUES (50, 'Nur Zwanzig', 10020), "
                             "(51, 'Nur Eins', 10001)"));
    });
    // The type is taken from the customer's list, read once; no statement of its own.
    QStringList typeReads;
    Db::setStatementObserver([&typeReads](const QString &sql, const QVariantList &, qint64) {
        if (sql.contains(QLatin1String("U_Std_Typen"), Qt::CaseInsensitive))
            typeReads << sql;
    });
    Tfstd *w = Tfstd::ShowRecord(1);
    Db::setStatementObserver({});
    QVERIFY(w);
    QCOMPARE(typeReads.size(), 1);
    w->show();
    QCOMPARE(w->EditTyp->currentText(), Db::scalar(env.db(), "SELECT Bezeichnung FROM U_Std_Typen WHERE id = 2").toString());
    QVERIFY(w->EditTyp->findText(QStringLiteral("Nur Zwanzig")) >= 0);
    QCOMPARE(w->EditTyp->findText(QStringLiteral("Nur Eins")), -1);
    // The employee box reads its list only when it opens.
    QCOMPARE(w->EditMA->count(), 1);
    QCOMPARE(w->EditMA->currentText(), QStringLiteral("Hans Müller"));
    w->std->Edit(); // the box opens only for a record that can be changed
    w->EditMA->showPopup();
    w->EditMA->hidePopup();
    QCOMPARE(w->EditMA->count(), 2);
    QCOMPARE(w->EditMA->currentText(), QStringLiteral("Hans Müller"));
    w->std->Cancel();
    delete w;
}

QTEST_MAIN(TstLookups)
#include "tst_lookups.moc"
