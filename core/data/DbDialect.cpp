// Everything program SQL writes differently per engine, and the German order both engines give.
#include "core/data/Db.h"
#include "core/data/DbInternal.h"

#include <QCollator>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QStringDecoder>
#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>
#include <sqlite3.h>

namespace lb {

using namespace dbi;

namespace {
// ---- German order and case folding -----------------------------------------------------------

// SQLite: the collation that Db::germanOrder names and the function Db::caseFolded calls, registered on
// every connection. No schema object may use them: other tools opening the file do not know them.
const char *const kGermanCollation = "deutsch";
const char *const kLowerFunction = "lb_lower";
const char *const kFoldFunction = "lb_fold";
// Db::germanFolded's accents: each letter of the first string files as the one below it in the second.
const char16_t kAccented[] = u"àáâãäåçèéêëìíîïñòóôõöøùúûüýÿ";
const char16_t kPlain[] = u"aaaaaaceeeeiiiinoooooouuuuyy";
// PostgreSQL: ICU's German collation, shipped with every server built with ICU.
const char *const kPgGermanCollation = "de-x-icu";

// The SQLite functions used here, from the library the driver uses.
struct SqliteApi {
    decltype(&sqlite3_create_collation_v2) createCollation = nullptr;
    decltype(&sqlite3_create_function_v2) createFunction = nullptr;
    decltype(&sqlite3_value_type) valueType = nullptr;
    decltype(&sqlite3_value_text16) valueText16 = nullptr;
    decltype(&sqlite3_value_bytes16) valueBytes16 = nullptr;
    decltype(&sqlite3_result_text16) resultText16 = nullptr;
    decltype(&sqlite3_result_null) resultNull = nullptr;
    bool ok() const
    {
        return createCollation && createFunction && valueType && valueText16 && valueBytes16 && resultText16 &&
               resultNull;
    }
};

const SqliteApi &sqliteApi(const QSqlDriver *driver)
{
    static const SqliteApi api = [driver] {
        SqliteApi a;
        const auto get = [driver](auto &f, const char *name) { lookUp(driver, f, name); };
        get(a.createCollation, "sqlite3_create_collation_v2");
        get(a.createFunction, "sqlite3_create_function_v2");
        get(a.valueType, "sqlite3_value_type");
        get(a.valueText16, "sqlite3_value_text16");
        get(a.valueBytes16, "sqlite3_value_bytes16");
        get(a.resultText16, "sqlite3_result_text16");
        get(a.resultNull, "sqlite3_result_null");
        return a;
    }();
    return api;
}

std::atomic<const SqliteApi *> g_sqliteApi{nullptr}; // set before the first function is registered

// SQLite stores text as UTF-8: the collation takes it so and widens it into buffers on the stack. Taken as
// UTF-16, SQLite converted both texts into new allocations for every comparison, most of a sort's time.
qsizetype widenUtf8(const void *text, int bytes, char16_t *out)
{
    // Letters up to U+07FF (ASCII, umlauts, ß) here; anything else from there on through Qt's decoder.
    const auto *in = static_cast<const uchar *>(text);
    qsizetype n = 0;
    int i = 0;
    while (i < bytes) {
        const uchar c = in[i];
        if (c < 0x80) {
            out[n++] = c;
            ++i;
        } else if (c >= 0xC2 && c < 0xE0 && i + 1 < bytes && (in[i + 1] & 0xC0) == 0x80) {
            out[n++] = char16_t(((c & 0x1F) << 6) | (in[i + 1] & 0x3F));
            i += 2;
        } else {
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            QChar *start = reinterpret_cast<QChar *>(out + n);
            return n + (utf8.appendToBuffer(start, QByteArrayView(in + i, bytes - i)) - start);
        }
    }
    return n;
}

int compareGerman(void *collator, int bytes1, const void *s1, int bytes2, const void *s2)
{
    // UTF-16 never needs more units than UTF-8 has bytes.
    QVarLengthArray<char16_t, 128> a(bytes1), b(bytes2);
    return static_cast<const QCollator *>(collator)->compare(QStringView(a.data(), widenUtf8(s1, bytes1, a.data())),
                                                             QStringView(b.data(), widenUtf8(s2, bytes2, b.data())));
}

void destroyCollator(void *collator)
{
    delete static_cast<QCollator *>(collator);
}

// A text function of one argument: NULL stays NULL.
template <QString (*F)(const QString &)> void textFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    const SqliteApi &api = *g_sqliteApi.load();
    if (api.valueType(argv[0]) == SQLITE_NULL) {
        api.resultNull(context);
        return;
    }
    const auto *text = static_cast<const QChar *>(api.valueText16(argv[0]));
    const int bytes = api.valueBytes16(argv[0]);
    const QString result = F(QStringView(text, bytes / 2).toString());
    api.resultText16(context, result.utf16(), int(result.size() * 2), SQLITE_TRANSIENT);
}

// lower() folds ASCII letters only; this folds every letter, as PostgreSQL's lower() does.
QString lowered(const QString &text)
{
    return text.toLower();
}

struct GermanState {
    const void *handle = nullptr; // SQLite: the connection the functions were registered on
    bool available = false;
};

QMutex g_germanMutex;

QHash<QString, GermanState> &germanStates()
{
    static QHash<QString, GermanState> s;
    return s;
}

void noteGerman(const QSqlDatabase &db, GermanState state)
{
    QMutexLocker lock(&g_germanMutex);
    germanStates().insert(db.connectionName(), state);
}

void *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<void *const *>(handle.constData());
}
} // namespace

