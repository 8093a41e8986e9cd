#pragma once
// Function numbers of the rights check (TSLogon::HasRight). The numbers are shared with existing user
// databases; the user database keeps the names, the program only knows the numbers below.

namespace lb::Right {

constexpr int Customers = 1;               // customer window: menu item, tool button, click, start window
constexpr int OpenWorkRecord = 2;          // open a single work record from a list
constexpr int OpenProject = 3;             // open a project from a list; open the project manager
constexpr int NewCustomer = 10;            // create a customer
constexpr int EditCustomer = 11;           // edit customer data, filter and number-change items
constexpr int DeleteCustomerData = 12;     // delete a customer, contact person or communication entry
constexpr int NewProject = 13;             // create a project
constexpr int DeleteProject = 15;          // delete a project
constexpr int NewWorkRecord = 16;          // create a work record
constexpr int DeleteAnyWorkRecord = 17;    // delete any work record; delete a customer hour type
constexpr int PrintWorkRecord = 18;        // print or preview a work-record sheet, blank form
constexpr int PrintProjectReports = 19;    // print, preview or write as PDF the project reports
constexpr int Billing = 20;                // closing and billing administration
constexpr int Evaluation = 22;             // main menu "&Auswertung" and the "Stunden-Bericht" tool button
constexpr int UndoProjectClosing = 45;     // undo a project closing
constexpr int UnlockWorkRecord = 46;       // unlock and relock a closed work record
constexpr int Employees = 47;              // employees window
constexpr int HourTypes = 48;              // hour-types window
constexpr int EditForeignWorkRecords = 50; // edit others' work records, move to another project, clear times
constexpr int EditForeignProjects = 51;    // edit projects created by other users
constexpr int ChangeCustomerNumber = 53;   // change a customer number
constexpr int DatabaseAdmin = 65;          // database administration: change and compaction
constexpr int ExportProject = 66;          // export a project
constexpr int ImportProject = 67;          // import work records into a project, import a project
constexpr int EmployeeTime = 69;           // main window's employee-time tool button
constexpr int AllEmployeeTimes = 70;       // see every employee in the employee-time window
constexpr int RestrictedProjects = 71;     // restriction: only projects whose Sicherheit holds the initials
constexpr int Projects = 74;               // main window's projects item and tool button
constexpr int Holidays = 75;               // holiday window
constexpr int ProjectHardware = 77;        // hardware tab of the project window
constexpr int DeleteOwnWorkRecords = 78;   // delete work records created by oneself
constexpr int ToDo = 79;                   // to-do items: main window item and button, linking a record
constexpr int Surcharges = 88;             // surcharge statements, details and sums
constexpr int HoursArchive = 89;           // hours archive

// Short German descriptions for the installation tool's listing.
struct Info {
    int number;
    const char *text;
};
inline constexpr Info Known[] = {
    {Customers, "Kundenfenster"},
    {OpenWorkRecord, "Leistungsbogen aus einer Liste öffnen"},
    {OpenProject, "Projekt öffnen, Projektmanager"},
    {NewCustomer, "Kunde anlegen"},
    {EditCustomer, "Kundendaten bearbeiten"},
    {DeleteCustomerData, "Kunde, Ansprechpartner, Kommunikation löschen"},
    {NewProject, "Projekt anlegen"},
    {DeleteProject, "Projekt löschen"},
    {NewWorkRecord, "Leistungsbogen anlegen"},
    {DeleteAnyWorkRecord, "jeden Leistungsbogen löschen, kundeneigene Stundentypen löschen"},
    {PrintWorkRecord, "Leistungsbogen drucken"},
    {PrintProjectReports, "Projektberichte drucken, PDF"},
    {Billing, "Abschluss- und Abrechnungsverwaltung"},
    {Evaluation, "Auswertung, Stunden-Bericht"},
    {UndoProjectClosing, "Projektabschluss zurücknehmen"},
    {UnlockWorkRecord, "abgeschlossenen Leistungsbogen entsperren"},
    {Employees, "Mitarbeiter"},
    {HourTypes, "Stundentypen"},
    {EditForeignWorkRecords, "fremde Leistungsbögen bearbeiten, verschieben, Zeiten löschen"},
    {EditForeignProjects, "fremde Projekte bearbeiten"},
    {ChangeCustomerNumber, "Kundennummer ändern"},
    {DatabaseAdmin, "Datenbankverwaltung"},
    {ExportProject, "Projekt exportieren"},
    {ImportProject, "Leistungsbögen und Projekte importieren"},
    {EmployeeTime, "Mitarbeiterzeiten"},
    {AllEmployeeTimes, "Zeiten aller Mitarbeiter sehen"},
    {RestrictedProjects, "Projektzugriff eingeschränkt"},
    {Projects, "Projekte"},
    {Holidays, "Feiertage"},
    {ProjectHardware, "Projekt-Hardware"},
    {DeleteOwnWorkRecords, "eigene Leistungsbögen löschen"},
    {ToDo, "ToDo"},
    {Surcharges, "Zuschlagsabrechnung"},
    {HoursArchive, "Stundenarchiv"},
};

// Description of a function number; nullptr when the program does not use it.
constexpr const char *describe(int number)
{
    for (const Info &i : Known)
        if (i.number == number)
            return i.text;
    return nullptr;
}

constexpr bool isKnown(int number)
{
    return describe(number) != nullptr;
}

} // namespace lb::Right
