#pragma once
// The main data module: connection to the work-record database, program options, shared datasets
// and the record rules that run in their events.
#include "core/data/Dataset.h"

#include <QDate>
#include <QObject>
#include <QSqlDatabase>

#include <functional>

namespace lb {

// Start-up progress: position and maximum (< 0 keeps it). The splash window sets it while shown.
extern std::function<void(int position, int maximum)> StartupProgress;

class TData : public QObject {
    Q_OBJECT
public:
    explicit TData(QObject *parent = nullptr);
    ~TData() override;

    // Options from ProgramIni, in declaration order.
    QString DefaultDesign = QStringLiteral("VQT");
    QString ReportLogo = QStringLiteral("berichtlogo.bmp");
    QString DBDescription;
    QString DBPath = QStringLiteral("*");
    QString DBPassword;
    int StandardType = 2;
    int TravelTypeId = 0;

    // Set when no database is configured: the program is to end after the connection attempt.
    bool TerminateRequested = false;

    static constexpr const char *ConnectionName = "LBconnection";
    QSqlDatabase LBconnection() const;

    // Reads the options and connects; throws DbError when the connection or a dataset fails.
    void DataModuleCreate();
    void ReadOptions(const QString &programIniPath);
    // (Re)connects LBconnection and opens the shared datasets, advancing the splash.
    void Connect();
    // Closes the shared datasets and the connection (database administration).
    void Disconnect();

    // "TD" + year + two-digit month and day + "-".
    static QString ToDoNumberPrefix(const QDate &today = QDate::currentDate());

    // Shared datasets.
    Dataset *Adr, *Verlauf, *AdrPersonen, *Typ_Kommunikation, *AdrKommunikation, *AdrProjektSQL, *AdrStunden,
        *adrstdaufschlag, *Adrstdrabatt, *Tage, *AdrProjektstunden, *TDma, *TDmaaktiv, *TDStatus, *ToDo, *TDverlauf,
        *TDadr, *TDprojekte, *Adresssql, *Query, *MATimeA, *MATimeB, *MAfahrten, *ADRStundenSQL, *offeneStunden,
        *Feiertage, *System_MA, *system_maHelper, *qMa, *Urlaub, *Ustatus;

    // Record rules (bound to the dataset events).
    void ADOTable1AfterInsert(Dataset &ds);
    void ADOTable1BeforePost(Dataset &ds);
    void AdrBeforeEdit(Dataset &ds);
    void AdrCalcFields(Dataset &ds);
    void AdrPersonenAfterInsert(Dataset &ds);
    void adrstdaufschlagAfterInsert(Dataset &ds);
    void AdrstdrabattAfterInsert(Dataset &ds);
    void AdrProjektstundenAfterInsert(Dataset &ds);
    void TDverlaufAfterInsert(Dataset &ds);

    // Today's date; tests may fix it.
    QDate Today() const { return m_today.isValid() ? m_today : QDate::currentDate(); }
    void setToday(const QDate &d) { m_today = d; }

private:
    Dataset *make(const QString &name);
    void setUpDatasets();
    QList<Dataset *> m_all;
    QDate m_today;
};

// The program's main data module (null before start-up).
extern TData *Data;

} // namespace lb
