#pragma once
// Texts longer than their column: refused alike on both engines. SQLite would store them whole and
// PostgreSQL refuse them with a driver message, so every write checks first and says which field is too
// long in the words the user sees.
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace lb {

// Characters of a text as a text(n) column counts them: code points, as PostgreSQL's char_length does.
int TextLength(const QString &text);

// Empty when `text` fits a field of `width` characters (0: no limit); else the refusal, naming the field
// by `label` as the user sees it.
QString TextWidthError(const QString &text, int width, const QString &label);

// Throws DbError (TextWidthError) when `value` is a text longer than `column` of `table` holds; `label`
// names the field (empty: the column). Other values and columns without a width pass.
void CheckTextWidth(QSqlDatabase db, const QString &table, const QString &column, const QVariant &value,
                    const QString &label = {});

} // namespace lb
