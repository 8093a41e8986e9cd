/*
 * Builds the employee SELECT from one fixed text with two slots, the name expression and the
 * optional filter on active employees.
 */
#include "core/data/Employees.h"

namespace lb {

QString EmployeeNamesSql(EmployeeScope scope, EmployeeNameForm form)
{
    // NULL joined with || gives NULL, so without COALESCE one missing part would empty the whole
    // name.
    const QLatin1String name = form == EmployeeNameForm::FirstLast
                                   ? QLatin1String("trim(COALESCE(Vorname, '') || ' ' || COALESCE(Name, ''))")
                                   : QLatin1String("trim(COALESCE(Name, '') || ', ' || COALESCE(Vorname, ''))");
    return QStringLiteral("SELECT id, %1 AS MName, Name, Vorname, Kuerzel, nrkreisvon, nrkreisbis FROM System_MA%2\n"
                          "ORDER BY Name COLLATE deutsch, Vorname COLLATE deutsch, id")
        .arg(name, scope == EmployeeScope::Active ? QLatin1String("\nWHERE aktiv = 1") : QLatin1String());
}

} // namespace lb
