// SQLite: the library under the driver, waiting for another writer, opening a file, walking statements.
#include "core/data/Db.h"
#include "core/data/DbInternal.h"
#include "core/data/DbTestOptions.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlResult>
#include <QThread>

#include <dlfcn.h>
#include <sys/vfs.h>

namespace lb {

using namespace dbi;

namespace {
// ---- SQLite: waiting for another writer -----------------------------------------------------------

using BusyHandlerSetter = int (*)(void *, int (*)(void *, int), void *);

std::atomic<bool> g_unsyncedWrites{false}; // tests: throwaway files
} // namespace

namespace dbi {
// A function of the database library the Qt driver itself uses, looked up from the driver's module,
// which either contains that library or links it. Null when it is not to be found.
void *driverSymbol(const QSqlDriver *driver, const char *name)
{
    Dl_info info{};
    const void *vtable = *reinterpret_cast<void *const *>(driver);
    if (!dladdr(vtable, &info) || !info.dli_fname)
        return nullptr;
    void *module = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (!module)
        return nullptr;
    void *symbol = dlsym(module, name);
    dlclose(module); // the driver keeps it loaded
    return symbol;
}
} // namespace dbi

namespace {
// SQLite's own busy timeout sleeps up to 100 ms between tries, so a waiter that has backed off loses
// the lock again and again to writers that just arrived. Short random pauses keep every waiter in the race.
int waitForWriter(void *limitMs, int count)
{
    thread_local QElapsedTimer waiting;
    if (count == 0) {
        waiting.start();
        ++g_lockWaits;
    }
    const qint64 ms = waiting.elapsed();
    noteLockWait(ms);
    if (ms >= qint64(reinterpret_cast<intptr_t>(limitMs)))
        return 0;
    const int us = 100 + int(QRandomGenerator::global()->bounded(std::min(400 + count * 50, 3000)));
    QThread::usleep(us);
    g_lockWaitUs += us;
    return 1;
}

void installBusyHandler(const QSqlDatabase &db, int timeoutMs)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    void *sqlite = *static_cast<void *const *>(handle.constData());
    static const auto setter = reinterpret_cast<BusyHandlerSetter>(driverSymbol(db.driver(), "sqlite3_busy_handler"));
    // Without it Qt's busy timeout (set as a connect option) stays in force.
    if (sqlite && setter)
        setter(sqlite, waitForWriter, reinterpret_cast<void *>(intptr_t(timeoutMs)));
}
} // namespace

namespace dbi {
const SqliteStep &sqliteStep(const QSqlDriver *driver)
{
    static const SqliteStep f = [driver] {
        SqliteStep s;
        lookUp(driver, s.busy, "sqlite3_stmt_busy");
        lookUp(driver, s.step, "sqlite3_step");
        lookUp(driver, s.int64, "sqlite3_column_int64");
        lookUp(driver, s.dbHandle, "sqlite3_db_handle");
        lookUp(driver, s.errmsg, "sqlite3_errmsg");
        lookUp(driver, s.columnCount, "sqlite3_column_count");
        lookUp(driver, s.columnType, "sqlite3_column_type");
        lookUp(driver, s.int32, "sqlite3_column_int");
        lookUp(driver, s.real, "sqlite3_column_double");
        lookUp(driver, s.text, "sqlite3_column_text");
        lookUp(driver, s.blob, "sqlite3_column_blob");
        lookUp(driver, s.bytes, "sqlite3_column_bytes");
        lookUp(driver, s.columnName16, "sqlite3_column_name16");
        lookUp(driver, s.columnDecltype, "sqlite3_column_decltype");
        lookUp(driver, s.reset, "sqlite3_reset");
        lookUp(driver, s.clearBindings, "sqlite3_clear_bindings");
        lookUp(driver, s.bindNull, "sqlite3_bind_null");
        lookUp(driver, s.bindInt64, "sqlite3_bind_int64");
        lookUp(driver, s.bindDouble, "sqlite3_bind_double");
        lookUp(driver, s.bindText16, "sqlite3_bind_text16");
        lookUp(driver, s.bindBlob, "sqlite3_bind_blob");
        return s;
    }();
    return f;
}

void *resultHandle(const QSqlQuery &q, const char *typeName)
{
    const QVariant handle = q.result() ? q.result()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), typeName) != 0)
        return nullptr;
    return *static_cast<void *const *>(handle.constData());
}

thread_local QHash<const QSqlResult *, DirectRead> t_directReads;

