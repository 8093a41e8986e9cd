-- Work-record database, SQLite.
--
-- Conventions (the PostgreSQL script follows the same ones):
-- * Text columns compare and sort without regard to letter case (COLLATE NOCASE, as the old
--   database did). NOCASE folds ASCII letters only: 'MÜLLER' and 'müller' stay different.
-- * VARCHAR(n) keeps the width in the declared type so the data layer can read it back; SQLite does
--   not enforce it: the data layer refuses longer values, alike on both engines.
-- * Yes/no columns are declared BOOLEAN (so the data layer knows them), hold 0 or 1 (never -1),
--   are never NULL and default to 0.
-- * Date-times are declared DATETIME (so the data layer knows them) and hold text
--   "YYYY-MM-DD HH:MM:SS"; dates at 00:00:00, times of day on 1899-12-30. The declared type gives
--   NUMERIC affinity, which leaves such text as it is.
-- * Money (projekt_hardware.VK) is NUMERIC(19,4), the same declared type as on PostgreSQL, so readers
--   know it is a 4-decimal amount. SQLite stores whole amounts as integers and the rest as 8-byte
--   floats; any amount of up to 15 significant digits (cents below 10^13) reads back exactly once
--   rounded to 4 decimals, so the program rounds money on reading and after summing. Storing text
--   instead would break comparisons and sums in SQL.
-- * Counters never reuse a number (AUTOINCREMENT), like the old counters.
-- * Statements end with ';' at the end of a line; no line inside a statement ends with ';'.

CREATE TABLE Adr (
    KDNR INTEGER NOT NULL UNIQUE,
    ID REAL,
    NAME1 VARCHAR(60) COLLATE NOCASE,
    VORNAME VARCHAR(25) COLLATE NOCASE,
    TYP REAL,
    ANGELEGT DATETIME,
    GEAENDERT DATETIME,
    GRUPPE VARCHAR(8) COLLATE NOCASE,
    STRASSE VARCHAR(45) COLLATE NOCASE,
    NAMEN TEXT COLLATE NOCASE,
    PLZ VARCHAR(8) COLLATE NOCASE,
    ORT VARCHAR(40) COLLATE NOCASE,
    TELEFON1 VARCHAR(20) COLLATE NOCASE,
    TELEFAX VARCHAR(20) COLLATE NOCASE,
    KONTAKT DATETIME,
    BEMERKUNG TEXT COLLATE NOCASE,
    WWW VARCHAR(60) COLLATE NOCASE,
    EMAIL VARCHAR(60) COLLATE NOCASE,
    LKDNR VARCHAR(10) COLLATE NOCASE,
    kunde BOOLEAN NOT NULL DEFAULT 0 CHECK (kunde IN (0, 1)),
    Lieferant BOOLEAN NOT NULL DEFAULT 0 CHECK (Lieferant IN (0, 1)),
    Serienbrief BOOLEAN NOT NULL DEFAULT 0 CHECK (Serienbrief IN (0, 1)),
    Anrede VARCHAR(50) COLLATE NOCASE,
    MA VARCHAR(5) COLLATE NOCASE,
    MinDauer REAL,
    Stdzyklus INTEGER,
    Stdnetto REAL,
    design VARCHAR(10) COLLATE NOCASE,
    km INTEGER,
    kmpreis REAL,
    kmpauschale REAL,
    deaktiviert BOOLEAN NOT NULL DEFAULT 0 CHECK (deaktiviert IN (0, 1))
);
-- KDNR is deliberately not the rowid: the customer-number change renumbers it.
CREATE INDEX ix_adr_name1 ON Adr (NAME1);

CREATE TABLE U_Adr_Personen (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    ADR_KDNr INTEGER,
    NAME VARCHAR(40) COLLATE NOCASE,
    VORNAME VARCHAR(20) COLLATE NOCASE,
    FUNKTION VARCHAR(14) COLLATE NOCASE,
    DURCHWAHL VARCHAR(25) COLLATE NOCASE,
    EMAIL VARCHAR(40) COLLATE NOCASE
);
CREATE INDEX ix_u_adr_personen_kdnr ON U_Adr_Personen (ADR_KDNr);

CREATE TABLE U_ADR_Personen_Kommunikation (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    PersonID INTEGER,
    Typ INTEGER,
    Text VARCHAR(50) COLLATE NOCASE
);
CREATE INDEX ix_u_adr_personen_komm_person ON U_ADR_Personen_Kommunikation (PersonID);

CREATE TABLE U_Typ_Kommunikation (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    Kommunikationstyp VARCHAR(10) COLLATE NOCASE
);

