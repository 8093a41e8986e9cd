#include "projects/ProjectFiles.h"

#include "core/data/Codec.h"
#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/DisplayFormat.h"
#include "core/data/FileInput.h"
#include "core/data/Ptools.h"
#include "core/data/QueryTemplate.h"
#include "core/data/TextWidth.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace lb {

void CutTabField(QString &Line, QString &Field)
{
    const qsizetype tab = Line.indexOf(QLatin1Char('\t'));
    if (tab < 0) {
        Field = Line;
        Line.clear();
        return;
    }
    Field = Line.left(tab);
    Line.remove(0, tab + 1);
}

namespace ProjectFiles {

namespace {

using K = Kind;

const QString Tab = QStringLiteral("\t");
const QString LineEnd = QStringLiteral("\r\n");
// Older exports wrote a project's empty date as the zero date.
const QString ZeroDate = QStringLiteral("30.12.1899");

QString nativeName(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

const QByteArray Utf8Mark = QByteArrayLiteral("\xEF\xBB\xBF");

// Windows-1252 when every character has its byte and the bytes do not read as UTF-8; else UTF-8 with its mark.
QByteArray encodeFile(const QString &text, bool *utf8)
{
    if (FitsWin1252(text)) {
        QByteArray bytes = ToWin1252(text);
        if (DetectTextEncoding(bytes) == TextEncoding::Win1252) {
            *utf8 = false;
            return bytes;
        }
    }
    *utf8 = true;
    return Utf8Mark + text.toUtf8();
}

// The file's lines without their ends; a line break is CR LF, LF or CR.
QStringList readLines(const QString &path)
{
    QFile f(path);
    if (!f.exists())
        throw DbError(QStringLiteral("Die Datei %1 ist nicht vorhanden.").arg(nativeName(path)));
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("Die Datei %1 kann nicht geöffnet werden: %2").arg(nativeName(path), f.errorString()));
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw DbError(QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2").arg(nativeName(path), f.errorString()));
    return SplitLines(DecodeText(bytes));
}

QString fieldName(const QString &path, int lineNo, int field, const Column &column)
{
    return QStringLiteral("%1, Zeile %2, Feld %3 (%4)")
        .arg(nativeName(path))
        .arg(lineNo)
        .arg(field)
        .arg(QLatin1String(column.name));
}

// One line cut into the values of `columns`; DbError names file, line and field.
// The columns of `table` in `db` that `columns` go to, in their order (an unknown one limits nothing).
QList<Db::Column> targetColumns(QSqlDatabase db, const QString &table, const QList<Column> &columns)
{
    const Db::TableInfo info = Db::tableInfo(db, table);
    QList<Db::Column> out;
    for (const Column &c : columns) {
        const Db::Column *found = info.column(QLatin1String(c.name));
        out << (found ? *found : Db::Column{});
    }
    return out;
}

QVariantList readLine(QString line, const QList<Column> &columns, const QList<Db::Column> &targets, const QString &path,
                      int lineNo)
{
    // Every field but the last is closed by its TAB.
    const qsizetype fields = line.count(QLatin1Char('\t')) + 1;
    if (fields < columns.size())
        throw DbError(QStringLiteral("%1, Zeile %2: die Zeile hat nur %3 von %4 Feldern.")
                          .arg(nativeName(path))
                          .arg(lineNo)
                          .arg(fields)
                          .arg(columns.size()));
    QVariantList values;
    values.reserve(columns.size());
    QString field;
    for (int i = 0; i < columns.size(); ++i) {
        CutTabField(line, field);
        QVariant v;
        QString why;
        if (!FromText(field, columns[i], &v, &why, targets.value(i)))
            throw DbError(QStringLiteral("%1: %2").arg(fieldName(path, lineNo, i + 1, columns[i]), why));
        values << v;
    }
    return values;
}

// Why the import refuses a text or memo as written, or empty: longer than its column, or with a NUL.
QString textRefusal(const QString &text, const Db::Column &target)
{
    if (target.width > 0 && TextLength(text) > target.width)
        return QStringLiteral("„%1“ ist länger als %2 Zeichen.").arg(text).arg(target.width);
    return NulRefusal(text);
}

// The line of `values`; the texts the import would refuse are named in `unreadable` with the import's words.
QString writeLine(const QVariantList &values, const QList<Column> &columns, const QList<Db::Column> &targets,
                  const QString &path, int lineNo, QStringList *unreadable)
{
    QString out;
    for (int i = 0; i < columns.size(); ++i) {
        const QString text = ToText(values.value(i), columns[i].kind);
        if (columns[i].kind == Kind::Text || columns[i].kind == Kind::Memo)
            if (const QString why = textRefusal(text, targets.value(i)); !why.isEmpty())
                *unreadable << fieldName(path, lineNo, i + 1, columns[i]) + QStringLiteral(": ") + why;
        out += text;
        out += Tab;
    }
    return out + LineEnd;
}

// Only blanks stand where the format has its separators.
QString plainText(QString s)
{
    s.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar c : {QChar(u'\t'), QChar(u'\r'), QChar(u'\n')})
        s.replace(c, QLatin1Char(' '));
    return s;
}

// Every line break of whatever kind as the marker; a TAB as a blank.
QString memoText(QString s)
{
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return LineBreaksToMarker(s);
}

const QString OldPairKept = QStringLiteral("\nDie bisherigen Export-Dateien bleiben unverändert.");

void writeFile(QSaveFile &f, const QByteArray &bytes)
{
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw DbError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(nativeName(f.fileName()), f.errorString()) +
                      OldPairKept);
}

} // namespace