// Binds as Qt's SQLite driver binds (the values already in their stored form, see Db::bindable).
int bindDirect(const SqliteStep &f, void *stmt, int index, const QVariant &v)
{
    const auto transientCopy = reinterpret_cast<void (*)(void *)>(-1); // SQLITE_TRANSIENT
    if (v.isNull())
        return f.bindNull(stmt, index);
    switch (v.typeId()) {
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return f.bindBlob(stmt, index, b.constData(), int(b.size()), transientCopy);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return f.bindInt64(stmt, index, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return f.bindDouble(stmt, index, v.toDouble());
    default: {
        const QString text = v.toString();
        if (text.isNull())
            return f.bindNull(stmt, index);
        return f.bindText16(stmt, index, text.utf16(), int(text.size() * sizeof(QChar)), transientCopy);
    }
    }
}
} // namespace dbi

bool Db::isOnNetworkFileSystem(const QString &path, QString *fsName)
{
    QFileInfo fi(path);
    QString probe = fi.exists() ? fi.absoluteFilePath() : fi.absolutePath();
    while (!probe.isEmpty() && !QFileInfo::exists(probe))
        probe = QFileInfo(probe).absolutePath();
    struct statfs st {};
    if (statfs(QFile::encodeName(probe).constData(), &st) != 0)
        return false;
    struct Known {
        unsigned long magic;
        const char *name;
    };
    static const Known known[] = {
        {0x6969UL, "NFS"},          {0x517BUL, "SMB"},       {0xFF534D42UL, "CIFS"}, {0xFE534D42UL, "SMB2"},
        {0x73757245UL, "Coda"},     {0x5346414FUL, "AFS"},   {0x01021997UL, "9P"},   {0x47504653UL, "GPFS"},
        {0x0BD00BD0UL, "Lustre"},   {0x00C36400UL, "CephFS"}, {0x6B414653UL, "AFS"},
    };
    const unsigned long magic = static_cast<unsigned long>(st.f_type) & 0xFFFFFFFFUL;
    for (const Known &k : known) {
        if (k.magic == magic) {
            if (fsName)
                *fsName = QString::fromLatin1(k.name);
            return true;
        }
    }
    return false;
}

void Db::setUnsyncedWrites(bool on)
{
    g_unsyncedWrites = on;
}

bool Db::openSqlite(const QString &name, const QString &file, QString *error, bool create, int busyTimeoutMs)
{
    auto fail = [&](const QString &msg) {
        if (error)
            *error = msg;
        closeAndRemove(name);
        return false;
    };
    if (file.trimmed().isEmpty())
        return fail(QStringLiteral("Es ist keine Datenbank angegeben."));
    QFileInfo fi(file);
    if (!create && !fi.exists())
        return fail(QStringLiteral("Die Datenbank \"%1\" wurde nicht gefunden.").arg(file));
    if (fi.exists() && !fi.isFile())
        return fail(QStringLiteral("\"%1\" ist keine Datenbankdatei.").arg(file));
    QString fs;
    if (isOnNetworkFileSystem(file, &fs))
        return fail(QStringLiteral("Die Datenbank \"%1\" liegt auf einem Netzlaufwerk (%2). Dort ist der gemeinsame "
                                   "Zugriff auf eine SQLite-Datei nicht sicher; bitte verwenden Sie für mehrere "
                                   "Arbeitsplätze eine PostgreSQL-Datenbank.")
                        .arg(file, fs));

    closeAndRemove(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(fi.absoluteFilePath());
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    QString err;
    if (!db.open()) {
        err = db.lastError().text();
    } else {
        installBusyHandler(db, busyTimeoutMs);
        installGermanFunctions(db);
        const QString synchronous =
            g_unsyncedWrites ? QStringLiteral("PRAGMA synchronous=OFF") : QStringLiteral("PRAGMA synchronous=NORMAL");
        // Unsynced from the first write on, the switch of a new file to WAL included.
        if ((g_unsyncedWrites && !exec(db, synchronous, {}, &err)) ||
            !exec(db, QStringLiteral("PRAGMA journal_mode=WAL"), {}, &err) ||
            !exec(db, QStringLiteral("PRAGMA foreign_keys=OFF"), {}, &err) || !exec(db, synchronous, {}, &err) ||
            !exec(db, QStringLiteral("SELECT count(*) FROM sqlite_master"), {}, &err)) {
            // A file that is not a database only shows itself on the first read.
            db.close();
        } else {
            updateState(db, [](ConnState &s) { s.txActive = false; });
            return true;
        }
    }
    db = QSqlDatabase(); // release the handle before the connection is removed
    return fail(QStringLiteral("Die Datenbank \"%1\" konnte nicht geöffnet werden: %2").arg(file, err));
}

void *Db::libraryFunction(const QSqlDatabase &db, const char *name)
{
    return db.driver() ? driverSymbol(db.driver(), name) : nullptr;
}

bool Db::registerSqliteFunctions(void *sqliteHandle, const QSqlDatabase &program)
{
    return registerGermanFunctions(sqliteHandle, program.driver());
}

} // namespace lb
