#pragma once
// Inside the Dataset*.cpp files only: what they share. Not for callers; they use Dataset.h.
#include "core/data/Dataset.h"
#include "core/data/Db.h"

#include <QMutex>
#include <QSet>
#include <QThread>

#include <mutex>

namespace lb {

namespace dsi {
constexpr int PageSize = 64;
constexpr int CacheLimit = 4096;
constexpr int LookupStoreLimit = 4096; // rows a look-up source keeps per key field
constexpr int LookupBatch = 200;       // keys asked for in one statement

void throwIfUnread(const RowReader &rows, const QString &context);
FieldKind kindOf(const Db::Column &c);
QStringList splitNames(const QString &s);
} // namespace dsi

// Look-up fields follow changes of their tables: a write through the program tells every dataset
// whose look-up sources read the table written, once the event loop turns again.

class LookupNotifier {
public:
    static void add(Dataset *ds)
    {
        static std::once_flag installed;
        std::call_once(installed, [] { Db::setChangeListener(&LookupNotifier::changed); });
        QMutexLocker lock(&mutex());
        datasets().insert(ds);
    }
    static void remove(Dataset *ds)
    {
        QMutexLocker lock(&mutex());
        datasets().remove(ds);
    }

private:
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static QSet<Dataset *> &datasets()
    {
        static QSet<Dataset *> s;
        return s;
    }
    static bool reads(Dataset *ds, const QSqlDatabase &db, const QString &table)
    {
        for (int i = ds->m_dataFieldCount; i < ds->m_defs.size(); ++i) {
            const FieldDef &d = ds->m_defs[i];
            Dataset *src = d.lookupSource.data();
            if (d.origin != FieldOrigin::Lookup || !src || !src->Active() ||
                src->m_db.databaseName() != db.databaseName() || src->m_db.driverName() != db.driverName())
                continue;
            const QStringList tables = src->sourceTables();
            if (table.isEmpty() || tables.isEmpty() || tables.contains(table))
                return true;
        }
        return false;
    }
    static void changed(const QSqlDatabase &db, const QString &table)
    {
        QMutexLocker lock(&mutex());
        for (Dataset *ds : std::as_const(datasets())) {
            if (ds->thread() != QThread::currentThread() || !ds->Active() || ds->m_lookupNotePending ||
                !reads(ds, db, table))
                continue;
            ds->m_lookupNotePending = true;
            QMetaObject::invokeMethod(
                ds,
                [ds] {
                    ds->m_lookupNotePending = false;
                    if (!ds->Active() || ds->ControlsDisabled())
                        return;
                    for (int i = ds->m_dataFieldCount; i < ds->m_defs.size(); ++i)
                        if (ds->m_defs[i].origin == FieldOrigin::Lookup)
                            emit ds->valueChanged(i);
                },
                Qt::QueuedConnection);
        }
    }
};

} // namespace lb