const QList<Column> &ProjectColumns()
{
    static const QList<Column> columns{
        {"Nr", K::Integer},          {"adrKdnr", K::Integer},   {"Titel", K::Text},
        {"Beschreibung", K::Memo},   {"Beginn", K::DateTime},   {"Ende", K::DateTime},
        {"Mitarbeiter", K::Integer}, {"erstellt", K::DateTime}, {"geaendert", K::DateTime},
        {"erstelltvon", K::Text},    {"geaendertvon", K::Text},
    };
    return columns;
}

const QList<Column> &WorkRecordColumns()
{
    static const QList<Column> columns{
        {"Nr", K::Integer},            {"adrkdnr", K::Integer},    {"Ansprechpartner", K::Text},
        {"Mitarbeiter", K::Integer},   {"Datum", K::DateTime},     {"DatumEnde", K::DateTime},
        {"erstellt", K::DateTime},     {"geaendert", K::DateTime}, {"erstelltvon", K::Text},
        {"geaendertvon", K::Text},     {"Abrechnen", K::Boolean},  {"Inhalt", K::Memo},
        {"Notizen", K::Memo},          {"Typ", K::Integer},        {"DauerReal", K::Float},
        {"DauerAbrechnung", K::Float}, {"Recnr", K::Text},         {"Ort", K::Text},
    };
    return columns;
}

QString WorkRecordFileName(const QString &projectFile)
{
    const QFileInfo fi(projectFile);
    return fi.dir().filePath(QStringLiteral("std-") + fi.fileName());
}

QString ProposedFileName(const QVariant &nr)
{
    return ToText(nr, Kind::Integer) + QStringLiteral(".txt");
}