CREATE TABLE u_Adr_Verlauf (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    Adr_Kdnr INTEGER,
    Datum DATETIME,
    Typ VARCHAR(15) COLLATE NOCASE,
    Text VARCHAR(150) COLLATE NOCASE,
    Notiz VARCHAR(20) COLLATE NOCASE
);
CREATE INDEX ix_u_adr_verlauf_kdnr ON u_Adr_Verlauf (Adr_Kdnr);

CREATE TABLE U_Adr_stdaufschlag (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    adrkdnr INTEGER,
    Tag INTEGER,
    von DATETIME,
    bis DATETIME,
    Faktor REAL
);
CREATE INDEX ix_u_adr_stdaufschlag_kdnr ON U_Adr_stdaufschlag (adrkdnr);

CREATE TABLE U_adr_Stdrabatt (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    adrkdnr INTEGER,
    von INTEGER,
    bis INTEGER,
    Faktor REAL
);
CREATE INDEX ix_u_adr_stdrabatt_kdnr ON U_adr_Stdrabatt (adrkdnr);

CREATE TABLE U_Adr_Projektstunden (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Adrkdnr INTEGER,
    Anzahl INTEGER,
    Verfall DATETIME
);
CREATE INDEX ix_u_adr_projektstunden_kdnr ON U_Adr_Projektstunden (Adrkdnr);

CREATE TABLE Tage (
    Tagnr INTEGER PRIMARY KEY,
    Tag VARCHAR(20) COLLATE NOCASE
);

CREATE TABLE u_adr_gruppe (
    id INTEGER PRIMARY KEY,
    Bezeichnung VARCHAR(50) COLLATE NOCASE
);

-- AdrKdNr 0: the type applies to every customer.
CREATE TABLE U_Std_Typen (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    Bezeichnung VARCHAR(50) COLLATE NOCASE,
    exakt BOOLEAN NOT NULL DEFAULT 0 CHECK (exakt IN (0, 1)),
    Unterschrift BOOLEAN NOT NULL DEFAULT 0 CHECK (Unterschrift IN (0, 1)),
    AdrKdNr INTEGER DEFAULT 0,
    Abrechnen BOOLEAN NOT NULL DEFAULT 0 CHECK (Abrechnen IN (0, 1)),
    Anfahrt BOOLEAN NOT NULL DEFAULT 0 CHECK (Anfahrt IN (0, 1))
);
CREATE INDEX ix_u_std_typen_kdnr ON U_Std_Typen (AdrKdNr);

-- ProjektID and TDID 0: no project, no to-do item.
CREATE TABLE Std (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    Nr INTEGER,
    adrkdnr INTEGER,
    ProjektID INTEGER DEFAULT 0,
    Mitarbeiter INTEGER,
    Typ INTEGER,
    Datum DATETIME,
    DatumEnde DATETIME,
    DauerReal REAL,
    DauerAbrechnung REAL,
    Abrechnen BOOLEAN NOT NULL DEFAULT 0 CHECK (Abrechnen IN (0, 1)),
    Abgerechnet BOOLEAN NOT NULL DEFAULT 0 CHECK (Abgerechnet IN (0, 1)),
    Abgerechnetam DATETIME,
    Abgerechnetvon VARCHAR(5) COLLATE NOCASE,
    Recnr VARCHAR(10) COLLATE NOCASE,
    AB VARCHAR(10) COLLATE NOCASE,
    Inhalt TEXT COLLATE NOCASE,
    Notizen TEXT COLLATE NOCASE,
    Ansprechpartner VARCHAR(30) COLLATE NOCASE,
    Ort VARCHAR(50) COLLATE NOCASE,
    km INTEGER,
    Anfahrt BOOLEAN NOT NULL DEFAULT 0 CHECK (Anfahrt IN (0, 1)),
    TDID INTEGER DEFAULT 0,
    erstellt DATETIME,
    geaendert DATETIME,
    erstelltvon VARCHAR(5) COLLATE NOCASE,
    geaendertvon VARCHAR(5) COLLATE NOCASE,
    von DATETIME,
    adr_person INTEGER,
    abrechnungstyp INTEGER
);
-- Not unique: imported records may repeat a number; the number draw keeps new ones apart.
CREATE INDEX ix_std_mitarbeiter_nr ON Std (Mitarbeiter, Nr);
-- A project's records, and their hour sums read from the index alone (project manager, totals).
CREATE INDEX ix_std_projektid_dauer ON Std (ProjektID, DauerReal, DauerAbrechnung);
CREATE INDEX ix_std_adrkdnr_datum ON Std (adrkdnr, Datum);
-- A customer's records by billed state, newest first (the customer window's list, which opens on the
-- unbilled ones).
CREATE INDEX ix_std_adrkdnr_abgerechnet_datum ON Std (adrkdnr, Abgerechnet, Datum);
CREATE INDEX ix_std_datum ON Std (Datum);
-- An employee's records by date (the own-records list), newest first.
CREATE INDEX ix_std_mitarbeiter_datum ON Std (Mitarbeiter, Datum);
CREATE INDEX ix_std_abgerechnet_abrechnen ON Std (Abgerechnet, Abrechnen);
CREATE INDEX ix_std_tdid ON Std (TDID);
-- A narrow copy of the key in key order: opening the work-record table reads its keys from here
-- instead of walking the wide table (SQLite keeps rows in the table b-tree itself).
CREATE INDEX ix_std_id ON Std (id);
-- Number draws look up the highest number inside a range, whoever's records hold it.
CREATE INDEX ix_std_nr ON Std (Nr);

