#include "projects/ProjectFiles.h"

#include "core/data/Codec.h"
#include "core/data/Dataset.h"
#include "core/data/Db.h"
#include "core/data/DisplayFormat.h"
#include "core/data/EntryParser.h"
#include "core/data/Ptools.h"
#include "core/data/QueryTemplate.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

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
const QByteArray LineEnd = QByteArrayLiteral("\r\n");
// Older exports wrote a project's empty date as the zero date.
const QString ZeroDate = QStringLiteral("30.12.1899");

QString nativeName(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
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
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    return FromWin1252(bytes).split(lineBreak);
}

// One line cut into the values of `columns`; DbError names file, line and field.
QVariantList readLine(QString line, const QList<Column> &columns, const QString &path, int lineNo)
{
    const auto where = [&](int field) {
        return QStringLiteral("%1, Zeile %2, Feld %3").arg(nativeName(path)).arg(lineNo).arg(field);
    };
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
        if (!FromText(field, columns[i], &v, &why))
            throw DbError(QStringLiteral("%1 (%2): %3").arg(where(i + 1), QLatin1String(columns[i].name), why));
        values << v;
    }
    return values;
}

// The line of `values` in Windows-1252; counts the values that lose characters on the way.
QByteArray writeLine(const QVariantList &values, const QList<Column> &columns, int *replaced)
{
    QByteArray out;
    for (int i = 0; i < columns.size(); ++i) {
        const QString text = ToText(values.value(i), columns[i].kind);
        if (!FitsWin1252(text))
            ++*replaced;
        out += ToWin1252(text);
        out += '\t';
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
        {"Nr", K::Integer},           {"adrKdnr", K::Integer},     {"Titel", K::Text, 50},
        {"Beschreibung", K::Memo},    {"Beginn", K::DateTime},     {"Ende", K::DateTime},
        {"Mitarbeiter", K::Integer},  {"erstellt", K::DateTime},   {"geaendert", K::DateTime},
        {"erstelltvon", K::Text, 5},  {"geaendertvon", K::Text, 5},
    };
    return columns;
}

