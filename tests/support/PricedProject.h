#pragma once
// A project priced by surcharge windows, with work records of every kind the hours archive meets.
// Data layer only.
#include "customers/CustomerRules.h"
#include "support/WorkRecordEnv.h"

namespace pricedproject {

// Staff and project 30 of wrfixture::seedStaffAndProject, at rate 85,50, made by HM; project 31 ("Server",
// rate 60) of the same customer 10020, with the Monday windows 00:00-08:00 1.5, 08:00-17:00 1.0,
// 17:00-22:00 1.25, 22:00-23:59 1.5. Records of project 30: 1 Monday 07:00-18:00 (three pieces),
// 2 without billed hours, 3 of an employee whose row is gone, 4 travel, 6 closed before by AA, 7 of an
// hour type that is gone (a Thursday: no windows): seven pieces. Record 8 (1 h) belongs to project 31,
// record 9 (1 h) to no project.
inline void seed(QSqlDatabase db)
{
    wrfixture::seedStaffAndProject(db);
    QVERIFY(lb::Db::exec(db, "UPDATE Projekt SET Stdnetto = 85.5, erstelltvon = 'HM' WHERE id = 30"));
    QVERIFY(lb::Db::exec(db, "INSERT INTO Projekt (id, Nr, adrKdnr, Titel, Stdnetto, abgerechnet) VALUES (31, 702, 10020, 'Server', 60, 0)"));
    lb::StoreSurchargeWindows(db, 10020,
                              {{2, QTime(0, 0), QTime(8, 0), 1.5}, {2, QTime(8, 0), QTime(17, 0), 1.0},
                               {2, QTime(17, 0), QTime(22, 0), 1.25}, {2, QTime(22, 0), QTime(23, 59), 1.5}});
    QVERIFY(lb::Db::exec(db, "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, DauerReal, "
                             "DauerAbrechnung, Abrechnen, Abgerechnet, Abgerechnetam, Abgerechnetvon, Recnr, Inhalt) VALUES "
                             "(1, 2001, 10020, 30, 1, 2, '2024-03-04 07:00:00', '2024-03-04 18:00:00', 11, 11, 1, 0, NULL, NULL, NULL, 'Umbau'),"
                             "(2, 2002, 10020, 30, 1, 2, '2024-03-04 09:00:00', '2024-03-04 10:00:00', 1, 0, 0, 0, NULL, NULL, NULL, 'Kulanz'),"
                             "(3, 2003, 10020, 30, 99, 2, '2024-03-04 12:00:00', '2024-03-04 13:00:00', 1, 1, 1, 0, NULL, NULL, NULL, 'ohne MA'),"
                             "(4, 2004, 10020, 30, 1, 1, '2024-03-04 06:00:00', '2024-03-04 07:00:00', 1, 1, 1, 0, NULL, NULL, NULL, 'Fahrt'),"
                             "(6, 2006, 10020, 30, 2, 2, '2024-03-06 10:00:00', '2024-03-06 11:00:00', 1, 1, 1, 1, '2024-01-02 00:00:00', 'AA', 'R-1', 'alt'),"
                             "(7, 2007, 10020, 30, 1, 77, '2024-03-07 10:00:00', '2024-03-07 11:00:00', 1, 1, 1, 0, NULL, NULL, NULL, 'ohne Typ'),"
                             "(8, 2008, 10020, 31, 1, 2, '2024-03-04 10:00:00', '2024-03-04 11:00:00', 1, 1, 1, 0, NULL, NULL, NULL, 'anderes'),"
                             "(9, 2009, 10020, 0, 1, 2, '2024-03-08 10:00:00', '2024-03-08 11:00:00', 1, 1, 1, 0, NULL, NULL, NULL, 'ohne Projekt')"));
}

// The values of the first row of `sql` as text, joined by '|'.
inline QString rowText(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q;
    if (!lb::Db::exec(db, sql, {}, nullptr, &q) || !q.next())
        return QStringLiteral("keine Zeile");
    const lb::RowValues v(q);
    QStringList out;
    for (int i = 0; i < v.count(); ++i)
        out << v.value(i).toString();
    return out.join(QLatin1Char('|'));
}

// The record ids (Std.id) of project 30's pieces, in order of record and start.
inline const QList<int> PieceRecords{1, 1, 1, 2, 3, 6, 7};

} // namespace pricedproject
