/*
 * Measures texts in code points against a column's width and refuses longer ones. CheckTextWidth
 * takes the width from Db::tableInfo, has TextWidthError build the message and throws it when it
 * is not empty.
 */
#include "core/data/TextWidth.h"

#include "core/data/Db.h"
#include "core/data/DbError.h"

namespace lb {

int TextLength(const QString &text)
{
    // A surrogate pair counts once, through its high half: "a" followed by one emoji is 3 UTF-16
    // units but 2 characters, so it fits a width of 2.
    int n = 0;
    for (const QChar c : text)
        if (!c.isLowSurrogate())
            ++n;
    return n;
}

QString TextWidthError(const QString &text, int width, const QString &label)
{
    // A text of at most `width` UTF-16 units has at most as many characters: counted only beyond.
    if (width <= 0 || text.size() <= width)
        return {};
    const int length = TextLength(text);
    if (length <= width)
        return {};
    return QStringLiteral("Das Feld „%1“ ist zu lang: höchstens %2 Zeichen, der Text hat %3.").arg(label).arg(width).arg(length);
}

void CheckTextWidth(QSqlDatabase db, const QString &table, const QString &column, const QVariant &value,
                    const QString &label)
{
    if (value.metaType().id() != QMetaType::QString)
        return;
    const Db::TableInfo info = Db::tableInfo(db, table);
    const Db::Column *c = info.column(column);
    if (!c)
        return;
    if (const QString error = TextWidthError(value.toString(), c->width, label.isEmpty() ? c->name : label);
        !error.isEmpty())
        throw DbError(error);
}

} // namespace lb