namespace dbi {
// Registers the German collation and the case folding on a sqlite3 handle of the driver's library.
bool registerGermanFunctions(void *handle, const QSqlDriver *driver)
{
    const SqliteApi &api = sqliteApi(driver);
    if (!handle || !api.ok())
        return false;
    g_sqliteApi.store(&api);
    auto *sqlite = static_cast<sqlite3 *>(handle);
    // One collator per connection: a connection is used by one thread at a time, a QCollator is not
    // meant to be shared between threads.
    auto *collator = new QCollator(QLocale(QLocale::German, QLocale::Germany));
    collator->compare(u"a", u"b"); // sets it up now, not inside a statement
    const bool collation = api.createCollation(sqlite, kGermanCollation, SQLITE_UTF8, collator, compareGerman,
                                               destroyCollator) == SQLITE_OK;
    if (!collation)
        delete collator; // not taken over
    const auto function = [&](const char *name, void (*f)(sqlite3_context *, int, sqlite3_value **)) {
        return api.createFunction(sqlite, name, 1, SQLITE_UTF16 | SQLITE_DETERMINISTIC, nullptr, f, nullptr, nullptr,
                                  nullptr) == SQLITE_OK;
    };
    return collation && function(kLowerFunction, textFunction<lowered>) &&
           function(kFoldFunction, textFunction<Db::germanFolded>);
}

// Registers the German collation and the case folding on a SQLite connection.
void installGermanFunctions(const QSqlDatabase &db)
{
    GermanState state;
    state.handle = sqliteHandle(db);
    state.available = registerGermanFunctions(const_cast<void *>(state.handle), db.driver());
    noteGerman(db, state);
}

// Whether the server knows ICU's German collation; left open when it cannot be asked now.
void noteGermanCollation(QSqlDatabase db)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT 1 FROM pg_collation WHERE collname = ? AND pg_collation_is_visible(oid)"));
    q.addBindValue(QString::fromLatin1(kPgGermanCollation));
    if (!q.exec())
        return;
    GermanState state;
    state.available = q.next();
    noteGerman(db, state);
}
} // namespace dbi

namespace {
bool hasGermanOrder(const QSqlDatabase &db)
{
    const bool pg = Db::dialect(db) == Dialect::PostgreSQL;
    {
        QMutexLocker lock(&g_germanMutex);
        const auto it = germanStates().constFind(db.connectionName());
        if (it != germanStates().constEnd() && (pg || it->handle == sqliteHandle(db)))
            return it->available;
    }
    // A connection this file did not open.
    if (!db.isOpen())
        return false;
    if (pg)
        noteGermanCollation(db);
    else
        installGermanFunctions(db);
    QMutexLocker lock(&g_germanMutex);
    return germanStates().value(db.connectionName()).available;
}
} // namespace

Dialect Db::dialect(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL") ? Dialect::PostgreSQL : Dialect::SQLite;
}

QString Db::exactEquals(const QSqlDatabase &db, const QString &expr)
{
    return dialect(db) == Dialect::PostgreSQL ? QStringLiteral("(%1)::text = ?::text").arg(expr)
                                              : QStringLiteral("%1 = ? COLLATE BINARY").arg(expr);
}

QString Db::sameText(const QSqlDatabase &db, const QString &expr)
{
    return dialect(db) == Dialect::PostgreSQL ? QStringLiteral("(%1)::citext = ?::citext").arg(expr)
                                              : QStringLiteral("%1 = ? COLLATE NOCASE").arg(expr);
}

QString Db::dateText(const QSqlDatabase &db, const QString &expr)
{
    return dialect(db) == Dialect::PostgreSQL ? QStringLiteral("to_char(%1, 'YYYY-MM-DD HH24:MI:SS')").arg(expr) : expr;
}

