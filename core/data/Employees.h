#pragma once
// The employee list that windows and reports choose employees from and look their names up in.
#include <QString>

namespace lb {

enum class EmployeeScope {
    Active, // employees marked active
    All,    // also those who left: old records still name them
};

enum class EmployeeNameForm {
    FirstLast, // "Vorname Name", as the windows' lists show it
    LastFirst, // "Name, Vorname", as the reports list employees
};

// SELECT on System_MA giving id, MName (the name in `form`), Name, Vorname, Kuerzel, nrkreisvon and nrkreisbis,
// ordered by Name, then Vorname in German order, then id. The German order is written in the marked form
// ("COLLATE deutsch") that a dataset resolves for its connection.
QString EmployeeNamesSql(EmployeeScope scope, EmployeeNameForm form = EmployeeNameForm::FirstLast);

} // namespace lb
