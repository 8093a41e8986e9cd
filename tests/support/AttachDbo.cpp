// A SQLite extension for the article-data tests: the SQLite ODBC driver loads it (LoadExt=) and it
// attaches the connection's own database file once more as schema "dbo", so the article data's query
// texts ("select * from dbo.tbl_Artikel_Extrakt") run unchanged on a SQLite file.
#include <sqlite3ext.h>

SQLITE_EXTENSION_INIT1

extern "C" __attribute__((visibility("default"))) int sqlite3_extension_init(sqlite3 *db, char **error,
                                                                            const sqlite3_api_routines *api)
{
    SQLITE_EXTENSION_INIT2(api);
    const char *file = sqlite3_db_filename(db, "main");
    if (!file || !*file) {
        *error = sqlite3_mprintf("attachdbo: the connection has no database file");
        return SQLITE_ERROR;
    }
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS dbo", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(stmt, 1, file, -1, SQLITE_TRANSIENT);
        rc = sqlite3_step(stmt) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
    }
    if (rc != SQLITE_OK)
        *error = sqlite3_mprintf("attachdbo: %s", sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    return rc;
}
