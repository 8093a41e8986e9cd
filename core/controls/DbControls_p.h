#pragma once
// Helpers the data-aware controls' sources share; not for use outside core/controls.
#include "core/controls/EntryEdit.h"
#include "core/data/Dataset.h"

#include <QDateTime>
#include <QString>
#include <QTime>

namespace lb::controls_detail {

inline QString timeText(const QTime &t)
{
    return TimeEntryText(t);
}

inline QString dateText(const QDateTime &dt)
{
    if (dt.time() == QTime(0, 0))
        return DateEntryText(dt.date());
    return DateEntryText(dt.date()) + QLatin1Char(' ') + timeText(dt.time());
}

inline bool isTextKind(FieldKind k)
{
    return k == FieldKind::String || k == FieldKind::Memo || k == FieldKind::Other;
}

} // namespace lb::controls_detail
