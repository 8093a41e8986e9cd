// Windows hold no writes: every write and every multi-step operation is a command of the data layer. The
// window libraries' sources are searched for write statements, and their objects for calls of what runs a
// statement or opens a write transaction. Datasets write their own rows through Post and Delete; those
// calls are the dataset's, not the window's, and pass.
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

// A string literal of the source, adjacent literals joined as the compiler joins them.
struct Literal {
    int line = 0;
    QString text;
};

// The source split into its code (comments and literals blanked, lines kept) and its string literals.
struct Split {
    QString code;
    QList<Literal> literals;
};

bool identifierChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

Split split(const QString &src)
{
    Split out;
    int line = 1;
    bool joinNext = false; // only blanks since the last literal ended
    for (int i = 0; i < src.size();) {
        const QChar c = src.at(i);
        const QChar next = i + 1 < src.size() ? src.at(i + 1) : QChar();
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            while (i < src.size() && src.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int end = src.indexOf(QLatin1String("*/"), i + 2);
            const int stop = end < 0 ? int(src.size()) : end + 2;
            for (; i < stop; ++i)
                if (src.at(i) == QLatin1Char('\n')) {
                    ++line;
                    out.code += QLatin1Char('\n');
                }
            continue;
        }
        if (c == QLatin1Char('"') || (c == QLatin1Char('\'') && !(i > 0 && identifierChar(src.at(i - 1))))) {
            // A literal; a character literal is read alike and dropped (1'000 is a number, not a literal).
            const int startLine = line;
            QString text;
            for (++i; i < src.size() && src.at(i) != c; ++i) {
                if (src.at(i) == QLatin1Char('\\') && i + 1 < src.size())
                    text += src.at(i++);
                if (src.at(i) == QLatin1Char('\n'))
                    ++line;
                text += src.at(i);
            }
            ++i;
            out.code += QLatin1String("\"\"");
            if (c == QLatin1Char('\''))
                continue;
            if (joinNext && !out.literals.isEmpty())
                out.literals.last().text += text;
            else
                out.literals.append({startLine, text});
            joinNext = true;
            continue;
        }
        if (c == QLatin1Char('\n'))
            ++line;
        if (!c.isSpace())
            joinNext = false;
        out.code += c;
        ++i;
    }
    return out;
}

// Statements that change rows, tables or the database; what a window may show is read with SELECT alone.
const QRegularExpression &writeStatement()
{
    static const QRegularExpression re(
        QStringLiteral("\\b(INSERT\\s+(OR\\s+\\w+\\s+)?INTO|REPLACE\\s+INTO|UPDATE\\s+[\\w\".%]+\\s+SET|DELETE\\s+FROM|"
                       "TRUNCATE\\s+(TABLE\\s+)?[\\w\"]|MERGE\\s+INTO|"
                       "(CREATE|DROP)\\s+(TEMP\\w*\\s+|UNIQUE\\s+|OR\\s+REPLACE\\s+)?(TABLE|INDEX|VIEW|TRIGGER|FUNCTION)|"
                       "ALTER\\s+TABLE|VACUUM|PRAGMA\\s+\\w+\\s*=|"
                       "BEGIN\\s+(IMMEDIATE|EXCLUSIVE|TRANSACTION)|LOCK\\s+TABLE)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The data layer's ways to run a statement of one's own or to hold a write transaction.
const QRegularExpression &statementCall()
{
    static const QRegularExpression re(QStringLiteral(
        "\\b(Db::(exec|insertRow|runScript|inWriteTransaction|drawNumber)\\s*\\(|WriteTransaction\\b|QSqlQuery\\s*::\\s*exec)"));
    return re;
}

// "line: what" for every write statement and statement call in `src`.
QStringList findings(const QString &src)
{
    QStringList found;
    const Split s = split(src);
    for (const Literal &l : s.literals)
        if (const auto m = writeStatement().match(l.text); m.hasMatch())
            found << QStringLiteral("%1: \"%2\"").arg(l.line).arg(l.text.simplified());
    const QStringList lines = s.code.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i)
        if (statementCall().match(lines.at(i)).hasMatch())
            found << QStringLiteral("%1: %2").arg(i + 1).arg(lines.at(i).simplified());
    return found;
}

// Symbols whose call in a window object means it runs its own statements or holds a write transaction.
const QStringList &forbiddenSymbols()
{
    static const QStringList symbols{
        QStringLiteral("lb::Db::exec("),
        QStringLiteral("lb::Db::insertRow("),
        QStringLiteral("lb::Db::runScript("),
        QStringLiteral("lb::Db::inWriteTransaction("),
        QStringLiteral("lb::Db::drawNumber("),
        QStringLiteral("lb::WriteTransaction::WriteTransaction("),
        QStringLiteral("QSqlQuery::exec("),
        QStringLiteral("QSqlQuery::execBatch("),
    };
    return symbols;
}

// Places that may hold a write although they sit in a window library: none.
const QStringList allowed{};

// The window libraries' sources and archives as the build lists them: "source <path>", "library <path>".
QStringList listed(const char *kind)
{
    QFile f(QStringLiteral(LB_WINDOW_CODE));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    const QString prefix = QLatin1String(kind) + QLatin1Char(' ');
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(prefix))
            out << line.mid(prefix.size()).trimmed();
    return out;
}

} // namespace