CREATE TABLE Projekt (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    Nr INTEGER,
    adrKdnr INTEGER,
    Titel VARCHAR(50) COLLATE NOCASE,
    Beschreibung TEXT COLLATE NOCASE,
    Beginn DATETIME,
    Ende DATETIME,
    Mitarbeiter INTEGER,
    abgerechnet BOOLEAN NOT NULL DEFAULT 0 CHECK (abgerechnet IN (0, 1)),
    abgerechnetam DATETIME,
    abgerechnetvon VARCHAR(5) COLLATE NOCASE,
    freigabe BOOLEAN NOT NULL DEFAULT 0 CHECK (freigabe IN (0, 1)),
    Archiviert BOOLEAN NOT NULL DEFAULT 0 CHECK (Archiviert IN (0, 1)),
    Stundenarchiv BOOLEAN NOT NULL DEFAULT 0 CHECK (Stundenarchiv IN (0, 1)),
    Projektliste_ausblenden BOOLEAN NOT NULL DEFAULT 0 CHECK (Projektliste_ausblenden IN (0, 1)),
    Recnr VARCHAR(20) COLLATE NOCASE,
    Sicherheit VARCHAR(255) COLLATE NOCASE,
    Stdnetto REAL,
    erstellt DATETIME,
    geaendert DATETIME,
    erstelltvon VARCHAR(5) COLLATE NOCASE,
    geaendertvon VARCHAR(5) COLLATE NOCASE
);
CREATE INDEX ix_projekt_adrkdnr ON Projekt (adrKdnr);
CREATE INDEX ix_projekt_mitarbeiter_nr ON Projekt (Mitarbeiter, Nr);
CREATE INDEX ix_projekt_nr ON Projekt (Nr);

CREATE TABLE projekt_hardware (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    projektid INTEGER,
    Hardware VARCHAR(50) COLLATE NOCASE,
    VK NUMERIC(19,4),
    datum DATETIME,
    Artnr INTEGER,
    Anzahl INTEGER
);
CREATE INDEX ix_projekt_hardware_projektid ON projekt_hardware (projektid);

-- One row per surcharge piece; id only identifies the row.
CREATE TABLE StdArchiv (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    OriginalID INTEGER,
    Projektid INTEGER,
    Mitarbeiter INTEGER,
    Datum DATETIME,
    DatumEnde DATETIME,
    Inhalt TEXT COLLATE NOCASE,
    Typ INTEGER,
    DauerAbrechnung REAL,
    Zuschlagfaktor REAL,
    Stundensatz REAL
);
CREATE INDEX ix_stdarchiv_projektid ON StdArchiv (Projektid);
CREATE INDEX ix_stdarchiv_datum ON StdArchiv (Datum);

CREATE TABLE tmp_stunden (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    orgstdid INTEGER,
    NeuStart DATETIME,
    NeuStop DATETIME,
    neuReal REAL,
    neuAbrechnung REAL,
    Rabatt REAL,
    Aufschlag REAL
);
CREATE INDEX ix_tmp_stunden_orgstdid ON tmp_stunden (orgstdid);

CREATE TABLE System_MA (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    Name VARCHAR(20) COLLATE NOCASE,
    Vorname VARCHAR(20) COLLATE NOCASE,
    Kuerzel VARCHAR(5) COLLATE NOCASE,
    NrKreisvon INTEGER,
    NrKreisbis INTEGER,
    Aktiv BOOLEAN NOT NULL DEFAULT 0 CHECK (Aktiv IN (0, 1)),
    PManager BOOLEAN NOT NULL DEFAULT 0 CHECK (PManager IN (0, 1)),
    Urlaubstage REAL,
    Jahresurlaub REAL,
    Vertreter INTEGER,
    Genehmiger INTEGER,
    Kennzeichnung INTEGER,
    email VARCHAR(50) COLLATE NOCASE
);
CREATE INDEX ix_system_ma_kuerzel ON System_MA (Kuerzel);