const QList<Column> &WorkRecordColumns()
{
    static const QList<Column> columns{
        {"Nr", K::Integer},           {"adrkdnr", K::Integer},      {"Ansprechpartner", K::Text, 30},
        {"Mitarbeiter", K::Integer},  {"Datum", K::DateTime},       {"DatumEnde", K::DateTime},
        {"erstellt", K::DateTime},    {"geaendert", K::DateTime},   {"erstelltvon", K::Text, 5},
        {"geaendertvon", K::Text, 5}, {"Abrechnen", K::Boolean},    {"Inhalt", K::Memo},
        {"Notizen", K::Memo},         {"Typ", K::Integer},          {"DauerReal", K::Float},
        {"DauerAbrechnung", K::Float}, {"Recnr", K::Text, 10},      {"Ort", K::Text, 50},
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

QString ToText(const QVariant &value, Kind kind)
{
    const bool none = !value.isValid() || value.isNull();
    switch (kind) {
    case Kind::Integer:
        return none ? QStringLiteral("0") : QString::number(value.toLongLong());
    case Kind::Float:
        return none ? QString() : FloatToText(value.toDouble());
    case Kind::Boolean:
        return none ? QString() : value.toBool() ? QStringLiteral("Wahr") : QStringLiteral("Falsch");
    case Kind::DateTime: {
        const QDateTime dt = DbDate::fromDb(value);
        // The date, and the time when it is not midnight.
        return dt.isValid() ? FormatDateTime(dt, QStringLiteral("c")) : QString();
    }
    case Kind::Text:
        return none ? QString() : plainText(value.toString());
    case Kind::Memo:
        return none ? QString() : memoText(value.toString());
    }
    return {};
}

bool FromText(const QString &text, const Column &column, QVariant *value, QString *why)
{
    *value = QVariant();
    const QString t = text.trimmed();
    switch (column.kind) {
    case Kind::Text:
        if (column.width > 0 && text.size() > column.width) {
            *why = QStringLiteral("„%1“ ist länger als %2 Zeichen.").arg(text).arg(column.width);
            return false;
        }
        if (!text.isEmpty())
            *value = text;
        return true;
    case Kind::Memo:
        if (!text.isEmpty())
            *value = MarkerToLineBreaks(text);
        return true;
    default:
        break;
    }
    if (t.isEmpty())
        return true;
    switch (column.kind) {
    case Kind::Integer: {
        bool ok = false;
        const int n = t.toInt(&ok);
        if (!ok) {
            *why = QStringLiteral("„%1“ ist keine ganze Zahl.").arg(text);
            return false;
        }
        *value = n;
        return true;
    }
    case Kind::Float: {
        double d = 0;
        if (!ParseGermanNumber(t, &d)) {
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
        DateTimeEntry e;
        QString error;
        if (!ParseDateTimeEntry(t, &e, &error) || !e.date.isValid()) {
            *why = error.isEmpty() ? QStringLiteral("„%1“ ist kein Datum.").arg(text) : error;
            return false;
        }
        *value = WallClock(e.date, e.time.isValid() ? e.time : QTime(0, 0));
        return true;
    }
    default:
        return true;
    }
}

namespace {

// The lines of the project's work records; `result` counts them and the values that lose characters.
QByteArray workRecordLines(QSqlDatabase db, qint64 projectId, ExportResult &result)
{
    // A project not stored yet (id below 1) has no work records; projektid 0 are those without project.
    if (projectId < 1)
        return {};
    // The project's id is a number the program made; nothing typed reaches the statement.
    const QString sql = ReadTemplate(QLatin1String(RecordTemplate)).trimmed() +
                        QStringLiteral("\nwhere projektid=%1\norder by id").arg(projectId);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QString err;
    if (!Db::run(db, q, sql, QVariantList{}, &err))
        throw DbError(QStringLiteral("Die Leistungsbögen des Projekts konnten nicht gelesen werden: %1").arg(err));
    const QList<Column> &columns = WorkRecordColumns();
    QByteArray lines;
    QVariantList row;
    const RowValues values(q);
    while (q.next()) {
        row.clear();
        for (int i = 0; i < columns.size(); ++i)
            row << values.value(i);
        lines += writeLine(row, columns, &result.replacedValues);
        ++result.workRecords;
    }
    return lines;
}

} // namespace

ExportResult ExportProjectFiles(QSqlDatabase db, const QVariantList &projectValues, qint64 projectId,
                                const QString &projectFile)
{
    ExportResult result;
    const QByteArray projectLine = writeLine(projectValues, ProjectColumns(), &result.replacedValues);
    const QByteArray records = workRecordLines(db, projectId, result);

    // Written beside the targets; the pair is replaced only when both are complete.
    QSaveFile project(projectFile), work(WorkRecordFileName(projectFile));
    writeFile(project, projectLine);
    writeFile(work, records);
    if (!work.commit())
        throw DbError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2").arg(nativeName(work.fileName()), work.errorString()) +
                      OldPairKept);
    if (!project.commit())
        throw DbError(QStringLiteral("Die Datei %1 kann nicht geschrieben werden: %2\nDie Leistungsbogen-Datei %3 "
                                     "wurde schon neu geschrieben; bitte exportieren Sie erneut.")
                          .arg(nativeName(project.fileName()), project.errorString(), nativeName(work.fileName())));
    return result;
}

QVariantList ReadProjectFile(const QString &projectFile)
{
    const QStringList lines = readLines(projectFile);
    return readLine(lines.value(0), ProjectColumns(), projectFile, 1);
}

QList<QVariantList> ReadWorkRecordFile(const QString &workRecordFile)
{
    if (!QFileInfo(workRecordFile).isFile())
        throw DbError(QStringLiteral("Die Leistungsbogen-Datei %1 ist nicht vorhanden.").arg(nativeName(workRecordFile)));
    const QStringList lines = readLines(workRecordFile);
    QList<QVariantList> records;
    records.reserve(lines.size());
    for (int i = 0; i < lines.size(); ++i)
        if (!lines[i].isEmpty()) // the end of the last line, or a line left empty
            records << readLine(lines[i], WorkRecordColumns(), workRecordFile, i + 1);
    return records;
}

namespace {

void insertRecords(QSqlDatabase db, qint64 projectId, const QList<QVariantList> &records)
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

qint64 StoreProjectImport(Dataset &projekt, const QVariantList &projectValues, const QList<QVariantList> &records)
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
        insertRecords(db, id, records);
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
