// The surcharge calculation from the project window with its sums grid, the surcharge details window and
// the project closing dialog on the project window's project and work-record list.
#include "core/app/Kalender.h"
#include "core/data/Ptools.h"
#include "core/data/SData.h"
#include "customers/CustomerRules.h"
#include "projects/ProjektAbrechnungDialog.h"
#include "projects/ProjektWartungsvertrag.h"
#include "projects/Projekt.h"
#include "projects/Projektwartungstd.h"
#include "support/WorkRecordFixture.h"

#include <QAction>
#include <QCalendarWidget>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

using namespace lb;

namespace {

// The project that window() opens. seed() and the SQL texts below write the same 30 out by hand,
// so a change here has to be made there too. Netzwerk + 1 is the second project, 31, which
// computeFromProjectWindow() inserts.
constexpr int Netzwerk = 30;

// Project 30 (rate 85,50) of customer 10020 with the Monday windows of the examples and Tuesday whole at
// 1.15. Records: 1 Monday 07:00-18:00 (three pieces); 2 without billed hours; 3 of an employee whose row
// is gone; 4 travel; 5 Tuesday at 1.15; 6 closed before by AA with Rec-Nr R-1; 7 of an hour type that is
// gone. 6 and 7 lie on days without windows: one piece at 1.0 each.
void seed(QSqlDatabase db)
{
    // The staff and the project have to be there first: the UPDATE below changes an existing row,
    // and one that matches no row is still successful SQL, so QVERIFY would not notice.
    wrfixture::seedStaffAndProject(db);
    QVERIFY(Db::exec(db, "UPDATE Projekt SET Stdnetto = 85.5, erstelltvon = 'HM' WHERE id = 30"));
    // Day 2 stands for Monday and day 3 for Tuesday, the weekdays of 4 and 5 March 2024. The
    // Monday windows meet at 08:00 and 17:00, so record 1 from 07:00 to 18:00 is cut into 1 h at
    // 1.5, 9 h at 1.0 and 1 h at 1.25.
    StoreSurchargeWindows(db, 10020,
                          {{2, QTime(0, 0), QTime(8, 0), 1.5}, {2, QTime(8, 0), QTime(17, 0), 1.0},
                           {2, QTime(17, 0), QTime(22, 0), 1.25}, {2, QTime(22, 0), QTime(23, 59), 1.5},
                           {3, QTime(0, 0), QTime(23, 59), 1.15}});
    // These seven rows give eight pieces: three from record 1, one each from 2, 3, 5, 6 and 7,
    // none from the travel record 4. The hours at factor 1.0 add up to 9 + 0 + 1 + 1 + 1 = 12, the
    // first line of Sums. A new row changes both numbers.
    QVERIFY(Db::exec(db, "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, DauerReal, "
                         "DauerAbrechnung, Abrechnen, Abgerechnet, Abgerechnetam, Abgerechnetvon, Recnr, Inhalt) VALUES "
                         "(1, 2001, 10020, 30, 1, 2, '2024-03-04 07:00:00', '2024-03-04 18:00:00', 11, 11, 1, 0, NULL, NULL, NULL, 'Umbau'),"
                         "(2, 2002, 10020, 30, 1, 2, '2024-03-04 09:00:00', '2024-03-04 10:00:00', 1, 0, 0, 0, NULL, NULL, NULL, 'Kulanz'),"
                         "(3, 2003, 10020, 30, 99, 2, '2024-03-04 12:00:00', '2024-03-04 13:00:00', 1, 1, 1, 0, NULL, NULL, NULL, 'ohne MA'),"
                         "(4, 2004, 10020, 30, 1, 1, '2024-03-04 06:00:00', '2024-03-04 07:00:00', 1, 1, 1, 0, NULL, NULL, NULL, 'Fahrt'),"
                         "(5, 2005, 10020, 30, 2, 2, '2024-03-05 10:00:00', '2024-03-05 11:00:00', 1, 1, 1, 0, NULL, NULL, NULL, 'Dienstag'),"
                         "(6, 2006, 10020, 30, 2, 2, '2024-03-06 10:00:00', '2024-03-06 11:00:00', 1, 1, 1, 1, '2024-01-02 00:00:00', 'AA', 'R-1', 'alt'),"
                         "(7, 2007, 10020, 30, 1, 77, '2024-03-07 10:00:00', '2024-03-07 11:00:00', 1, 1, 1, 0, NULL, NULL, NULL, 'ohne Typ')"));
}

// The surroundings of one test: seeded database, the globals Data and SData, and a user logged on.
// Each test function builds its own as its first statement, so what one test stores or closes does
// not reach the next, and the destructor clears the windows away even when a QVERIFY returns
// early.
struct WindowEnv : wrfixture::WindowEnvBase {
    // Owns the object the global SData points to. The destructor body resets the global before
    // this member is destroyed, so the global does not outlive its object.
    std::unique_ptr<TSData> sdata;

