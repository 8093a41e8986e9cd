// The own-records list: periods, employees, customer filter, sums and the commands on the selected row.
#include "core/app/Globals.h"
#include "core/controls/DbGrid.h"
#include "core/data/IniFile.h"
#include "core/data/Ptools.h"
#include "core/data/QueryTemplate.h"
#include "customers/Adressliste.h"
#include "projects/Projekt.h"
#include "records/EigeneStd.h"
#include "records/Stdneu.h"
#include "records/Stdwindow.h"
#include "support/EngineTest.h"
#include "support/ProjectRefusals.h"
#include "support/WindowSize.h"
#include "support/WorkRecordFixture.h"

#include <QCheckBox>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace lb;

namespace {

// Today is 17 May 2024 (the fixture's). Records of Hans Müller (HM, id 1) around it, and one of Anna Adler
// (id 2). Billed hours are 9 everywhere: the sums are of worked hours. Record 16 has a customer that does
// not exist and no project.
void seed(QSqlDatabase db)
{
    wrfixture::seedStaffAndProject(db);
    QVERIFY(Db::exec(db, "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, DauerReal, "
                         "DauerAbrechnung, Abrechnen, Abgerechnet, erstelltvon, Inhalt) VALUES "
                         "(11, 2011, 10020, 30, 1, 2, '2024-05-22 10:00:00', '2024-05-22 11:30:00', 1.5, 9, 1, 0, 'HM', 'nächste Woche'),"
                         "(12, 2012, 10001, 0, 1, 2, '2024-05-16 23:45:00', '2024-05-17 00:00:00', 0.25, 9, 1, 0, 'HM', NULL),"
                         "(13, 2013, 10001, 0, 1, 2, '2024-05-17 00:00:00', '2024-05-17 02:00:00', 2, 9, 1, 0, 'HM', NULL),"
                         "(14, 2014, 10002, 0, 1, 2, '2024-05-11 00:00:00', '2024-05-11 01:00:00', 1, 9, 1, 0, 'HM', NULL),"
                         "(15, 2015, 10002, 0, 1, 2, '2024-05-10 23:59:00', '2024-05-11 00:29:00', 0.5, 9, 1, 0, 'HM', NULL),"
                         "(16, 2016, 99999, 0, 1, 2, '2024-04-30 09:00:00', '2024-04-30 12:00:00', 3, 9, 1, 0, 'HM', NULL),"
                         "(17, 3017, 10020, 0, 2, 2, '2024-05-17 08:00:00', '2024-05-17 09:00:00', 1, 9, 1, 0, 'AA', NULL)"));
}

// 102 active employees besides the two, the last by name with one record.
void seedMany(QSqlDatabase db)
{
    seed(db);
    for (int i = 1; i <= 102; ++i)
        QVERIFY(Db::exec(db, QStringLiteral("INSERT INTO System_MA (id, Name, Vorname, Kuerzel, Aktiv) VALUES (?, ?, 'Max', ?, 1)"),
                         {100 + i, QStringLiteral("Zett%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Z%1").arg(i)}));
    QVERIFY(Db::exec(db, "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, DauerReal, "
                         "DauerAbrechnung, Abrechnen, Abgerechnet) VALUES "
                         "(21, 9021, 10001, 0, 202, 2, '2024-05-17 10:00:00', '2024-05-17 11:00:00', 1, 1, 1, 0)"));
}

struct Env : wrfixture::RightsEnvBase {
    explicit Env(const std::function<void(QSqlDatabase)> &s = seed, Dialect dialect = Dialect::SQLite)
        : wrfixture::RightsEnvBase(s, dialect)
    {
        session().EmployeeId = 1;
    }
    ~Env()
    {
        delete list.data();
        delete FeigeneSTD.data();
        delete fstd.data();
        if (Fprojekt) {
            Fprojekt->Projekt->Cancel();
            delete Fprojekt.data();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void grant(const QList<int> &rights)
    {
        RightsEnvBase::grant(rights);
        session().EmployeeId = 1;
    }
    // The list a case works on, deleted with the fixture unless a window area took it.
    TFeigeneSTD *openList()
    {
        list = new TFeigeneSTD;
        return list;
    }
    QPointer<TFeigeneSTD> list;
};

QList<int> listedIds(TFeigeneSTD *w)
{
    QList<int> ids;
    if (!w->stunden->Active())
        return ids;
    const int id = w->stunden->FieldIndex(QStringLiteral("id"));
    for (int row = 0; row < w->stunden->RecordCount(); ++row)
        ids << w->stunden->valueAt(row, id).toInt();
    return ids;
}

// The lines the list appended to its template.
QStringList appended(TFeigeneSTD *w)
{
    const int templateLines = ReadTemplate(QStringLiteral("lb-meinestunden.txt")).trimmed().split(QLatin1Char('\n')).size();
    return w->stunden->SQL().mid(templateLines);
}

} // namespace

class TstEigeneStd : public QObject {
    Q_OBJECT
private slots:
    void periods_data();
    void periods();
    void emptyList();
    void manyEmployees();
    void userWithoutEmployee();
    void customerFilter();
    void description();
    void openRefused();
    void newFromRow_data();
    void newFromRow();
    void newFromDeletedRow();
    void refusedProjectShowsNoRecords_data();
    void refusedProjectShowsNoRecords();
    void startWindow();
    void reloadOnActivation();
};

void TstEigeneStd::periods_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("hours");
    const QString hm = QStringLiteral("Leistungsbogen von Hans Müller");
    const QString one = QStringLiteral("where std.mitarbeiter=1");
    const QString order = QStringLiteral("order by std.datum desc");
    // No upper bound: next week's record is listed under today, the last seven days and this month.
    QTest::newRow("nur Heute") << 0 << false << QStringList{one, "and std.datum >= #05/17/2024#", order}
                               << QList<int>{11, 13} << hm << "2 Einträge" << "3,50 Stunden";
    // 23:45 yesterday in, 00:00 today out.
    QTest::newRow("Gestern") << 1 << false
                             << QStringList{one, "and std.datum >= #05/16/2024# and datum < #05/17/2024#", order}
                             << QList<int>{12} << hm << "1 Einträge" << "0,25 Stunden";
    // 00:00 six days ago in, 23:59 seven days ago out.
    QTest::newRow("die letzten 7 Tage") << 2 << false << QStringList{one, "and std.datum >= #05/11/2024#", order}
                                        << QList<int>{11, 13, 12, 14} << hm << "4 Einträge" << "4,75 Stunden";
    QTest::newRow("dieser Monat") << 3 << false << QStringList{one, "and std.datum >= #05/01/2024#", order}
                                  << QList<int>{11, 13, 12, 14, 15} << hm << "5 Einträge" << "5,25 Stunden";
    // A record of a customer that does not exist, without project, is listed too.
    QTest::newRow("alle") << 4 << false << QStringList{one, order} << QList<int>{11, 13, 12, 14, 15, 16} << hm
                          << "6 Einträge" << "8,25 Stunden";
    const QString everyone = QStringLiteral("Leistungsbogen aller Mitarbeiter");
    QTest::newRow("alle MA, nur Heute") << 0 << true
                                        << QStringList{"where std.mitarbeiter>0", "and std.datum >= #05/17/2024#", order}
                                        << QList<int>{11, 17, 13} << everyone << "3 Einträge" << "4,50 Stunden";
    QTest::newRow("alle MA, alle") << 4 << true << QStringList{"where std.mitarbeiter>0", order}
                                   << QList<int>{11, 17, 13, 12, 14, 15, 16} << everyone << "7 Einträge" << "9,25 Stunden";
}

void TstEigeneStd::periods()
{
    QFETCH(int, period);
    QFETCH(bool, all);
    QFETCH(QStringList, lines);
    QFETCH(QList<int>, ids);
    QFETCH(QString, caption);
    QFETCH(QString, count);
    QFETCH(QString, hours);
    Env env;
    auto *w = env.openList();
    QCOMPARE(w->Zeitfilter->currentText(), QStringLiteral("die letzten 7 Tage"));
    QCOMPARE(w->maliste->currentText(), QStringLiteral("Müller, Hans"));
    w->Zeitfilter->setCurrentIndex(period);
    w->allema->setChecked(all);
    QCOMPARE(appended(w), lines);
    QCOMPARE(listedIds(w), ids);
    QCOMPARE(w->windowTitle(), caption);
    QCOMPARE(w->StatusPanels[0]->text(), count);
    QCOMPARE(w->StatusPanels[1]->text(), hours);
    QCOMPARE(w->stunden->RecNo(), 1);
    QCOMPARE(env.prompter.messages(), QStringList{});
}

// A customer without records: nothing listed, the sums say so.
void TstEigeneStd::emptyList()
{
    Env env;
    auto *w = env.openList();
    w->CustomerKdNr = 10005;
    w->RefreshOwnList();
    QCOMPARE(listedIds(w), QList<int>{});
    QCOMPARE(w->StatusPanels[0]->text(), QStringLiteral("0 Einträge"));
    QCOMPARE(w->StatusPanels[1]->text(), QStringLiteral("0,00 Stunden"));
}

// More active employees than the box once held: the last one can be chosen and is listed.
void TstEigeneStd::manyEmployees()
{
    Env env(seedMany);
    auto *w = env.openList();
    QCOMPARE(w->maliste->count(), 104);
    w->maliste->setCurrentIndex(w->maliste->count() - 1);
    QCOMPARE(w->maliste->currentText(), QStringLiteral("Zett102, Max"));
    QCOMPARE(w->windowTitle(), QStringLiteral("Leistungsbogen von Max Zett102"));
    QCOMPARE(listedIds(w), QList<int>{21});
    QCOMPARE(w->StatusPanels[0]->text(), QStringLiteral("1 Einträge"));
}

// No employee record: none chosen, nothing listed until one is.
void TstEigeneStd::userWithoutEmployee()
{
    Env env;
    session().EmployeeId = 0;
    auto *w = env.openList();
    QCOMPARE(w->maliste->currentIndex(), -1);
    QCOMPARE(w->windowTitle(), QStringLiteral("Meine Leistungsbogen"));
    QCOMPARE(listedIds(w), QList<int>{});
    QCOMPARE(w->StatusPanels[0]->text(), QStringLiteral("0 Einträge"));
    QCOMPARE(w->StatusPanels[1]->text(), QStringLiteral("0,00 Stunden"));
    w->stdrefreshClick(); // activation: still nothing
    QCOMPARE(listedIds(w), QList<int>{});
    w->maliste->setCurrentIndex(w->maliste->findText(QStringLiteral("Adler, Anna")));
    QCOMPARE(w->windowTitle(), QStringLiteral("Leistungsbogen von Anna Adler"));
    QCOMPARE(listedIds(w), QList<int>{17});
}

void TstEigeneStd::customerFilter()
{
    Env env;
    auto *w = env.openList();
    int pickers = 0;
    int choose = 10001; // 0: cancel
    wrfixture::Runner runner([&](QDialog &d) {
        ++pickers;
        auto &list = dynamic_cast<TFAdressliste &>(d);
        if (choose == 0) {
            wrfixture::click(d, "Button2");
            return;
        }
        QVERIFY(list.QAdressen->Locate(QStringLiteral("KdNr"), choose));
        wrfixture::click(d, "Button1");
    });
    w->SpeedButton1->click();
    QCOMPARE(pickers, 1);
    QCOMPARE(w->CustomerKdNr, 10001);
    QCOMPARE(w->skunde->text(), QStringLiteral("10001: Eins"));
    QCOMPARE(appended(w).at(2), QStringLiteral("and std.adrkdnr=10001"));
    QCOMPARE(listedIds(w), (QList<int>{13, 12}));

    // Set: cleared without the picker.
    w->SpeedButton1->click();
    QCOMPARE(pickers, 1);
    QCOMPARE(w->CustomerKdNr, 0);
    QCOMPARE(w->skunde->text(), QString());
    QCOMPARE(listedIds(w), (QList<int>{11, 13, 12, 14}));

    // Cancelled: the filter stays off and the list is read again.
    QVERIFY(Db::exec(env.db(), "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, DauerReal, "
                               "DauerAbrechnung) VALUES (18, 2018, 10002, 0, 1, 2, '2024-05-15 08:00:00', '2024-05-15 09:00:00', 1, 1)"));
    choose = 0;
    w->SpeedButton1->click();
    QCOMPARE(pickers, 2);
    QCOMPARE(w->CustomerKdNr, 0);
    QCOMPARE(listedIds(w), (QList<int>{11, 13, 12, 18, 14}));
}

// The description of the selected row only.
void TstEigeneStd::description()
{
    Env env;
    auto *w = env.openList();
    QCOMPARE(w->DBMemo1->toPlainText(), QStringLiteral("nächste Woche"));
    w->stunden->Next();
    QCOMPARE(w->DBMemo1->toPlainText(), QString());
    QVERIFY(w->DBMemo1->isReadOnly());
}

void TstEigeneStd::openRefused()
{
    Env env;
    env.grant({});
    auto *w = env.openList();
    emit w->DBGrid1->rowActivated();
    QCOMPARE(env.prompter.last(), Session::refusalText(2));
    QVERIFY(!fstd);
    env.grant({2});
    env.prompter.clear();
    w->btopen->click();
    QVERIFY(fstd);
    QCOMPARE(fstd->std->Filter(), QStringLiteral("id = 11"));
    QCOMPARE(env.prompter.messages(), QStringList{});
}

void TstEigeneStd::newFromRow_data()
{
    QTest::addColumn<int>("kdnr");  // customer filter of the list
    QTest::addColumn<int>("presetKdNr");
    QTest::addColumn<int>("presetProject");
    // The first row (record 11) is in project 30 of customer 10020: both are preset.
    QTest::newRow("row in a project") << 0 << 10020 << 30;
    // Record 13 has no project: nothing is preset.
    QTest::newRow("row without project") << 10001 << -1 << 0;
    // An empty list has no row to take them from.
    QTest::newRow("empty list") << 10005 << -1 << 0;
}

void TstEigeneStd::newFromRow()
{
    QFETCH(int, kdnr);
    QFETCH(int, presetKdNr);
    QFETCH(int, presetProject);
    Env env;
    env.grant({16, 13});
    auto *w = env.openList();
    w->CustomerKdNr = kdnr;
    w->RefreshOwnList();
    QList<QPair<int, int>> shown;
    wrfixture::Runner runner([&](QDialog &d) {
        auto &dlg = dynamic_cast<TFStdneu &>(d);
        shown << qMakePair(dlg.CustomerKdNr, dlg.ProjectId);
        wrfixture::click(d, "Button2");
    });
    w->btneu->click();
    QCOMPARE(shown, (QList<QPair<int, int>>{{presetKdNr, presetProject}}));
    // Cancelled: the new window closes again.
    QVERIFY(!fstd || fstd->isClosing());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // "Projekt Neu": the row's customer, none for an empty list.
    shown.clear();
    w->btprojektneu->click();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().first, kdnr == 10005 ? -1 : kdnr == 0 ? 10020 : kdnr);
    QCOMPARE(env.prompter.messages(), QStringList{});
    QVERIFY(CloseProjectWindow());
}

