#include "core/data/IniFile.h"

#include "core/data/Codec.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <set>

// The parser sees the file's bytes as they are (Windows-1252); no UTF-8 conversion, no ConvertUTF.
// Debian's header hides the template bodies behind SI_IMPLEMENTATION; our comparator needs its own
// instantiation, so it is used header-only.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace lb {

namespace {

// Case folding of Windows-1252 letters, so "[Größe]" and "[GRÖßE]" name one section, as on Windows.
constexpr std::array<unsigned char, 256> kFold = [] {
    std::array<unsigned char, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<unsigned char>(i);
    for (int c = 'A'; c <= 'Z'; ++c)
        t[c] = static_cast<unsigned char>(c + 0x20);
    for (int c = 0xC0; c <= 0xDE; ++c)
        if (c != 0xD7) // the multiplication sign has no lower case
            t[c] = static_cast<unsigned char>(c + 0x20);
    t[0x8A] = 0x9A; // Š š
    t[0x8C] = 0x9C; // Œ œ
    t[0x8E] = 0x9E; // Ž ž
    t[0x9F] = 0xFF; // Ÿ ÿ
    return t;
}();

// CSimpleIniCaseA would be case-sensitive and CSimpleIniA folds ASCII only.
struct Win1252NoCase {
    bool operator()(const char *left, const char *right) const
    {
        for (; *left && *right; ++left, ++right) {
            const unsigned char l = kFold[static_cast<unsigned char>(*left)];
            const unsigned char r = kFold[static_cast<unsigned char>(*right)];
            if (l != r)
                return l < r;
        }
        return *right != 0;
    }
};

using Ini = CSimpleIniTempl<char, Win1252NoCase, SI_ConvertA<char>>;

// Prefix of the lines handed to SimpleIni as comments. It silently drops lines it cannot read (no "=",
// an unclosed "[", which even sends the following keys into a section with a garbled name).
constexpr char kKeepPrefix[] = ";\x01lb-keep\x01";
// SimpleIni drops comments after the last entry; this hidden section gives them an owner.
constexpr char kTailSection[] = "\x01lb-tail\x01";
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

enum class LineKind { Entry, Kept, Unreadable };

// Entry: a section header or key=value, the only lines SimpleIni reads. Kept: blank lines and comments.
// Unreadable: no "=", an empty key or an unclosed "[".
LineKind classify(const QByteArray &line)
{
    qsizetype i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    if (i == line.size() || line[i] == ';' || line[i] == '#')
        return LineKind::Kept;
    if (line[i] == '[')
        return line.indexOf(']', i) > i ? LineKind::Entry : LineKind::Unreadable;
    return line.indexOf('=', i) > i ? LineKind::Entry : LineKind::Unreadable;
}

QByteArray folded(QByteArray name)
{
    for (char &c : name)
        c = static_cast<char>(kFold[static_cast<unsigned char>(c)]);
    return name;
}

// One line of text for a name or value: no line breaks (they would inject lines), no NULs (they would
// cut the C string), no outer blanks (the file does not keep them).
QByteArray oneLine(QByteArray bytes)
{
    for (char &c : bytes)
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    return bytes.trimmed();
}

// Delphi's StrToIntDef: optional sign, decimal or "$"/"0x" hex; hex may use all 32 bits ("$FFFFFFFF" is -1).
std::optional<int> parseInteger(const QByteArray &text)
{
    QByteArray t = text.trimmed();
    bool negative = false;
    if (t.startsWith('-') || t.startsWith('+')) {
        negative = t.startsWith('-');
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith('$')) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith("0x") || t.startsWith("0X")) {
        base = 16;
        t.remove(0, 2);
    }
    if (t.isEmpty() || t.size() > 15) // longer would not fit the 64-bit reading below
        return std::nullopt;
    for (const char c : t) {
        const bool digit = c >= '0' && c <= '9';
        const bool hex = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!digit && !(base == 16 && hex))
            return std::nullopt;
    }
    const qint64 value = t.toLongLong(nullptr, base);
    if (base == 16) {
        if (value > 0xFFFFFFFFLL)
            return std::nullopt;
        return static_cast<qint32>(static_cast<quint32>(negative ? -value : value)); // 32-bit wrap
    }
    const qint64 signedValue = negative ? -value : value;
    if (signedValue < std::numeric_limits<int>::min() || signedValue > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(signedValue);
}

} // namespace

struct IniFile::Impl {
    QString path;
    Ini ini{false, false, false}; // byte store, one value per key, no multi-line values
    bool exists = false;
    bool failed = false;
    bool crlf = false;
    bool utf8 = false; // the file began with a UTF-8 byte order mark
    int loadedOrder = 0;
    QString loadError;
    QStringList warnings;
    QString saveError;

    void load();
    QByteArray prepare(const QByteArray &data);
    void noteLoadedOrder();
    QByteArray render() const;