QString Db::identifier(const QSqlDatabase &db, const QString &name)
{
    const QString spelled = dialect(db) == Dialect::PostgreSQL ? name.toLower() : name;
    return QLatin1Char('"') + QString(spelled).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString Db::ascending(const QSqlDatabase &db, const QString &expr)
{
    return dialect(db) == Dialect::PostgreSQL ? expr + QStringLiteral(" NULLS FIRST") : expr;
}

QString Db::germanOrder(const QSqlDatabase &db, const QString &expr)
{
    if (!hasGermanOrder(db))
        return expr;
    if (dialect(db) == Dialect::PostgreSQL)
        return QStringLiteral("(%1)::text COLLATE \"%2\"").arg(expr, QLatin1String(kPgGermanCollation));
    static const QRegularExpression name(QStringLiteral("^[\\w.]+$|^\"[^\"]*\"$"));
    return (name.match(expr).hasMatch() ? expr : QLatin1Char('(') + expr + QLatin1Char(')')) + QStringLiteral(" COLLATE ") +
           QLatin1String(kGermanCollation);
}

namespace {
// Where the operand ending at `end` (exclusive) begins: a name (qualified, perhaps quoted) or a
// parenthesised expression, perhaps a function call; -1 when there is none.
qsizetype operandStart(const QString &sql, qsizetype end)
{
    const auto isNameChar = [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('"');
    };
    qsizetype i = end;
    if (i > 0 && sql.at(i - 1) == QLatin1Char(')')) {
        int depth = 0;
        bool quoted = false;
        while (i > 0) {
            const QChar c = sql.at(--i);
            if (c == QLatin1Char('\''))
                quoted = !quoted;
            else if (!quoted && c == QLatin1Char(')'))
                ++depth;
            else if (!quoted && c == QLatin1Char('(') && --depth == 0)
                break;
        }
        if (depth != 0)
            return -1;
    }
    while (i > 0 && isNameChar(sql.at(i - 1)))
        --i;
    return i < end ? i : -1;
}
} // namespace

QString Db::resolveGermanOrder(const QSqlDatabase &db, const QString &sql)
{
    if (!sql.contains(QLatin1String(kGermanCollation), Qt::CaseInsensitive))
        return sql;
    // The mark is how SQLite spells it.
    if (dialect(db) == Dialect::SQLite && hasGermanOrder(db))
        return sql;
    static const QRegularExpression mark(QStringLiteral("\\s+COLLATE\\s+%1\\b").arg(QLatin1String(kGermanCollation)),
                                         QRegularExpression::CaseInsensitiveOption);
    // Quoted strings are left alone.
    QList<QPair<qsizetype, qsizetype>> strings;
    for (qsizetype i = 0, open = -1; i < sql.size(); ++i) {
        if (sql.at(i) != QLatin1Char('\''))
            continue;
        if (open < 0) {
            open = i;
        } else {
            strings.append({open, i});
            open = -1;
        }
    }
    const auto inString = [&strings](qsizetype pos) {
        return std::any_of(strings.cbegin(), strings.cend(), [pos](const auto &r) { return pos > r.first && pos < r.second; });
    };
    QString out;
    qsizetype done = 0;
    for (auto it = mark.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype begin = operandStart(sql, m.capturedStart());
        if (inString(m.capturedStart()) || begin < done)
            continue;
        out += QStringView(sql).mid(done, begin - done);
        out += germanOrder(db, sql.mid(begin, m.capturedStart() - begin));
        done = m.capturedEnd();
    }
    out += QStringView(sql).mid(done);
    return out;
}

QString Db::caseFolded(const QSqlDatabase &db, const QString &expr)
{
    if (dialect(db) == Dialect::PostgreSQL)
        return QStringLiteral("lower((%1)::text)").arg(expr);
    return QStringLiteral("%1(%2)").arg(hasGermanOrder(db) ? QLatin1String(kLowerFunction) : QLatin1String("lower"), expr);
}

QString Db::germanFolded(const QString &text)
{
    static const QStringView accented(kAccented), plain(kPlain);
    static_assert(sizeof kAccented == sizeof kPlain);
    QString out;
    out.reserve(text.size());
    for (const QChar c : text.toLower()) {
        const qsizetype i = accented.indexOf(c);
        if (i >= 0)
            out += plain.at(i);
        else if (c == QChar(0xDF)) // ß
            out += QLatin1String("ss");
        else
            out += c;
    }
    return out;
}

namespace {
// `typed` as a LIKE prefix pattern with '!' as escape character: '%', '_' and '!' match themselves.
QString likePrefixPattern(const QString &typed)
{
    QString p;
    p.reserve(typed.size() + 4);
    for (const QChar c : typed) {
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            p += QLatin1Char('!');
        p += c;
    }
    return p + QLatin1Char('%');
}
} // namespace

QString Db::germanPrefix(const QSqlDatabase &db, const QString &expr, const QString &typed,
                         const std::function<QString(const QVariant &)> &bind)
{
    const QString folded = germanFolded(typed);
    const QString like = QStringLiteral("%1 like %2 escape '!'");
    if (dialect(db) == Dialect::SQLite) {
        if (!hasGermanOrder(db)) // without the program's functions: letter case only
            return like.arg(caseFolded(db, expr), bind(likePrefixPattern(typed.toLower())));
        return like.arg(QStringLiteral("%1(%2)").arg(QLatin1String(kFoldFunction), expr), bind(likePrefixPattern(folded)));
    }
    // PostgreSQL: the letters up to the first that folding may have changed stand as they are in
    // lower(expr); that one has the few spellings it can come from.
    const QStringView accented(kAccented), plain(kPlain);
    qsizetype k = 0;
    while (k < folded.size() && !plain.contains(folded.at(k)) && folded.at(k) != QLatin1Char('s'))
        ++k;
    QStringList prefixes;
    if (k == folded.size()) {
        prefixes << folded;
    } else {
        const QChar c = folded.at(k);
        QString spellings(c);
        for (qsizetype i = 0; i < plain.size(); ++i)
            if (plain.at(i) == c)
                spellings += accented.at(i);
        if (c == QLatin1Char('s'))
            spellings += QChar(0xDF);
        for (const QChar v : spellings)
            prefixes << folded.left(k) + v;
    }
    const QString lowered = caseFolded(db, expr);
    QStringList plainTests;
    for (const QString &p : prefixes)
        plainTests << like.arg(lowered, bind(likePrefixPattern(p)));
    const QString foldExpr = QStringLiteral("replace(translate(%1, '%2', '%3'), '%4', 'ss')")
                                 .arg(lowered, accented.toString(), plain.toString(), QString(QChar(0xDF)));
    return QStringLiteral("((%1) and %2)").arg(plainTests.join(QStringLiteral(" or ")),
                                               like.arg(foldExpr, bind(likePrefixPattern(folded))));
}

namespace {
QString translateText(const QString &sql)
{
    // Walk the text outside quoted strings and identifiers.
    static const QRegularExpression jet(QStringLiteral("^#(\\d{1,2})/(\\d{1,2})/(\\d{4})#"));
    static const QRegularExpression word(QStringLiteral("^(true|false)\\b"), QRegularExpression::CaseInsensitiveOption);
    QString out;
    out.reserve(sql.size() + 16);
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < n) {
                if (sql.at(j) == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += QStringView(sql).mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('#')) {
            auto m = jet.match(QStringView(sql).mid(i));
            if (m.hasMatch()) {
                QDate d(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
                out += d.isValid() ? DbDate::sqlLiteral(d) : QStringLiteral("NULL");
                i += int(m.capturedLength(0));
                continue;
            }
        }
        if ((c == QLatin1Char('t') || c == QLatin1Char('T') || c == QLatin1Char('f') || c == QLatin1Char('F')) &&
            (i == 0 || !(sql.at(i - 1).isLetterOrNumber() || sql.at(i - 1) == QLatin1Char('_') ||
                         sql.at(i - 1) == QLatin1Char('.')))) {
            auto m = word.match(QStringView(sql).mid(i));
            if (m.hasMatch()) {
                out += m.captured(1).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ? QLatin1Char('1')
                                                                                                 : QLatin1Char('0');
                i += int(m.capturedLength(0));
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}
} // namespace

QString Db::translate(const QString &sql)
{
    // The program runs the same few hundred texts again and again: each is translated once a thread.
    thread_local QHash<QString, QString> done;
    if (const auto it = done.constFind(sql); it != done.constEnd())
        return *it;
    if (done.size() >= 512)
        done.clear();
    return *done.insert(sql, translateText(sql));
}

QVariant Db::bindable(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        // The PostgreSQL driver would send TRUE/FALSE, which a SMALLINT yes/no column refuses.
        return QVariant(v.toBool() ? 1 : 0);
    case QMetaType::QDateTime:
        return v.toDateTime().isValid() ? QVariant(DbDate::toDb(v.toDateTime())) : QVariant();
    case QMetaType::QDate:
        return v.toDate().isValid() ? QVariant(DbDate::toDb(v.toDate())) : QVariant();
    case QMetaType::QTime:
        return v.toTime().isValid() ? QVariant(DbDate::timeToDb(v.toTime())) : QVariant();
    default:
        return v;
    }
}

} // namespace lb