class TstWindowWrites : public QObject {
    Q_OBJECT
private slots:
    void scanner_data();
    void scanner();
    void sourcesHoldNoWrites();
    void objectsRunNoStatements();
};

void TstWindowWrites::scanner_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("found");
    QTest::newRow("update through Db::exec") << "Db::exec(db, QStringLiteral(\"UPDATE Projekt SET freigabe = ? WHERE id = ?\"));" << 2;
    QTest::newRow("delete split over literals") << "run(db, q, \"DELETE \"\n   \"from Std WHERE id = ?\", {id});" << 1;
    QTest::newRow("insert with placeholder table") << "QString s = \"insert into %1 (a) values (?)\";" << 1;
    QTest::newRow("update of a placeholder column") << "auto s = QStringLiteral(\"UPDATE Std SET %1 = ?\").arg(c);" << 1;
    QTest::newRow("write transaction") << "WriteTransaction tx(db, QStringLiteral(\"Projekt\"));" << 1;
    QTest::newRow("vacuum") << "q.exec(QStringLiteral(\"VACUUM\"));" << 1;
    QTest::newRow("select") << "Db::run(db, q, QStringLiteral(\"SELECT id FROM Projekt WHERE Titel = 'Update set'\"), {});" << 0;
    QTest::newRow("comments") << "// delete from the list, then update Std set\n/* INSERT INTO Std */ x = 1;" << 0;
    QTest::newRow("dialog exec, texts") << "dialog.exec(); prompter().plain(\"Kein Update\"); char c = '\"';" << 0;
}

// The search itself: it finds writes however the text is spelled and leaves comments, reads and texts alone.
void TstWindowWrites::scanner()
{
    QFETCH(QString, source);
    QFETCH(int, found);
    const QStringList f = findings(source);
    QVERIFY2(f.size() == found, qPrintable(f.join(QLatin1String(" | "))));
}

void TstWindowWrites::sourcesHoldNoWrites()
{
    const QStringList sources = listed("source");
    QVERIFY2(sources.size() > 50, qPrintable(QStringLiteral("%1 sources listed").arg(sources.size())));
    QStringList found;
    for (const QString &path : sources) {
        QFile f(path);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
        for (const QString &hit : findings(QString::fromUtf8(f.readAll()))) {
            const QString where = QFileInfo(path).fileName() + QLatin1Char(':') + hit;
            if (!allowed.contains(where.section(QLatin1Char(':'), 0, 0)))
                found << where;
        }
    }
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("Write statements in window code (move them into a command "
                                                        "of the data layer):\n")
                                         + found.join(QLatin1Char('\n'))));
}

void TstWindowWrites::objectsRunNoStatements()
{
    const QStringList libraries = listed("library");
    QVERIFY2(libraries.size() >= 5, qPrintable(libraries.join(QLatin1String(", "))));
    QStringList found;
    for (const QString &lib : libraries) {
        QProcess nm;
        nm.start(QStringLiteral("nm"), {QStringLiteral("-A"), QStringLiteral("-C"), QStringLiteral("-u"), lib});
        QVERIFY2(nm.waitForFinished(60000) && nm.exitStatus() == QProcess::NormalExit && nm.exitCode() == 0,
                 qPrintable(lib + QLatin1String(": ") + nm.errorString() + QString::fromLocal8Bit(nm.readAllStandardError())));
        const QStringList lines = QString::fromLocal8Bit(nm.readAllStandardOutput()).split(QLatin1Char('\n'));
        QVERIFY2(lines.size() > 10, qPrintable(lib));
        for (const QString &line : lines) {
            // "archive.a:Object.cpp.o:                 U symbol"
            const int u = line.indexOf(QLatin1String(" U "));
            if (u < 0)
                continue;
            const QString symbol = line.mid(u + 3);
            const QString object = line.left(u).section(QLatin1Char(':'), 1, 1).trimmed();
            for (const QString &f : forbiddenSymbols())
                if (symbol.startsWith(f) && !allowed.contains(object.section(QLatin1Char('.'), 0, 1)))
                    found << object + QLatin1String(" calls ") + symbol;
        }
    }
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("Window objects that run statements of their own (move them "
                                                        "into a command of the data layer):\n")
                                         + found.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TstWindowWrites)
#include "tst_windowwrites.moc"