    WindowEnv() : wrfixture::WindowEnvBase(seed)
    {
        // Type 1 is the Typ of record 4. It makes that record travel, which the surcharge sums
        // leave out, while closing() still expects it to be closed with the rest.
        Data->TravelTypeId = 1;
        sdata = std::make_unique<TSData>();
        SData = sdata.get();
        // HM is the user the closing tests later expect in Abgerechnetvon of the records and of
        // the project.
        QVERIFY(session().logOn(sdata->SecureDB(), QStringLiteral("hm"), QStringLiteral("HM"), {}, 1, false));
    }
    ~WindowEnv()
    {
        // topLevelWidgets() returns a list of its own, so deleting windows does not disturb the
        // loop. The cast picks out the surcharge details windows only.
        for (QWidget *t : QApplication::topLevelWidgets())
            if (qobject_cast<Tfprojektwartungstd *>(t))
                delete t;
        // closingDialogDates() ends with the project still in Edit, so unsaved changes are dropped
        // before the window goes. The test for null covers a test that never got a window.
        if (Fprojekt) {
            Fprojekt->Projekt->Cancel();
            delete Fprojekt;
        }
        // Objects given to deleteLater() wait for an event loop, and none runs here. Sending the
        // events by hand destroys them now, while SData still points to a living object.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SData = nullptr;
    }
    // Opens the project as the program does and hands back the global window, or null when the
    // project cannot be shown; the tests check for null before using it.
    TFprojekt *window()
    {
        if (!ShowProjectById(Netzwerk))
            return nullptr;
        return Fprojekt;
    }
    // The closing state of one record, its four columns separated by blanks. NULL becomes empty
    // text, so an open record reads "0" followed by three blanks, and one closed without Rec-Nr
    // ends in a blank.
    QString record(int id) const
    {
        QSqlQuery q;
        Db::exec(db(), QStringLiteral("SELECT Abgerechnet, Abgerechnetam, Abgerechnetvon, Recnr FROM Std WHERE id = ?"), {id},
                 nullptr, &q);
        q.next();
        const RowValues v(q);
        // The three texts go in with a single arg() call, so a percent sign inside one of them is
        // not taken for a place marker.
        return QStringLiteral("%1 %2 %3 %4").arg(v.value(0).toInt()).arg(v.value(1).toString(), v.value(2).toString(),
                                                  v.value(3).toString());
    }
    // The project's closing state. The '|' keeps empty columns countable: "0|||0||2024-03-31
    // 00:00:00" is open, without date, user or Rec-Nr, not archived, and has an end date.
    QString project() const
    {
        QSqlQuery q;
        Db::exec(db(), QStringLiteral("SELECT abgerechnet, abgerechnetam, abgerechnetvon, Archiviert, Recnr, Ende FROM Projekt "
                                      "WHERE id = 30"),
                 {}, nullptr, &q);
        q.next();
        const RowValues v(q);
        QStringList out;
        // The bound is the number of columns in the SELECT above; a column added there has to be
        // counted here.
        for (int i = 0; i < 6; ++i)
            out << v.value(i).toString();
        return out.join(QLatin1Char('|'));
    }
    // Counts the pieces in the work table itself, independently of the grid, which can go on
    // showing sums after the table has been emptied.
    int pieces() const { return scalar(QStringLiteral("SELECT count(*) FROM tmp_stunden")).toInt(); }
};

// The grid's shown texts, a row a line, cells separated by '|'.
QStringList gridText(DBGrid *grid)
{
    QStringList rows;
    const QAbstractItemModel *m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        // data() without a role gives the display text, so the comparison covers the number format
        // the user sees, with decimal comma and euro sign.
        for (int c = 0; c < m->columnCount(); ++c)
            cells << m->index(r, c).data().toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Hours, factor and net amount at the rate of 85,50, in ascending order of the factor: 12 x 1.00 x
// 85.50 = 1026.00; 1.15 x 85.50 = 98.325, shown as 98,33; 1.25 x 85.50 = 106.875, shown as 106,88;
// 1.50 x 85.50 = 128.25.
const QStringList Sums{QStringLiteral("12,00|1,00|1.026,00 €"), QStringLiteral("1,00|1,15|98,33 €"),
                       QStringLiteral("1,00|1,25|106,88 €"), QStringLiteral("1,00|1,50|128,25 €")};

} // namespace

class TstSurchargeWindows : public QObject {
    Q_OBJECT
private slots:
    void computeFromProjectWindow();
    void failedRunKeepsEverything();
    void details();
    // Qt Test pairs this with closing() by the suffix _data and runs closing() once for each row,
    // every time with a new WindowEnv.
    void closing_data();
    void closing();
    void closingFailureLeavesRecordsOpen();
    void closingDialogControls();
    void closingDialogDates();
};

// Takes one window through its states: nothing computed, computed, asked again, reset, a new
// unsaved project and another project. SurchargeProjectId is the memory behind them: 0 means no
// sums, otherwise it is the id of the project they belong to.
void TstSurchargeWindows::computeFromProjectWindow()
{
    WindowEnv env;
    TFprojekt *w = env.window();
    QVERIFY(w);
    QCOMPARE(w->SurchargeProjectId, 0);
    // isVisibleTo() asks whether the widget would show if the window did, so the check does not
    // depend on the window being on screen.
    QVERIFY(!w->Wartungsvertrag->isVisibleTo(w));
    QVERIFY(!w->Detailsanzeigen1->isEnabled());

    w->ComputeProjectSurcharges();
    QCOMPARE(w->SurchargeProjectId, Netzwerk);
    QVERIFY(w->Wartungsvertrag->isVisibleTo(w));
    QVERIFY(w->Detailsanzeigen1->isEnabled());
    QCOMPARE(env.pieces(), 8);
    QCOMPARE(gridText(w->DBGrid1), Sums);
    QCOMPARE(w->DBGrid1->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Netto"));
    // The calculation window is gone once it is done.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // findChildren() also finds hidden windows, so an empty result shows that the window was
    // destroyed and not merely hidden.
    QVERIFY(w->findChildren<TFProjektWartungsvertrag *>().isEmpty());
    w->grab().save(QStringLiteral("/tmp/surcharge_projekt.png"));

    // Once per project: the same project is not computed again until the memory is reset.
    QVERIFY(Db::exec(env.db(), QStringLiteral("DELETE FROM tmp_stunden")));
    // A real second run would fill the emptied table again. Zero pieces with unchanged sums in the
    // grid show that the call returned without computing.
    w->ComputeProjectSurcharges();
    QCOMPARE(env.pieces(), 0);
    QCOMPARE(gridText(w->DBGrid1), Sums);
    w->SurchargeProjectId = 0;
    w->ComputeProjectSurcharges();
    QCOMPARE(env.pieces(), 8);
    // A new project, not stored yet, is not computed (its id 0 would take the records without project).
    QVERIFY(Db::exec(env.db(), "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Typ, Datum, DatumEnde, DauerAbrechnung) "
                               "VALUES (50, 2050, 10020, 0, 2, '2024-03-04 09:00:00', '2024-03-04 10:00:00', 1)"));
    w->Projekt->Append();
    w->ComputeProjectSurcharges();
    QCOMPARE(env.pieces(), 8);
    w->Projekt->Cancel();

    // Another project hides the sums and disables the details.
    w->Projekt->setFilter(QStringLiteral("id=%1").arg(Netzwerk + 1));
    // The filter already asks for id 31 when this row is stored. Refresh() then loads it and
    // FindFirst() makes it the current project, at which the window has to drop the sums of
    // project 30.
    QVERIFY(Db::exec(env.db(), "INSERT INTO Projekt (id, Nr, adrKdnr, Titel) VALUES (31, 702, 10020, 'Server')"));
    w->Projekt->Refresh();
    QVERIFY(w->Projekt->FindFirst());
    QVERIFY(!w->Wartungsvertrag->isVisibleTo(w));
    QVERIFY(!w->Detailsanzeigen1->isEnabled());
}

// Provokes an error in the middle of the calculation and checks that it reaches the caller as
// DbError, with SurchargeProjectId still 0, so that the project does not count as computed.
void TstSurchargeWindows::failedRunKeepsEverything()
{
    WindowEnv env;
    TFprojekt *w = env.window();
    QVERIFY(w);
    // Checked, because with the file still in place the run would succeed and the test would prove
    // nothing about failures.
    QVERIFY(QFile::rename(SqlFolder + QStringLiteral("lb-WV_stundenorg.txt"), SqlFolder + QStringLiteral("weg.txt")));
    QVERIFY_THROWS_EXCEPTION(DbError, w->ComputeProjectSurcharges());
    QCOMPARE(w->SurchargeProjectId, 0);
    QVERIFY(!w->Wartungsvertrag->isVisibleTo(w));
    // The calculation window stays for the user to close.
    const auto forms = w->findChildren<TFProjektWartungsvertrag *>();
    QCOMPARE(forms.size(), 1);
    QCOMPARE(forms.first()->windowTitle(), QStringLiteral("Projekt für Wartungsvertrag aufbereiten"));
    QCOMPARE(forms.first()->lkunde->text(), QStringLiteral("10020"));
    QVERIFY(forms.first()->windowFlags() & Qt::WindowStaysOnTopHint);
    forms.first()->grab().save(QStringLiteral("/tmp/surcharge_form.png"));
}

// Opens the details twice for one project, compares both grids, then closes the older window to
// see what becomes of the global reference to the newer one.
void TstSurchargeWindows::details()
{
    WindowEnv env;
    TFprojekt *w = env.window();
    QVERIFY(w);
    w->ComputeProjectSurcharges();
    // A QPointer turns null when its window is destroyed, which the last check relies on. The
    // second window is held by a plain pointer, since it lives until WindowEnv deletes it.
    QPointer<Tfprojektwartungstd> first = Tfprojektwartungstd::ShowNew(Netzwerk);
    Tfprojektwartungstd *d = Tfprojektwartungstd::ShowNew(Netzwerk);
    QCOMPARE(fprojektwartungstd.data(), d);
    QCOMPARE(d->windowTitle(), QStringLiteral("Aufschlags-Kalkulation für Wartungsvertrag"));
    d->resize(1240, 320);
    d->grab().save(QStringLiteral("/tmp/surcharge_details.png"));
    // In order of the start of each piece, so the 17:00 piece of record 2001 stands behind 2002
    // and 2003. A record without billed hours is listed with 0,00, a missing employee leaves the
    // name empty, and travel record 2004 does not appear.
    const QStringList expected{
        "30|2001|Umbau|Müller, Hans|04.03.2024 07:00|04.03.2024 08:00|1,00|1,50",
        "30|2001|Umbau|Müller, Hans|04.03.2024 08:00|04.03.2024 17:00|9,00|1,00",
        "30|2002|Kulanz|Müller, Hans|04.03.2024 09:00|04.03.2024 10:00|0,00|1,00",
        "30|2003|ohne MA||04.03.2024 12:00|04.03.2024 13:00|1,00|1,00",
        "30|2001|Umbau|Müller, Hans|04.03.2024 17:00|04.03.2024 18:00|1,00|1,25",
        "30|2005|Dienstag|Adler, Anna|05.03.2024 10:00|05.03.2024 11:00|1,00|1,15",
        "30|2006|alt|Adler, Anna|06.03.2024 10:00|06.03.2024 11:00|1,00|1,00",
        "30|2007|ohne Typ|Müller, Hans|07.03.2024 10:00|07.03.2024 11:00|1,00|1,00",
    };
    QCOMPARE(gridText(d->DBGrid1), expected);
    // The same figures as Sums, but here the factor comes first and the hours second.
    QCOMPARE(gridText(d->DBGrid2), QStringList({"1,00|12,00|1.026,00 €", "1,15|1,00|98,33 €", "1,25|1,00|106,88 €",
                                                "1,50|1,00|128,25 €"}));
    // Closing any of them clears the reference.
    QVERIFY(first->close());
    QVERIFY(!fprojektwartungstd);
    // close() leaves the deletion to a posted event; without this line the pointer would still be
    // set in the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
}

void TstSurchargeWindows::closing_data()
{
    QTest::addColumn<QString>("recnr");
    QTest::addColumn<bool>("withEnd");
    QTest::addColumn<int>("answer"); // to the end-date question; -1: none asked
    QTest::addColumn<QString>("project");
    QTest::newRow("Rec-Nr empty keeps the project's") << "" << true << -1 << "1|2024-05-17 00:00:00|HM|0|P-alt|2024-03-31 00:00:00";
    QTest::newRow("Rec-Nr given") << "R-7" << true << -1 << "1|2024-05-17 00:00:00|HM|0|R-7|2024-03-31 00:00:00";
    QTest::newRow("no end, Yes: today") << "" << false << int(Answer::Yes) << "1|2024-05-17 00:00:00|HM|0|P-alt|2024-05-17 00:00:00";
    QTest::newRow("no end, No: none") << "" << false << int(Answer::No) << "1|2024-05-17 00:00:00|HM|0|P-alt|";
    // Only the project stays open after Cancel. closing() expects the records to be closed in this
    // case as well, because they are stored before the question is asked.
    QTest::newRow("no end, Cancel: project open") << "" << false << int(Answer::Cancel) << "0|||0|P-alt|";
}

void TstSurchargeWindows::closing()
{
    QFETCH(QString, recnr);
    QFETCH(bool, withEnd);
    QFETCH(int, answer);
    QFETCH(QString, project);
    WindowEnv env;
    // A Rec-Nr of its own lets the cases tell a kept number from an overwritten one. This and the
    // next UPDATE come before the window opens, so that it loads the changed row.
    QVERIFY(Db::exec(env.db(), "UPDATE Projekt SET Recnr = 'P-alt' WHERE id = 30"));
    if (!withEnd)
        QVERIFY(Db::exec(env.db(), "UPDATE Projekt SET Ende = NULL WHERE id = 30"));
    TFprojekt *w = env.window();
    QVERIFY(w);
    TFProjektabrechnung *d = w->OpenClosingDialog();
    QCOMPARE(FProjektabrechnung.data(), d);
    QVERIFY(d->isVisible());
    d->edrecnr->setText(recnr);
    // The answer has to be queued before the click, since the question is asked and answered
    // inside btSTDClick().
    if (answer >= 0)
        env.prompter.answers << Answer(answer);
    d->btSTDClick();

    // The records take the Rec-Nr as typed, even when it is empty, whereas the project then keeps
    // P-alt.
    const QString stamp = QStringLiteral("1 2024-05-17 00:00:00 HM ") + recnr;
    for (int id : {1, 2, 3, 4, 5, 7})
        QCOMPARE(env.record(id), stamp);
    // Record 6 was closed earlier and keeps its date, user and Rec-Nr; a closing that also took
    // closed records would overwrite them with HM and today.
    QCOMPARE(env.record(6), QStringLiteral("1 2024-01-02 00:00:00 AA R-1"));
    QCOMPARE(env.project(), project);
    if (answer >= 0) {
        QCOMPARE(env.prompter.shown.size(), 1);
        QCOMPARE(env.prompter.shown.first().kind, MsgKind::Warning);
        QCOMPARE(env.prompter.shown.first().text, TFProjektabrechnung::NoEndDateQuestion);
    } else {
        QVERIFY(env.prompter.shown.isEmpty());
    }
    // Hidden once the project is closed; kept for the user after Cancel.
    QCOMPARE(d->isVisible(), answer == int(Answer::Cancel));
    // The list shows the records closed.
    const int ok = w->PrStundenSQL->FieldIndex(QStringLiteral("abgerechnet"));
    // Read from the window's own list and not from the database, so a list left stale after the
    // closing fails here.
    for (int row = 0; row < w->PrStundenSQL->RecordCount(); ++row)
        QCOMPARE(w->PrStundenSQL->valueAt(row, ok).toInt(), 1);
    if (answer == int(Answer::Cancel)) {
        // Pressed again after "Heute": no records left, no question, the project closed.
        d->SpeedButton1Click();
        d->btSTDClick();
        // Still the one question of the first press: "Heute" has filled the end date, so nothing
        // is left to ask and no further answer is queued.
        QCOMPARE(env.prompter.shown.size(), 1);
        QCOMPARE(env.project(), QStringLiteral("1|2024-05-17 00:00:00|HM|0|P-alt|2024-05-17 00:00:00"));
        QVERIFY(!d->isVisible());
    }
}

void TstSurchargeWindows::closingFailureLeavesRecordsOpen()
{
    WindowEnv env;
    TFprojekt *w = env.window();
    QVERIFY(w);
    // The trigger fires row by row and refuses only record 7, so other records may already have
    // been changed by then. The checks below demand that all of them are open again.
    QVERIFY(Db::exec(env.db(), "CREATE TEMP TRIGGER refuse BEFORE UPDATE ON main.Std WHEN NEW.id = 7 BEGIN "
                               "SELECT RAISE(ABORT, 'Testfehler'); END"));
    TFProjektabrechnung *d = w->OpenClosingDialog();
    // Ticked so that the check of the project row also shows that no archive mark was left behind.
    d->Archiviert->setChecked(true);
    QTest::mouseClick(d->btSTD, Qt::LeftButton);
    QCOMPARE(env.prompter.shown.size(), 1);
    QCOMPARE(env.prompter.shown.first().kind, MsgKind::Error);
    for (int id : {1, 2, 3, 4, 5, 7})
        QCOMPARE(env.record(id), QStringLiteral("0   "));
    QCOMPARE(env.project(), QStringLiteral("0|||0||2024-03-31 00:00:00"));
    QVERIFY(d->isVisible());
}

void TstSurchargeWindows::closingDialogControls()
{
    WindowEnv env;
    // Without an end date, so that the date found after "Heute" can only come from that button.
    QVERIFY(Db::exec(env.db(), "UPDATE Projekt SET Ende = NULL WHERE id = 30"));
    TFprojekt *w = env.window();
    QVERIFY(w);
    // Starts from the first row; otherwise the move to the last row on opening could not be seen.
    w->PrStundenSQL->First();
    TFProjektabrechnung *d = w->OpenClosingDialog();
    QCOMPARE(d->windowTitle(), QStringLiteral("Projekt - Abrechnung"));
    d->resize(700, 600);
    d->grab().save(QStringLiteral("/tmp/surcharge_closing.png"));
    // The number range: the list's first and last number (in order of the start; the travel record
    // begins first); opening leaves the list on its last row.
    QCOMPARE(d->von->text(), QStringLiteral("2004"));
    QCOMPARE(d->bis->text(), QStringLiteral("2007"));
    QCOMPARE(w->PrStundenSQL->RecNo(), w->PrStundenSQL->RecordCount());
    // The controls are of different classes, and the casts give the list a single element type.
    for (QWidget *hidden : {static_cast<QWidget *>(d->alle), static_cast<QWidget *>(d->teilabrechnung),
                            static_cast<QWidget *>(d->von), static_cast<QWidget *>(d->bis), static_cast<QWidget *>(d->BTPR)})
        QVERIFY(!hidden->isVisibleTo(d));
    QVERIFY(d->abschluss->isChecked());
    QVERIFY(!d->Archiviert->isChecked());
    QVERIFY(d->edrecnr->text().isEmpty());
    // Row 4 in order of the start: 2004 at 06:00, 2001 at 07:00, 2002 at 09:00, then 2003 at
    // 12:00. Both menu actions copy the number of this current row.
    w->PrStundenSQL->setRecNo(4);
    d->Nrinvonbertragen1->trigger();
    d->Nrinbisbertragen1->trigger();
    QCOMPARE(d->von->text(), QStringLiteral("2003"));
    QCOMPARE(d->bis->text(), QStringLiteral("2003"));

    // "Heute" stores the end date at once.
    QTest::mouseClick(d->SpeedButton1, Qt::LeftButton);
    // Asked of the database, since the dataset would show the date even if it had not been stored.
    QCOMPARE(env.scalar(QStringLiteral("SELECT Ende FROM Projekt WHERE id = 30")).toString(), QStringLiteral("2024-05-17 00:00:00"));

    // The hidden range, when ticked, closes only the records from von to bis; without "Abschluss" the
    // project stays open.
    d->teilabrechnung->setChecked(true);
    d->abschluss->setChecked(false);
    // Both ends belong to the range: 2002 and 2003 are closed, while 2001 just below and 2005
    // above stay open.
    d->von->setText(QStringLiteral("2002"));
    d->bis->setText(QStringLiteral("2003"));
    d->btSTDClick();
    QCOMPARE(env.record(1), QStringLiteral("0   "));
    QCOMPARE(env.record(2).left(1), QStringLiteral("1"));
    QCOMPARE(env.record(3).left(1), QStringLiteral("1"));
    QCOMPARE(env.record(5), QStringLiteral("0   "));
    QCOMPARE(env.project().left(1), QStringLiteral("0"));
}

void TstSurchargeWindows::closingDialogDates()
{
    WindowEnv env;
    TFprojekt *w = env.window();
    QVERIFY(w);
    TFProjektabrechnung *d = w->OpenClosingDialog();
    d->activateWindow();
    // The focus decides which date the button changes, and a widget has the focus only in an
    // active window.
    QVERIFY(QTest::qWaitForWindowActive(d));
    QDate preset;
    QDate pick;
    // The calendar blocks inside click(), so this function operates it from within: it notes the
    // preselected day, sets the wanted one and presses BTOK. preset and pick are captured by
    // reference and therefore declared before the runner.
    wrfixture::Runner runner([&](QDialog &dlg) {
        auto &cal = dynamic_cast<TKalenderform &>(dlg);
        preset = cal.Kalender->selectedDate();
        cal.Kalender->setSelectedDate(pick);
        wrfixture::click(dlg, "BTOK");
    });
    // The end unless the begin has the focus; the project is not saved here.
    d->edrecnr->setFocus();
    pick = QDate(2024, 4, 15);
    d->getdatum->click();
    QCOMPARE(preset, QDate(2024, 3, 31));
    QCOMPARE(w->Projekt->FieldByName("Ende").AsDateTime(), WallClock(pick));
    // The calendar took the activation away, so the dialog must be active again before EditBeginn
    // can receive the focus.
    d->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(d));
    d->EditBeginn->setFocus();
    pick = QDate(2024, 2, 1);
    d->getdatum->click();
    QCOMPARE(preset, QDate(2024, 3, 1));
    QCOMPARE(w->Projekt->FieldByName("Beginn").AsDateTime(), WallClock(pick));
    // Still in Edit, with the old begin in the database: the picked dates are only in the dataset
    // until the project is saved.
    QCOMPARE(w->Projekt->state(), Dataset::State::Edit);
    QCOMPARE(env.scalar(QStringLiteral("SELECT Beginn FROM Projekt WHERE id = 30")).toString(), QStringLiteral("2024-03-01 00:00:00"));
    // "Fenster Schließen" hides it; the project window keeps it.
    d->BTclose->click();
    QVERIFY(!d->isVisible());
    QCOMPARE(d->parent(), w);
}

QTEST_MAIN(TstSurchargeWindows)
#include "tst_surchargewindows.moc"