namespace {

// The shortest digits that read back as the same double, never in exponent form, with the decimal comma.
QString numberText(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NAN");
    if (std::isinf(d))
        return d < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    char buf[400]; // the longest: 2^-1074 with 326 characters, the largest double with 309
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    QString s = QString::fromLatin1(buf, r.ec == std::errc() ? r.ptr - buf : 0);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

// The number of a file: the program's own form, the forms ParseGermanNumber knows ("1.234,5", "12.5"),
// an exponent as older exports wrote it ("1E-6", "-2,5E+20"), and INF as the program writes an infinite one.
bool readNumber(const QString &t, double *d)
{
    if (ParseGermanNumber(t, d))
        return true;
    static const QRegularExpression exponent(QStringLiteral("^[+-]?(\\d+(,\\d*)?|,\\d+)[eE][+-]?\\d{1,4}$"));
    if (exponent.match(t).hasMatch()) {
        bool ok = false;
        *d = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        return ok && std::isfinite(*d);
    }
    static const QRegularExpression infinite(QStringLiteral("^[+-]?INF$"), QRegularExpression::CaseInsensitiveOption);
    if (infinite.match(t).hasMatch()) {
        *d = t.startsWith(QLatin1Char('-')) ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }
    return false;
}

QString dateText(const QDateTime &dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString s = QStringLiteral("%1.%2.%3")
                    .arg(d.day(), 2, 10, QLatin1Char('0'))
                    .arg(d.month(), 2, 10, QLatin1Char('0'))
                    .arg(d.year(), 4, 10, QLatin1Char('0'));
    // The bare zero date means no date; its midnight carries its time.
    if (t != QTime(0, 0) || d == TimeBaseDate())
        s += QStringLiteral(" %1:%2:%3")
                 .arg(t.hour(), 2, 10, QLatin1Char('0'))
                 .arg(t.minute(), 2, 10, QLatin1Char('0'))
                 .arg(t.second(), 2, 10, QLatin1Char('0'));
    return s;
}

// 31.12.2015, 31.12.2015 14:30:00 or 14:30, days and months of one digit too; years 1 to 9999.
QDateTime readDate(const QString &t)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const QRegularExpressionMatch m = form.match(t);
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    const QTime time = m.hasCaptured(4) ? QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt())
                                        : QTime(0, 0);
    return date.year() > 0 ? WallClock(date, time) : QDateTime();
}

} // namespace

QString ToText(const QVariant &value, Kind kind)
{
    const bool none = !value.isValid() || value.isNull();
    switch (kind) {
    case Kind::Integer:
        return none ? QStringLiteral("0") : QString::number(value.toLongLong());
    case Kind::Float:
        return none ? QString() : numberText(value.toDouble());
    case Kind::Boolean:
        return none ? QString() : value.toBool() ? QStringLiteral("Wahr") : QStringLiteral("Falsch");
    case Kind::DateTime: {
        const QDateTime dt = DbDate::fromDb(value);
        return dt.isValid() ? dateText(dt) : QString();
    }
    case Kind::Text:
        return none ? QString() : plainText(value.toString());
    case Kind::Memo:
        return none ? QString() : memoText(value.toString());
    }
    return {};
}

bool FromText(const QString &text, const Column &column, QVariant *value, QString *why, const Db::Column &target)
{
    *value = QVariant();
    const QString t = text.trimmed();
    switch (column.kind) {
    case Kind::Text:
    case Kind::Memo:
        if (const QString refused = textRefusal(text, target); !refused.isEmpty()) {
            *why = refused;
            return false;
        }
        if (!text.isEmpty())
            *value = column.kind == Kind::Memo ? MarkerToLineBreaks(text) : text;
        return true;
    default:
        break;
    }
    if (t.isEmpty())
        return true;
    switch (column.kind) {
    case Kind::Integer: {
        bool ok = false;
        const qint64 n = t.toLongLong(&ok);
        if (!ok) {
            *why = QStringLiteral("„%1“ ist keine ganze Zahl.").arg(text);
            return false;
        }
        // PostgreSQL's integer columns hold 32 bits, SQLite's 64.
        if (n < target.minimum || n > target.maximum) {
            *why = QStringLiteral("%1 liegt außerhalb des Bereichs von %2 bis %3.").arg(t).arg(target.minimum).arg(target.maximum);
            return false;
        }
        *value = n;
        return true;
    }
    case Kind::Float: {
        double d = 0;
        if (!readNumber(t, &d)) {
            *why = QStringLiteral("„%1“ ist keine Zahl.").arg(text);
            return false;
        }
        *value = d;
        return true;
    }
    case Kind::Boolean:
        if (t.compare(QStringLiteral("Wahr"), Qt::CaseInsensitive) == 0)
            *value = true;
        else if (t.compare(QStringLiteral("Falsch"), Qt::CaseInsensitive) == 0)
            *value = false;
        else {
            *why = QStringLiteral("„%1“ ist weder Wahr noch Falsch.").arg(text);
            return false;
        }
        return true;
    case Kind::DateTime: {
        if (t == ZeroDate)
            return true;
        const QDateTime dt = readDate(t);
        if (!dt.isValid()) {
            *why = QStringLiteral("„%1“ ist kein Datum (TT.MM.JJJJ oder TT.MM.JJJJ hh:mm:ss).").arg(text);
            return false;
        }
        *value = dt;
        return true;
    }
    default:
        return true;
    }
}