    QString decode(const QByteArray &bytes) const { return utf8 ? QString::fromUtf8(bytes) : FromWin1252(bytes); }
    QByteArray bytes(const QString &text) const { return utf8 ? text.toUtf8() : ToWin1252(text); }
    QByteArray encode(const QString &name) const { return oneLine(bytes(name)); }
    const char *value(const QString &section, const QString &key) const
    {
        return ini.GetValue(encode(section).constData(), encode(key).constData(), nullptr);
    }
};

void IniFile::Impl::load()
{
    ini.SetUnicode(false);
    ini.SetMultiKey(false);
    ini.SetMultiLine(false);
    ini.SetQuotes(false);
    ini.SetAllowKeyOnly(false);

    const QFileInfo info(path);
    if (!info.exists())
        return; // a missing file is an empty ini
    exists = true;
    QByteArray data;
    QString reason;
    if (info.isDir()) {
        reason = QStringLiteral("Es ist ein Ordner.");
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            reason = file.errorString();
        else
            data = file.readAll();
        if (reason.isEmpty() && file.error() != QFileDevice::NoError)
            reason = file.errorString();
    }
    if (!reason.isEmpty()) {
        failed = true;
        loadError = reason;
        return;
    }

    if (data.startsWith(kUtf8Bom)) {
        utf8 = true;
        data.remove(0, 3);
    }
    if (data.contains('\0')) {
        // Not an ini as we write it (damaged, or UTF-16): read what is there, never overwrite it.
        failed = true;
        loadError = QStringLiteral("Die Datei enthält Nullbytes und ist vermutlich beschädigt.");
        data.removeIf([](char c) { return c == '\0'; });
    }
    const QByteArray text = prepare(data);
    if (ini.LoadData(text.constData(), size_t(text.size())) < 0) {
        failed = true;
        loadError = QStringLiteral("Die Datei ist zu groß.");
        ini.Reset();
        return;
    }
    noteLoadedOrder();
}

// The file's lines for SimpleIni. It reads only section headers and key=value lines; blank lines,
// comments (whose layout it would change) and lines it cannot read go in as comments with the keep
// prefix, attached to the entry below them, and come out unchanged. When such lines end the file, the
// hidden tail section follows them.
QByteArray IniFile::Impl::prepare(const QByteArray &data)
{
    QByteArray text;
    text.reserve(data.size() + data.size() / 4 + 64);
    // A leading blank line: SimpleIni keeps no "file comment" (which it would not hand out), the
    // first comments belong to the first entry.
    text += '\n';
    bool endsInKept = false;
    QByteArray section;
    std::set<QByteArray> seenKeys;
    int lineNo = 0;
    qsizetype pos = 0;
    while (pos < data.size()) {
        qsizetype end = pos;
        while (end < data.size() && data[end] != '\n' && data[end] != '\r')
            ++end;
        const QByteArray line = data.mid(pos, end - pos);
        if (end < data.size()) {
            if (data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n') {
                crlf = true;
                ++end;
            }
            ++end;
        }
        pos = end;
        ++lineNo;

        LineKind kind = classify(line);
        if (kind == LineKind::Entry) {
            // Windows reads the first of two equal keys; SimpleIni would take the last. A repeated
            // key stays in the file as it is, unread.
            const QByteArray t = line.trimmed();
            if (t.startsWith('[')) {
                section = folded(t.mid(1, t.indexOf(']') - 1).trimmed());
            } else if (!seenKeys.insert(section + '\n' + folded(t.left(t.indexOf('=')).trimmed())).second) {
                kind = LineKind::Kept;
            }
        }
        endsInKept = kind != LineKind::Entry;
        if (kind == LineKind::Unreadable) {
            warnings << QStringLiteral("Zeile %1 ist kein Eintrag der Form Schlüssel=Wert und wird übergangen: %2")
                            .arg(QString::number(lineNo), decode(line).trimmed());
        }
        if (kind != LineKind::Entry)
            text += kKeepPrefix;
        text += line;
        text += '\n';
    }
    if (endsInKept) {
        text += '[';
        text += kTailSection;
        text += "]\n";
    }
    return text;
}

// Remembers which entries came from the file: sections added later get a blank line before them.
void IniFile::Impl::noteLoadedOrder()
{
    Ini::TNamesDepend sections;
    ini.GetAllSections(sections);
    for (const auto &section : sections) {
        loadedOrder = std::max(loadedOrder, section.nOrder);
        Ini::TNamesDepend keys;
        ini.GetAllKeys(section.pItem, keys);
        for (const auto &key : keys)
            loadedOrder = std::max(loadedOrder, key.nOrder);
    }
}