// Another user deleted the listed record: "Neu" says so and presets no other record's customer and project.
void TstEigeneStd::newFromDeletedRow()
{
    Env env;
    env.grant({16});
    auto *w = env.openList();
    w->RefreshOwnList();
    QCOMPARE(listedIds(w).first(), 11);
    {
        QSqlDatabase other = env.folder.openWork(QStringLiteral("other"));
        QVERIFY(Db::exec(other, QStringLiteral("DELETE FROM Std WHERE id = 11")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    int dialogs = 0;
    wrfixture::Runner runner([&](QDialog &d) {
        ++dialogs;
        wrfixture::click(d, "Button2");
    });
    w->btneu->click();
    QCOMPARE(dialogs, 0);
    QCOMPARE(env.prompter.messages(),
             QStringList{QStringLiteral("Der Leistungsbogen wurde inzwischen von einem anderen Benutzer gelöscht.")});
}

void TstEigeneStd::refusedProjectShowsNoRecords_data()
{
    lbtest::addProjectRefusalRows(QStringLiteral("Netzwerk"), QStringLiteral("1 = 1"), 701);
}

// A user who may see only the projects released to them (right 71) starts a project from a row of the
// list and is refused: the project window stays, empty. No project is not project 0, whose work records
// (every record without a project, of every customer) it would list, open and delete.
void TstEigeneStd::refusedProjectShowsNoRecords()
{
    QFETCH(Dialect, dialect);
    QFETCH(QString, refusal);
    QFETCH(QString, title);
    QFETCH(QString, message);
    LBTEST_NEED_SERVER(dialect);
    Env env(seed, dialect);
    env.grant({71, 13, 2, 17, 77});
    if (!refusal.isEmpty())
        QVERIFY(Db::exec(env.db(), refusal));
    QVERIFY(Db::exec(env.db(), "INSERT INTO projekt_hardware (projektid, Hardware, VK) VALUES (0, 'Fremdgerät', 10)"));
    const int records = env.scalar("SELECT count(*) FROM Std").toInt();
    auto *list = env.openList();
    QCOMPARE(list->stunden->value(QStringLiteral("kdnr")).toInt(), 10020);
    wrfixture::Runner runner([&](QDialog &d) {
        dynamic_cast<TFStdneu &>(d).Titel->setText(title);
        wrfixture::click(d, "Button1");
    });
    list->btprojektneu->click();
    QVERIFY2(env.prompter.shown.size() == 1 && env.prompter.last().contains(message),
             qPrintable(env.prompter.messages().join(QLatin1Char('|'))));
    TFprojekt *w = Fprojekt;
    QVERIFY(w);
    QVERIFY(w->Projekt->IsEmpty());
    QVERIFY(!w->PrStundenSQL->Active() || w->PrStundenSQL->IsEmpty());
    QCOMPARE(w->DBGrid2->model()->rowCount(), 0);
    QCOMPARE(w->Tabelle_hardware->model()->rowCount(), 0);
    for (QWidget *b : std::initializer_list<QWidget *>{w->Bogenplus, w->Bogenminus, w->Bogenshow, w->Bogensumme, w->BogenDruck})
        QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
    for (QAction *a : {w->Neu2, w->Oeffnen1, w->Oeffnen2, w->Drucken2, w->ABeintragen1, w->ABLoeschen1})
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    // Reached anyway (a double click on the list), the commands open and delete nothing.
    env.prompter.answers = {Answer::Yes};
    w->BogenshowClick();
    w->BogenminusClick();
    w->FormActivate();
    QVERIFY(!fstd);
    QCOMPARE(env.scalar("SELECT count(*) FROM Std").toInt(), records);
    QCOMPARE(w->DBGrid2->model()->rowCount(), 0);
    QCOMPARE(env.prompter.shown.size(), 1);
}

// "Start": the main window opens this list first from now on.
void TstEigeneStd::startWindow()
{
    Env env;
    auto *w = env.openList();
    w->SpeedButton2->click();
    QCOMPARE(IniFile(UserIni(QStringLiteral("HM"))).ReadString(QStringLiteral("Start"), QStringLiteral("Formular")),
             QStringLiteral("Stunden"));
}

// Coming to the front again, the list shows what was stored meanwhile.
void TstEigeneStd::reloadOnActivation()
{
    Env env;
    QMdiArea area;
    auto *w = env.openList();
    lbtest::showAsChild(area, w);
    QMdiSubWindow *own = area.activeSubWindow();
    QVERIFY(own);
    QMdiSubWindow *other = area.addSubWindow(new QWidget);
    other->show();
    area.setActiveSubWindow(other);
    QVERIFY(Db::exec(env.db(), "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, DauerReal, "
                               "DauerAbrechnung) VALUES (19, 2019, 10002, 0, 1, 2, '2024-05-17 12:00:00', '2024-05-17 13:00:00', 1, 1)"));
    QCOMPARE(listedIds(w), (QList<int>{11, 13, 12, 14}));
    area.setActiveSubWindow(own);
    QCOMPARE(listedIds(w), (QList<int>{11, 19, 13, 12, 14}));
}

QTEST_MAIN(TstEigeneStd)
#include "tst_eigenestd.moc"