namespace {

// Asks `progress` before item `done` + 1 of `total`; throws Cancelled when the user stopped.
void stepOrCancel(Progress *progress, int done, int total, const QString &what)
{
    if (progress && !progress->step(done, total, QStringLiteral("%1 %2 von %3").arg(what).arg(done + 1).arg(total)))
        throw Cancelled{};
}

// The lines of the project's work records; `result` counts them and names the texts too long for their column.
QString workRecordLines(QSqlDatabase db, qint64 projectId, const QString &path, ExportResult &result, Progress *progress)
{
    // A project not stored yet (id below 1) has no work records; projektid 0 are those without project.
    if (projectId < 1)
        return {};
    // Only for the progress: another user adding a record meanwhile just runs it a step further.
    const int total = progress ? Db::scalar(db, QStringLiteral("SELECT count(*) FROM Std WHERE projektid = ?"), {projectId}).toInt() : 0;
    // The project's id is a number the program made; nothing typed reaches the statement.
    const QString sql = ReadTemplate(QLatin1String(RecordTemplate)).trimmed() +
                        QStringLiteral("\nwhere projektid=%1\norder by id").arg(projectId);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QString err;
    if (!Db::run(db, q, sql, QVariantList{}, &err))
        throw DbError(QStringLiteral("Die Leistungsbögen des Projekts konnten nicht gelesen werden: %1").arg(err));
    const QList<Column> &columns = WorkRecordColumns();
    const QList<Db::Column> targets = targetColumns(db, QStringLiteral("Std"), columns);
    QString lines;
    QVariantList row;
    const RowValues values(q);
    while (q.next()) {
        stepOrCancel(progress, result.workRecords, qMax(total, result.workRecords + 1), QStringLiteral("Leistungsbogen"));
        row.clear();
        for (int i = 0; i < columns.size(); ++i)
            row << values.value(i);
        lines += writeLine(row, columns, targets, path, result.workRecords + 1, &result.unreadable);
        ++result.workRecords;
    }
    return lines;
}

} // namespace

ExportResult ExportProjectFiles(QSqlDatabase db, const QVariantList &projectValues, qint64 projectId,
                                const QString &projectFile, Progress *progress)
{
    ExportResult result;
    const QString workFile = WorkRecordFileName(projectFile);
    const QString projectLine = writeLine(projectValues, ProjectColumns(),
                                          targetColumns(db, QStringLiteral("Projekt"), ProjectColumns()), projectFile, 1,
                                          &result.unreadable);
    const QString records = workRecordLines(db, projectId, workFile, result, progress);
    bool utf8 = false;
    const QByteArray projectBytes = encodeFile(projectLine, &utf8);
    if (utf8)
        result.utf8Files << nativeName(projectFile);
    const QByteArray recordBytes = encodeFile(records, &utf8);
    if (utf8)
        result.utf8Files << nativeName(workFile);

    // Written beside the targets; the pair is replaced only when both are complete.
    QSaveFile project(projectFile), work(workFile);
    writeFile(project, projectBytes);
    writeFile(work, recordBytes);
    if (!work.commit())
        throw DbError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(nativeName(work.fileName()), work.errorString()) +
                      OldPairKept);
    if (!project.commit())
        throw DbError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2\nDie Leistungsbogen-Datei %3 "
                                     "wurde schon neu geschrieben; bitte exportieren Sie erneut.")
                          .arg(nativeName(project.fileName()), project.errorString(), nativeName(work.fileName())));
    return result;
}