// The file from SimpleIni's entries in load order. Not SimpleIni's own writer: it drops what it cannot
// read and adds blank lines on every save. Here the kept lines come back where they stood, and only
// the entries' own lines are rewritten ("key=value").
QByteArray IniFile::Impl::render() const
{
    const QByteArray newline = crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    const qsizetype keepLength = qsizetype(std::strlen(kKeepPrefix));
    QByteArray out;
    if (utf8)
        out += kUtf8Bom;
    bool lastLineBlank = true; // no blank line needed at the top
    auto writeLine = [&](const QByteArray &line) {
        out += line;
        out += newline;
        lastLineBlank = line.trimmed().isEmpty();
    };
    auto writeComment = [&](const char *comment) {
        if (!comment)
            return;
        for (const QByteArray &line : QByteArray(comment).split('\n'))
            writeLine(line.startsWith(kKeepPrefix) ? line.mid(keepLength) : line);
    };

    Ini::TNamesDepend sections;
    ini.GetAllSections(sections);
    sections.sort(Ini::Entry::LoadOrder());
    // keys above the first section header belong to the empty name and come first
    sections.sort([](const Ini::Entry &a, const Ini::Entry &b) { return *a.pItem == 0 && *b.pItem != 0; });
    for (const auto &section : sections) {
        writeComment(section.pComment);
        if (std::strcmp(section.pItem, kTailSection) == 0)
            continue;
        if (*section.pItem) {
            if (section.nOrder > loadedOrder && !lastLineBlank)
                writeLine({});
            writeLine(QByteArray("[") + section.pItem + ']');
        }
        Ini::TNamesDepend keys;
        ini.GetAllKeys(section.pItem, keys);
        keys.sort(Ini::Entry::LoadOrder());
        for (const auto &key : keys) {
            writeComment(key.pComment);
            writeLine(QByteArray(key.pItem) + '=' + ini.GetValue(section.pItem, key.pItem, ""));
        }
    }
    return out;
}

IniFile::IniFile(const QString &path)
    : d(std::make_unique<Impl>())
{
    d->path = path;
    d->load();
}

IniFile::~IniFile() = default;

QString IniFile::path() const
{
    return d->path;
}

bool IniFile::exists() const
{
    return d->exists;
}

QString IniFile::error() const
{
    return d->saveError.isEmpty() ? d->loadError : d->saveError;
}

QStringList IniFile::warnings() const
{
    return d->warnings;
}

bool IniFile::loadFailed() const
{
    return d->failed;
}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const char *v = d->value(section, key);
    return v ? d->decode(QByteArray(v)) : def;
}

int IniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    const char *v = d->value(section, key);
    if (!v)
        return def;
    return parseInteger(QByteArray(v)).value_or(def);
}

bool IniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

QByteArray IniFile::ReadRaw(const QString &section, const QString &key, const QByteArray &def) const
{
    const char *v = d->value(section, key);
    return v ? QByteArray(v) : def;
}

bool IniFile::ValueExists(const QString &section, const QString &key) const
{
    return d->value(section, key) != nullptr;
}

QStringList IniFile::Sections() const
{
    Ini::TNamesDepend names;
    d->ini.GetAllSections(names);
    names.sort(Ini::Entry::LoadOrder());
    QStringList out;
    for (const auto &entry : names) {
        // keys above the first section header have the empty name: not a section
        if (*entry.pItem && std::strcmp(entry.pItem, kTailSection) != 0)
            out << d->decode(QByteArray(entry.pItem));
    }
    return out;
}

QStringList IniFile::Keys(const QString &section) const
{
    Ini::TNamesDepend names;
    d->ini.GetAllKeys(d->encode(section).constData(), names);
    names.sort(Ini::Entry::LoadOrder());
    QStringList out;
    for (const auto &entry : names)
        out << d->decode(QByteArray(entry.pItem));
    return out;
}

void IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    WriteRaw(section, key, d->bytes(value));
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteRaw(section, key, QByteArray::number(value));
}

void IniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteRaw(section, key, value ? QByteArrayLiteral("1") : QByteArrayLiteral("0"));
}

void IniFile::WriteRaw(const QString &section, const QString &key, const QByteArray &value)
{
    const QByteArray k = d->encode(key);
    if (k.isEmpty())
        return; // "=value" is no entry: it would not read back
    d->ini.SetValue(d->encode(section).constData(), k.constData(), oneLine(value).constData());
}

void IniFile::DeleteKey(const QString &section, const QString &key)
{
    d->ini.Delete(d->encode(section).constData(), d->encode(key).constData(), false);
}

bool IniFile::Save()
{
    d->saveError.clear();
    if (d->failed) {
        d->saveError = QStringLiteral("Die Datei konnte nicht gelesen werden (%1) und wird darum nicht überschrieben.")
                           .arg(d->loadError);
        return false;
    }
    // QSaveFile writes a temporary file beside the target and renames it: the old file stays whole
    // until the new one is complete.
    const QByteArray bytes = d->render();
    QSaveFile file(d->path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        d->saveError = file.errorString().isEmpty() ? QStringLiteral("Unbekannter Fehler.") : file.errorString();
        return false;
    }
    d->exists = true;
    return true;
}

} // namespace lb