CREATE TABLE ToDo (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Nr VARCHAR(20) COLLATE NOCASE,
    ID_Kunde INTEGER,
    ID_Projekt INTEGER,
    Titel VARCHAR(50) COLLATE NOCASE,
    Beschreibung TEXT COLLATE NOCASE,
    ID_Status INTEGER,
    erstellt DATETIME,
    Erledigt DATETIME,
    Aktiv BOOLEAN NOT NULL DEFAULT 0 CHECK (Aktiv IN (0, 1)),
    Erstelltvon VARCHAR(5) COLLATE NOCASE,
    Verantwortlich INTEGER,
    Zugewiesen INTEGER,
    faellig DATETIME
);
-- Backs up the number draw: two programs never store the same to-do number.
CREATE UNIQUE INDEX ix_todo_nr ON ToDo (Nr);
CREATE INDEX ix_todo_id_kunde ON ToDo (ID_Kunde);
CREATE INDEX ix_todo_id_projekt ON ToDo (ID_Projekt);

CREATE TABLE U_TDstatus (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Statustext VARCHAR(20) COLLATE NOCASE,
    Prioritaet INTEGER,
    Aktiv BOOLEAN NOT NULL DEFAULT 0 CHECK (Aktiv IN (0, 1))
);

CREATE TABLE ToDo_Verlauf (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    id_TD INTEGER,
    datum DATETIME,
    verlauf VARCHAR(255) COLLATE NOCASE
);
CREATE INDEX ix_todo_verlauf_id_td ON ToDo_Verlauf (id_TD);

CREATE TABLE Feiertage (
    ID INTEGER PRIMARY KEY AUTOINCREMENT,
    Tag DATETIME,
    Beschreibung VARCHAR(255) COLLATE NOCASE
);
CREATE INDEX ix_feiertage_tag ON Feiertage (Tag);

CREATE TABLE Urlaub (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    MAid INTEGER,
    von DATETIME,
    bis DATETIME,
    tage REAL,
    bemerkung VARCHAR(200) COLLATE NOCASE,
    idStatus INTEGER,
    bearbeitet DATETIME,
    bearbeitetvon VARCHAR(5) COLLATE NOCASE,
    grund VARCHAR(200) COLLATE NOCASE,
    genehmigt BOOLEAN NOT NULL DEFAULT 0 CHECK (genehmigt IN (0, 1)),
    idvertretung INTEGER
);
CREATE INDEX ix_urlaub_maid ON Urlaub (MAid);

CREATE TABLE Urlaubstatus (
    id INTEGER PRIMARY KEY,
    status VARCHAR(20) COLLATE NOCASE
);

-- Seed rows: look-ups the program expects to find in a new database.

-- Tagnr follows the weekday numbering of the surcharge windows: 1 = Sunday.
INSERT INTO Tage (Tagnr, Tag) VALUES
    (1, 'Sonntag'), (2, 'Montag'), (3, 'Dienstag'), (4, 'Mittwoch'),
    (5, 'Donnerstag'), (6, 'Freitag'), (7, 'Samstag');

INSERT INTO U_Typ_Kommunikation (id, Kommunikationstyp) VALUES
    (1, 'Telefon'), (2, 'Fax'), (3, 'Mobil'), (4, 'E-Mail'), (5, 'Internet');

-- A new to-do item starts in state 1.
INSERT INTO U_TDstatus (ID, Statustext, Prioritaet, Aktiv) VALUES
    (1, 'Neu', 1, 1), (2, 'In Arbeit', 2, 1), (3, 'Wartet', 3, 1), (4, 'Erledigt', 4, 0);

-- A customer is inserted with TYP 1; the new-customer dialog makes it 2.
INSERT INTO u_adr_gruppe (id, Bezeichnung) VALUES
    (1, 'Adresse'), (2, 'Kunde'), (3, 'Lieferant'), (4, 'Interessent');

INSERT INTO Urlaubstatus (id, status) VALUES
    (1, 'Beantragt'), (2, 'Genehmigt'), (3, 'Abgelehnt');

-- Type 2 is the default standard type of new and imported work records.
INSERT INTO U_Std_Typen (id, Bezeichnung, exakt, Unterschrift, AdrKdNr, Abrechnen, Anfahrt) VALUES
    (1, 'Anfahrt', 0, 0, 0, 1, 1),
    (2, 'Arbeitszeit', 0, 1, 0, 1, 0),
    (3, 'Telefonsupport', 1, 0, 0, 1, 0);