QVariantList ReadProjectFile(const QString &projectFile, QSqlDatabase target)
{
    const QStringList lines = readLines(projectFile);
    return readLine(lines.value(0), ProjectColumns(), targetColumns(target, QStringLiteral("Projekt"), ProjectColumns()),
                    projectFile, 1);
}

QList<QVariantList> ReadWorkRecordFile(const QString &workRecordFile, QSqlDatabase target, Progress *progress)
{
    if (!QFileInfo(workRecordFile).isFile())
        throw DbError(QStringLiteral("Die Leistungsbogen-Datei %1 ist nicht vorhanden.").arg(nativeName(workRecordFile)));
    const QStringList lines = readLines(workRecordFile);
    const QList<Db::Column> targets = targetColumns(target, QStringLiteral("Std"), WorkRecordColumns());
    QList<QVariantList> records;
    records.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        stepOrCancel(progress, i, int(lines.size()), QStringLiteral("Zeile"));
        if (!lines[i].isEmpty()) // the end of the last line, or a line left empty
            records << readLine(lines[i], WorkRecordColumns(), targets, workRecordFile, i + 1);
    }
    return records;
}

namespace {

void insertRecords(QSqlDatabase db, qint64 projectId, const QList<QVariantList> &records, Progress *progress)
{
    const QList<Column> &columns = WorkRecordColumns();
    QStringList names{QStringLiteral("ProjektID")};
    for (const Column &c : columns)
        names << QLatin1String(c.name);
    const QString marks = QLatin1Char('(') + QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")) +
                          QLatin1Char(')');
    // Several rows a statement saves round trips; the drivers bind many values slowly, so not too many.
    constexpr int Batch = 10;
    for (qsizetype start = 0; start < records.size(); start += Batch) {
        const qsizetype n = std::min<qsizetype>(Batch, records.size() - start);
        QVariantList params;
        params.reserve(n * names.size());
        for (qsizetype r = start; r < start + n; ++r) {
            stepOrCancel(progress, int(r), int(records.size()), QStringLiteral("Leistungsbogen"));
            params << projectId;
            const QVariantList &rec = records[r];
            for (int i = 0; i < columns.size(); ++i) {
                const QVariant v = rec.value(i);
                // A yes/no column holds no "no value": it is no.
                params << (columns[i].kind == Kind::Boolean && v.isNull() ? QVariant(0) : v);
            }
        }
        const QString sql = QStringLiteral("INSERT INTO Std (%1) VALUES %2")
                                .arg(names.join(QStringLiteral(", ")), QStringList(n, marks).join(QStringLiteral(", ")));
        QString err;
        if (!Db::exec(db, sql, params, &err))
            throw DbError(QStringLiteral("Die Leistungsbögen konnten nicht gespeichert werden: %1").arg(err));
    }
}

} // namespace

qint64 StoreProjectImport(Dataset &projekt, const QVariantList &projectValues, const QList<QVariantList> &records,
                          Progress *progress)
{
    QSqlDatabase db = projekt.connection();
    bool posted = false;
    qint64 id = 0;
    try {
        WriteTransaction tx(db, QStringLiteral("Projekt"));
        if (!tx.ok())
            throw DbError(QStringLiteral("Der Import kann nicht beginnen: %1").arg(tx.error()));
        projekt.Insert(); // the insert stamp, then the file's values over it
        const QList<Column> &columns = ProjectColumns();
        for (int i = 0; i < columns.size(); ++i)
            projekt.FieldByName(QLatin1String(columns[i].name)).SetValue(projectValues.value(i));
        projekt.Post(); // the save rule: refuses an empty title, stamps the change
        posted = true;
        id = projekt.currentKey().toLongLong();
        insertRecords(db, id, records, progress);
        if (!tx.commit())
            throw DbError(QStringLiteral("Der Import konnte nicht gespeichert werden: %1").arg(tx.error()));
    } catch (...) {
        if (projekt.state() == Dataset::State::Insert)
            projekt.Cancel();
        else if (posted)
            projekt.Refresh(); // the project the dataset took for stored was rolled back
        throw;
    }
    return id;
}

} // namespace ProjectFiles
} // namespace lb
