/*
 * Holds the program's datasets on one named connection, together with the settings from the
 * program ini. The constructor describes the datasets (SQL, master links, lookups, handlers)
 * without opening them. DataModuleCreate then reads the options and calls Connect, which checks
 * the database, hands the connection to each dataset in m_all and opens the ones listed there. The
 * handlers run on dataset events; the one for new customers uses Adresssql as a scratch query
 * while it works out the next number.
 */
#include "core/data/Data.h"

#include "core/data/Codec.h"
#include "core/data/Db.h"
#include "core/data/IniFile.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"
#include "core/data/SchemaCheck.h"
#include "customers/CustomerRules.h"

namespace lb {

// ~TData resets this to null when it points to the object being destroyed.
TData *Data = nullptr;
std::function<void(int, int)> StartupProgress;

namespace {
void SplashProgress(int position, int maximum = -1)
{
    // Without a StartupProgress callback the steps are simply dropped; a maximum of -1 stands for
    // a step that names none.
    if (StartupProgress)
        StartupProgress(position, maximum);
}

// Employee name as lists show it: "surname, first name", trimmed.
const char *kMaName = "trim(COALESCE(Name, '') || ', ' || COALESCE(Vorname, ''))";
} // namespace

TData::TData(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Data"));
    setUpDatasets();
}

TData::~TData()
{
    // Another TData may have taken over the global pointer; then it has to stay.
    if (Data == this)
        Data = nullptr;
}

Dataset *TData::make(const QString &name)
{
    // The false keeps Qt from opening the connection while the datasets are only being described;
    // Connect hands over the opened one later. The entry in m_all is what lets Connect and
    // Disconnect reach the dataset, so new datasets should be made through here.
    auto *ds = new Dataset(QSqlDatabase::database(QLatin1String(ConnectionName), false), this);
    ds->setObjectName(name);
    m_all << ds;
    return ds;
}

QSqlDatabase TData::LBconnection() const
{
    return QSqlDatabase::database(QLatin1String(ConnectionName), false);
}

void TData::setUpDatasets()
{
    using namespace std::placeholders;
    // The order matters: setMaster and addLookupField take a pointer to another dataset, so that
    // one must have been made before.
    Adr = make(QStringLiteral("Adr"));
    Adr->setTableName(QStringLiteral("Adr"));
    Adr->setIndexFieldNames(QStringLiteral("Name1"));
    Adr->setFilter(QStringLiteral("deaktiviert=false"));
    Adr->setFiltered(true);
    // Thousands of active customers: a page tried first would sort them all once more in name order.
    Adr->setManyRows(true);
    // Not stored: AdrCalcFields works it out from km, kmpreis and kmpauschale.
    Adr->addCalcField(QStringLiteral("kmgesamtpreis"), FieldKind::Float);
    Adr->AfterInsert = std::bind(&TData::ADOTable1AfterInsert, this, _1);
    Adr->BeforePost = std::bind(&TData::ADOTable1BeforePost, this, _1);
    Adr->BeforeEdit = std::bind(&TData::AdrBeforeEdit, this, _1);
    Adr->OnCalcFields = std::bind(&TData::AdrCalcFields, this, _1);

    Verlauf = make(QStringLiteral("Verlauf"));
    Verlauf->setTableName(QStringLiteral("u_Adr_Verlauf"));
    // Follows the current customer: the rows wanted are those whose Adr_Kdnr equals KDNR in Adr.
    Verlauf->setMaster(Adr, QStringLiteral("KDNR"), QStringLiteral("Adr_Kdnr"));

    AdrPersonen = make(QStringLiteral("AdrPersonen"));
    AdrPersonen->setTableName(QStringLiteral("U_Adr_Personen"));
    AdrPersonen->setMaster(Adr, QStringLiteral("KDNR"), QStringLiteral("ADR_KDNr"));
    AdrPersonen->AfterInsert = std::bind(&TData::AdrPersonenAfterInsert, this, _1);

    Typ_Kommunikation = make(QStringLiteral("Typ_Kommunikation"));
    Typ_Kommunikation->setTableName(QStringLiteral("U_Typ_Kommunikation"));

    AdrKommunikation = make(QStringLiteral("AdrKommunikation"));
    AdrKommunikation->setTableName(QStringLiteral("U_ADR_Personen_Kommunikation"));
    // Second step of a chain: these rows follow the current person, who in turn follows the
    // current customer.
    AdrKommunikation->setMaster(AdrPersonen, QStringLiteral("id"), QStringLiteral("PersonID"));
    // TypText shows the Kommunikationstyp of the row in Typ_Kommunikation whose id equals Typ.
    AdrKommunikation->addLookupField(QStringLiteral("TypText"), QStringLiteral("Typ"), Typ_Kommunikation,
                                     QStringLiteral("id"), QStringLiteral("Kommunikationstyp"));

    AdrProjektSQL = make(QStringLiteral("AdrProjektSQL"));
    // Names no customer and has no master, so the query covers the projects of all customers.
    AdrProjektSQL->setSql(QStringLiteral("SELECT Nr, adrkdnr, Titel, Beginn, abgerechnet FROM Projekt ORDER BY Beginn"));

    AdrStunden = make(QStringLiteral("AdrStunden"));
    AdrStunden->setTableName(QStringLiteral("U_Std_Typen"));
    AdrStunden->setMaster(Adr, QStringLiteral("KDNR"), QStringLiteral("AdrKdNr"));

    Tage = make(QStringLiteral("Tage"));
    Tage->setTableName(QStringLiteral("Tage"));

    adrstdaufschlag = make(QStringLiteral("adrstdaufschlag"));
    adrstdaufschlag->setTableName(QStringLiteral("U_Adr_stdaufschlag"));
    adrstdaufschlag->setMaster(Adr, QStringLiteral("KDNR"), QStringLiteral("adrkdnr"));
    // Two different fields are called Tag: the one in this table is matched with Tagnr, the one in
    // Tage supplies the text shown.
    adrstdaufschlag->addLookupField(QStringLiteral("Tagname"), QStringLiteral("Tag"), Tage, QStringLiteral("Tagnr"),
                                    QStringLiteral("Tag"));
    adrstdaufschlag->AfterInsert = std::bind(&TData::adrstdaufschlagAfterInsert, this, _1);

    Adrstdrabatt = make(QStringLiteral("Adrstdrabatt"));
    Adrstdrabatt->setTableName(QStringLiteral("U_adr_Stdrabatt"));
    Adrstdrabatt->setMaster(Adr, QStringLiteral("KDNR"), QStringLiteral("adrkdnr"));
    Adrstdrabatt->AfterInsert = std::bind(&TData::AdrstdrabattAfterInsert, this, _1);

    AdrProjektstunden = make(QStringLiteral("AdrProjektstunden"));
    AdrProjektstunden->setTableName(QStringLiteral("U_Adr_Projektstunden"));
    AdrProjektstunden->setMaster(Adr, QStringLiteral("KDNR"), QStringLiteral("Adrkdnr"));
    AdrProjektstunden->AfterInsert = std::bind(&TData::AdrProjektstundenAfterInsert, this, _1);

    // These are set up before the connection opens: names sort in German order through the marked form
    // "COLLATE deutsch", which the dataset resolves for its connection (Db::resolveGermanOrder).
    TDma = make(QStringLiteral("TDma"));
    TDma->setSql(QStringLiteral("SELECT id, %1 AS MAname, Kuerzel FROM System_MA").arg(QLatin1String(kMaName)));
    TDmaaktiv = make(QStringLiteral("TDmaaktiv"));
    TDmaaktiv->setSql(QStringLiteral("SELECT id, %1 AS MAname, Kuerzel FROM System_MA WHERE Aktiv = 1 ORDER BY Name COLLATE deutsch")
                          .arg(QLatin1String(kMaName)));
    TDStatus = make(QStringLiteral("TDStatus"));
    TDStatus->setTableName(QStringLiteral("U_TDstatus"));

    TDadr = make(QStringLiteral("TDadr"));
    TDadr->setSql(QStringLiteral("SELECT name1, kdnr FROM Adr"));
    TDprojekte = make(QStringLiteral("TDprojekte"));
    TDprojekte->setSql(QStringLiteral("SELECT id, titel FROM Projekt"));

    ToDo = make(QStringLiteral("ToDo"));
    ToDo->setTableName(QStringLiteral("ToDo"));
    ToDo->setFiltered(true);
    ToDo->addLookupField(QStringLiteral("StatusText"), QStringLiteral("ID_Status"), TDStatus, QStringLiteral("ID"),
                         QStringLiteral("Statustext"));
    // The responsible and the assigned employee are both looked up in TDma, each through its own
    // key field.
    ToDo->addLookupField(QStringLiteral("VerantwortlichName"), QStringLiteral("Verantwortlich"), TDma,
                         QStringLiteral("id"), QStringLiteral("MAname"));
    ToDo->addLookupField(QStringLiteral("ZugewiesenName"), QStringLiteral("Zugewiesen"), TDma, QStringLiteral("id"),
                         QStringLiteral("MAname"));
    ToDo->addLookupField(QStringLiteral("ProjektTitel"), QStringLiteral("ID_Projekt"), TDprojekte, QStringLiteral("id"),
                         QStringLiteral("titel"), 50);
    ToDo->addLookupField(QStringLiteral("Kunde"), QStringLiteral("ID_Kunde"), TDadr, QStringLiteral("kdnr"),
                         QStringLiteral("name1"), 50);

    TDverlauf = make(QStringLiteral("TDverlauf"));
    TDverlauf->setTableName(QStringLiteral("ToDo_Verlauf"));
    TDverlauf->setMaster(ToDo, QStringLiteral("ID"), QStringLiteral("id_TD"));
    TDverlauf->AfterInsert = std::bind(&TData::TDverlaufAfterInsert, this, _1);

    // Gets no SQL here; ADOTable1AfterInsert clears and refills it each time it looks for a
    // customer number.
    Adresssql = make(QStringLiteral("Adresssql"));
    Query = make(QStringLiteral("Query"));

    MATimeA = make(QStringLiteral("MATimeA"));
    MATimeA->setSql(QStringLiteral("SELECT System_MA.*, %1 AS Mitarbeiter FROM System_MA ORDER BY Name COLLATE deutsch, "
                                   "Vorname COLLATE deutsch").arg(QLatin1String(kMaName)));
    // The query reads all employees and the filter hides the inactive ones, so they can be shown
    // without changing the SQL.
    MATimeA->setFilter(QStringLiteral("aktiv=true"));
    MATimeA->setFiltered(true);
    MATimeB = make(QStringLiteral("MATimeB"));
    MAfahrten = make(QStringLiteral("MAfahrten"));
    ADRStundenSQL = make(QStringLiteral("ADRStundenSQL"));

    offeneStunden = make(QStringLiteral("offeneStunden"));
    // Grouping by both flags and keeping one group gives a single row with the hours that are to
    // be billed and are not billed yet. When there are no such hours there is no row at all, not a
    // row with 0.
    offeneStunden->setSql(QStringLiteral("SELECT SUM(DauerAbrechnung) AS offeneSTD FROM Std GROUP BY Abrechnen, Abgerechnet "
                                         "HAVING Abrechnen = 1 AND Abgerechnet = 0"));

    Feiertage = make(QStringLiteral("Feiertage"));
    Feiertage->setTableName(QStringLiteral("Feiertage"));

    qMa = make(QStringLiteral("qMa"));
    // The result column is called Name too; the table prefix in ORDER BY makes the sort use the
    // stored surname and not the joined text.
    qMa->setSql(QStringLiteral("SELECT id, %1 AS Name FROM System_MA WHERE Aktiv = 1 ORDER BY System_MA.Name COLLATE deutsch, "
                                "System_MA.Vorname COLLATE deutsch").arg(QLatin1String(kMaName)));
    System_MA = make(QStringLiteral("System_MA"));
    System_MA->setTableName(QStringLiteral("System_MA"));
    System_MA->addLookupField(QStringLiteral("Vertretername"), QStringLiteral("Vertreter"), qMa, QStringLiteral("id"),
                              QStringLiteral("Name"));
    System_MA->addLookupField(QStringLiteral("GehnemigerName"), QStringLiteral("Genehmiger"), qMa, QStringLiteral("id"),
                              QStringLiteral("Name"));
    // Initials name the user's ini file and link the employee to a login: the one check all places share.
    System_MA->BeforePost = [](Dataset &ds) {
        // Empty initials pass. Anything else that ValidInitials refuses is raised as a DbError
        // with its reason, before the row is posted.
        const QString initials = ds[QStringLiteral("Kuerzel")].AsString();
        QString why;
        if (!initials.isEmpty() && !ValidInitials(initials, &why))
            throw DbError(why);
    };
    // A second dataset on the same table, so that moving in it does not move System_MA.
    system_maHelper = make(QStringLiteral("system_maHelper"));
    system_maHelper->setTableName(QStringLiteral("System_MA"));

    Ustatus = make(QStringLiteral("Ustatus"));
    Ustatus->setTableName(QStringLiteral("Urlaubstatus"));
    Urlaub = make(QStringLiteral("Urlaub"));
    Urlaub->setTableName(QStringLiteral("Urlaub"));
    Urlaub->addLookupField(QStringLiteral("Status"), QStringLiteral("idStatus"), Ustatus, QStringLiteral("id"),
                           QStringLiteral("status"));
    Urlaub->addLookupField(QStringLiteral("Vertretung"), QStringLiteral("idvertretung"), qMa, QStringLiteral("id"),
                           QStringLiteral("Name"));
}

void TData::ReadOptions(const QString &programIniPath)
{
    IniFile ini(programIniPath);
    // One message for everything wrong with the file. A file that is not read leaves the defaults:
    // without [db] main the connection then says that no database is entered.
    QStringList problems;
    if (!ini.error().isEmpty())
        problems << QStringLiteral("Die Programm-ini %1 kann nicht gelesen werden: %2").arg(programIniPath, ini.error());
    if (const QStringList lines = ini.warnings(); !lines.isEmpty()) {
        constexpr int shown = 10; // a damaged file may have thousands
        QString text = QStringLiteral("Die Programm-ini %1 enthält Zeilen, die nicht gelesen werden:").arg(programIniPath);
        for (const QString &line : lines.mid(0, shown))
            text += QLatin1Char('\n') + line;
        // With 12 unread lines, ten are listed and the text ends with "… und 2 weitere."
        if (lines.size() > shown)
            text += QStringLiteral("\n… und %1 weitere.").arg(lines.size() - shown);
        problems << text;
    }
    if (!problems.isEmpty())
        prompter().warning(problems.join(QStringLiteral("\n\n")));
    LoadScrambleKeys(programIniPath);
    // The "*" means that no database is entered: DataModuleCreate sets TerminateRequested for it
    // and Connect throws.
    DBPath = ini.ReadString(QStringLiteral("db"), QStringLiteral("main"), QStringLiteral("*"));
    // Read raw and decoded only after ScramblePassword, because a text conversion must not touch
    // the bytes while they are still scrambled.
    DBPassword = FromWin1252(ScramblePassword(ini.ReadRaw(QStringLiteral("db"), QStringLiteral("pass"))));
    DBDescription = ini.ReadString(QStringLiteral("DB"), QStringLiteral("Beschreibung"), QString());
    TravelTypeId = ini.ReadInteger(QStringLiteral("Optionen"), QStringLiteral("Anfahrtid"), 0);
    StandardType = ini.ReadInteger(QStringLiteral("Optionen"), QStringLiteral("Standardtyp"), 2);
    DefaultDesign = ini.ReadString(QStringLiteral("Optionen"), QStringLiteral("Design"), QStringLiteral("VQT"));
    ReportLogo = ini.ReadString(QStringLiteral("Optionen"), QStringLiteral("berichtlogo"), QStringLiteral("berichtlogo.bmp"));
}

void TData::DataModuleCreate()
{
    SplashProgress(1);
    ReadOptions(ProgramIni());
    // Set before Connect, which throws for the same value: a caller that catches the error still
    // finds the flag.
    TerminateRequested = DBPath == QLatin1String("*");
    Connect();
}

void TData::Disconnect()
{
    // Datasets hold handles on the connection: release them before it is removed.
    for (Dataset *ds : std::as_const(m_all))
        ds->setConnection(QSqlDatabase());
    {
        // The inner block ends the life of this handle before removeDatabase below. Qt warns that
        // the connection is still in use while a copy of it exists, and queries on it stop
        // working.
        QSqlDatabase db = LBconnection();
        if (db.isValid())
            db.close();
    }
    if (QSqlDatabase::contains(QLatin1String(ConnectionName)))
        QSqlDatabase::removeDatabase(QLatin1String(ConnectionName));
}

void TData::Connect()
{
    // Allows a second Connect, for instance after DBPath has changed; on the first call there is
    // no connection to remove.
    Disconnect();
    if (DBPath == QLatin1String("*"))
        throw DbError(QStringLiteral("Es ist keine Datenbank eingetragen (%1, Abschnitt [db], Eintrag main).").arg(ProgramIni()));
    // An older or damaged database is refused here, with what is wrong, before any dataset reads it.
    QString err;
    // Opens the connection under ConnectionName as well as checking it, so LBconnection finds it
    // open below.
    if (!SchemaCheck::open(QLatin1String(ConnectionName), DBPath, Schema::Kind::Work, &err))
        throw DbError(err);
    const QSqlDatabase db = LBconnection();
    // Includes the datasets that are not opened here, such as MATimeA or Urlaub, so that they can
    // be opened later without further setup.
    for (Dataset *ds : std::as_const(m_all))
        ds->setConnection(db);
    SplashProgress(2, 16);
    // Open for every caller, read when first used: no window shows any of them when the main window
    // appears (the customer window reads the customer and its visible details when it binds them; a
    // detail nobody shows is not read again for every customer moved to).
    auto open = [](Dataset *ds) {
        ds->setReadOnFirstUse(true);
        ds->Open();
    };
    // Eleven datasets take steps 3 to 13, and the calls below go on with 14, 15 and 16. A dataset
    // added to the list shifts these numbers and the maximum of 16 announced above.
    int pos = 3;
    // Masters stand before their details: Adr comes first, and AdrPersonen before
    // AdrKommunikation.
    for (Dataset *ds : {Adr, Verlauf, AdrPersonen, Typ_Kommunikation, AdrKommunikation, AdrProjektSQL, AdrStunden,
                        adrstdaufschlag, Adrstdrabatt, Tage, AdrProjektstunden}) {
        open(ds);
        SplashProgress(pos++);
    }
    open(TDma);
    open(TDmaaktiv);
    open(TDStatus);
    SplashProgress(14);
    open(ToDo);
    SplashProgress(15);
    open(TDverlauf);
    SplashProgress(16);
}

QString TData::ToDoNumberPrefix(const QDate &today)
{
    // The first arg fills %1 with the year; the call with two arguments then fills %2 and %3
    // together with month and day.
    return QStringLiteral("TD%1%2%3-").arg(today.year()).arg(TwoDigits(today.month()), TwoDigits(today.day()));
}

void TData::ADOTable1AfterInsert(Dataset &ds)
{
    ds[QStringLiteral("ANGELEGT")].SetAsDateTime(WallClock(Today()));
    ds[QStringLiteral("TYP")].SetAsInteger(1);
    // The customer's details and bound controls follow once the number is committed: re-read while
    // the write lock is held, they would make every other program creating a customer wait longer.
    const ControlsHeld held(ds);
    // The unique key on KDNR backs up the write transaction.
    PostNumberedRow(
        ds, QStringLiteral("Adr"),
        [&] {
            // Chosen while PostNumberedRow holds the write lock, so no other program can take the
            // same number between this query and the post.
            Adresssql->Close();
            Adresssql->SQL().clear();
            // Sorted downwards and cut to one row, this yields the highest number in the table.
            Adresssql->SQL() << QStringLiteral("Select ID,kdnr from Adr") << QStringLiteral("order by kdnr desc")
                             << QStringLiteral("limit 1");
            Adresssql->Open();
            // Read whole: a number beyond 32 bits must not turn into 0 or a negative one.
            qint64 n = Adresssql->IsEmpty() ? 0 : Adresssql->value(QStringLiteral("kdnr")).toLongLong();
            Adresssql->Close();
            // The larger of the two counts: with 10250 in Adr and 10300 from
            // HighestUsedCustomerNumber, the new customer gets 10301.
            n = std::max(n, HighestUsedCustomerNumber(ds.connection()));
            // Numbers begin at 10001: in an empty table n is 0, is raised to 10000 here and stored
            // as n + 1.
            if (n < 10000)
                n = 10000;
            Field kdnr = ds[QStringLiteral("KDNR")];
            // Compared with >= because n + 1 is what gets stored; when n equals the maximum, the
            // next number no longer fits the field. Throwing here leaves the lambda before KDNR is
            // set.
            if (n >= kdnr.def().maximum)
                throw DbError(QStringLiteral("Die Kundennummern sind ausgeschöpft: auf %1 folgt keine Nummer mehr, "
                                             "die die Datenbank speichern kann. Es wurde kein Kunde angelegt.")
                                  .arg(n));
            kdnr.SetValue(n + 1);
            ds[QStringLiteral("Stdzyklus")].SetAsInteger(15);
        },
        QStringLiteral("Die Kundennummer kann nicht vergeben werden: %1"),
        QStringLiteral("Die Kundennummer konnte nicht gespeichert werden: %1"));
    // The row was posted early to secure its number; it goes back into edit state so that the
    // remaining fields can be filled in.
    ds.Edit();
}

void TData::ADOTable1BeforePost(Dataset &ds)
{
    // Overwrites the previous value on each post, so the field tells the day of the last change
    // only.
    ds[QStringLiteral("GEAENDERT")].SetAsDateTime(WallClock(Today()));
}

void TData::AdrBeforeEdit(Dataset &ds)
{
    // Fetches the row again first, so that editing starts from what the database holds now and not
    // from values another program has changed since.
    ds.RefreshRecord();
}

void TData::AdrCalcFields(Dataset &ds)
{
    // 30 km at 0.40 plus a flat 5 give 17. The distance is taken as a whole number, the two prices
    // with their decimals.
    ds[QStringLiteral("kmgesamtpreis")].SetAsFloat(ds[QStringLiteral("km")].AsInteger() * ds[QStringLiteral("kmpreis")].AsFloat() +
                                                   ds[QStringLiteral("kmpauschale")].AsFloat());
}

void TData::AdrPersonenAfterInsert(Dataset &ds)
{
    // Posted at once because rows in AdrKommunikation refer to the person's id and need a stored
    // row to point to; Edit then lets the input go on.
    ds.Post();
    ds.Edit();
}

void TData::adrstdaufschlagAfterInsert(Dataset &ds)
{
    // Ties the new row to the current customer; without the number the master link on adrkdnr
    // would not find it again.
    ds[QStringLiteral("adrkdnr")].SetValue(Adr->value(QStringLiteral("KDNR")));
}

void TData::AdrstdrabattAfterInsert(Dataset &ds)
{
    ds[QStringLiteral("adrkdnr")].SetValue(Adr->value(QStringLiteral("KDNR")));
}

void TData::AdrProjektstundenAfterInsert(Dataset &ds)
{
    // Taken from Adr at the moment of insertion, so the right customer has to be current by then.
    ds[QStringLiteral("Adrkdnr")].SetValue(Adr->value(QStringLiteral("KDNR")));
}

void TData::TDverlaufAfterInsert(Dataset &ds)
{
    // Stores the current time, whereas ANGELEGT and GEAENDERT are filled from Today().
    ds[QStringLiteral("datum")].SetAsDateTime(NowWallClock());
}

} // namespace lb
