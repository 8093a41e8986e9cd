#include "core/data/IniFile.h"

#include "core/data/Codec.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSaveFile>
#include <QSet>

#include <array>
#include <limits>
#include <list>
#include <optional>

namespace lb {

namespace {

// Settings files are small; a bigger file is a mistake (a log or a database under the wrong name)
// and would take seconds and hundreds of megabytes to read.
constexpr qint64 kMaxSize = 1024 * 1024;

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

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

enum class Kind { Other, Unreadable, Header, Key };

// One line of the file as it stands; writes change the text of one line or add lines.
struct Line {
    QByteArray text;    // without the line end
    QByteArray eol;     // "\n", "\r\n", "\r"; empty only for a last line without one
    Kind kind = Kind::Other;
    QByteArray section; // folded: a header's name, or the section a key line belongs to
    QByteArray key;     // folded name of a key line
};
using Lines = std::list<Line>;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Other: blank lines and comments. Unreadable: no "=", an empty key or an unclosed "[".
Kind classify(const QByteArray &line, QByteArray *name)
{
    qsizetype i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    if (i == line.size() || line[i] == ';' || line[i] == '#')
        return Kind::Other;
    if (line[i] == '[') {
        const qsizetype close = line.indexOf(']', i);
        if (close < 0)
            return Kind::Unreadable;
        *name = line.mid(i + 1, close - i - 1).trimmed();
        return Kind::Header;
    }
    const qsizetype eq = line.indexOf('=', i);
    if (eq <= i)
        return Kind::Unreadable;
    *name = line.mid(i, eq - i).trimmed();
    return Kind::Key;
}

// Windows' profile functions drop one pair of equal outer quotes.
bool isQuoted(const QByteArray &value)
{
    return value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front();
}

QByteArray valueOf(const Line &line)
{
    QByteArray v = line.text.mid(line.text.indexOf('=') + 1).trimmed();
    return isQuoted(v) ? v.mid(1, v.size() - 2) : v;
}

// One line of text for a name or value: no line breaks (they would inject lines), no NULs (they would
// cut the text on Windows), no outer blanks (the file does not keep them).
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
    Lines lines;
    bool exists = false;
    bool failed = false;
    // UTF-8 when the file was (with or without byte-order mark): a changed line is written in it too.
    TextEncoding encoding = TextEncoding::Win1252;
    bool utf8() const { return encoding != TextEncoding::Win1252; }
    QByteArray newline = QByteArrayLiteral("\n"); // the file's own line end, for added lines
    QString loadError;
    QStringList warnings;
    QString saveError;

    // The first block of each section (a section may stand in the file more than once): its header
    // and its last key line, after which new keys go. The keys above the first header have the
    // empty name and no header (lines.end()).
    struct Section {
        Lines::iterator header;
        Lines::iterator last;
    };
    QHash<QByteArray, Section> sections;
    // folded "section\nkey" -> the line that is read: the first one of that key in any block
    QHash<QByteArray, Lines::iterator> keys;

    void load();
    void split(const QByteArray &data);
    void index();
    Lines::iterator insert(Lines::iterator before, const QByteArray &text, Kind kind);
    void set(const QByteArray &section, const QByteArray &key, const QByteArray &value);
    QByteArray render() const;

    QByteArray fold(QByteArray name) const
    {
        if (utf8())
            return QString::fromUtf8(name).toCaseFolded().toUtf8();
        for (char &c : name)
            c = static_cast<char>(kFold[static_cast<unsigned char>(c)]);
        return name;
    }
    QString decode(const QByteArray &bytes) const { return utf8() ? QString::fromUtf8(bytes) : FromWin1252(bytes); }
    QByteArray bytes(const QString &text) const { return EncodeText(text, encoding); }
    QByteArray encode(const QString &name) const { return oneLine(bytes(name)); }
    QByteArray slot(const QByteArray &foldedSection, const QByteArray &foldedKey) const
    {
        return foldedSection + '\n' + foldedKey;
    }
    const Line *find(const QString &section, const QString &key) const
    {
        const auto it = keys.constFind(slot(fold(encode(section)), fold(encode(key))));
        return it == keys.constEnd() ? nullptr : &**it;
    }
};

void IniFile::Impl::load()
{
    const QFileInfo info(path);
    if (!info.exists())
        return; // a missing file is an empty ini
    exists = true;
    QByteArray data;
    QString reason;
    const auto tooLarge = [](qint64 size) {
        const QLocale german(QLocale::German);
        return QStringLiteral("Die Datei ist %1 Bytes groß; Einstellungsdateien über 1 MB (%2 Bytes) werden nicht "
                              "gelesen.")
            .arg(german.toString(size), german.toString(kMaxSize));
    };
    if (info.isDir()) {
        reason = QStringLiteral("Es ist ein Ordner.");
    } else if (!info.isFile()) {
        reason = QStringLiteral("Es ist keine gewöhnliche Datei.");
    } else if (info.size() > kMaxSize) {
        reason = tooLarge(info.size());
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            reason = file.errorString();
        else
            data = file.read(kMaxSize + 1); // the file may have grown since
        if (reason.isEmpty() && file.error() != QFileDevice::NoError)
            reason = file.errorString();
        else if (data.size() > kMaxSize)
            reason = tooLarge(file.size());
    }
    if (!reason.isEmpty()) {
        failed = true;
        loadError = reason;
        return;
    }

    encoding = DetectTextEncoding(data);
    if (encoding == TextEncoding::Utf8WithBom)
        data.remove(0, 3);
    if (data.contains('\0')) {
        // Not an ini as we write it (damaged, or UTF-16): read what is there, never overwrite it.
        failed = true;
        loadError = QStringLiteral("Die Datei enthält Nullbytes und ist vermutlich beschädigt.");
        data.removeIf([](char c) { return c == '\0'; });
    }
    split(data);
    index();
}

void IniFile::Impl::split(const QByteArray &data)
{
    bool newlineSeen = false;
    int lineNo = 0;
    qsizetype pos = 0;
    while (pos < data.size()) {
        qsizetype end = pos;
        while (end < data.size() && data[end] != '\n' && data[end] != '\r')
            ++end;
        Line line;
        line.text = data.mid(pos, end - pos);
        if (end < data.size())
            line.eol = data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n' ? QByteArrayLiteral("\r\n")
                                                                                           : data.mid(end, 1);
        pos = end + line.eol.size();
        ++lineNo;
        if (!newlineSeen && !line.eol.isEmpty()) {
            newline = line.eol;
            newlineSeen = true;
        }
        QByteArray name;
        line.kind = classify(line.text, &name);
        if (line.kind == Kind::Header)
            line.section = fold(name);
        else if (line.kind == Kind::Key)
            line.key = fold(name);
        else if (line.kind == Kind::Unreadable)
            warnings << QStringLiteral("Zeile %1 ist kein Eintrag der Form Schlüssel=Wert und wird übergangen: %2")
                            .arg(QString::number(lineNo), decode(line.text).trimmed());
        lines.push_back(std::move(line));
    }
}

// Which section each key line belongs to, the first block of each section, and the line each key is
// read from. A section that stands twice is one section; of two equal keys the first is read, as on
// Windows.
void IniFile::Impl::index()
{
    sections.clear();
    keys.clear();
    QByteArray current; // keys above the first header have the empty name
    bool firstBlock = true;
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        if (it->kind == Kind::Header) {
            current = it->section;
            firstBlock = !sections.contains(current);
            if (firstBlock)
                sections.insert(current, {it, it});
        } else if (it->kind == Kind::Key) {
            it->section = current;
            if (!sections.contains(current)) {
                sections.insert(current, {lines.end(), it});
                firstBlock = true;
            } else if (firstBlock) {
                sections[current].last = it;
            }
            const QByteArray k = slot(current, it->key);
            if (!keys.contains(k))
                keys.insert(k, it);
        }
    }
}

// A new line before `before`; a last line without line end gets one first.
Lines::iterator IniFile::Impl::insert(Lines::iterator before, const QByteArray &text, Kind kind)
{
    if (before == lines.end() && !lines.empty() && lines.back().eol.isEmpty())
        lines.back().eol = newline;
    Line line;
    line.text = text;
    line.eol = newline;
    line.kind = kind;
    return lines.insert(before, std::move(line));
}

// As Windows does it: the line the key is read from gets the new value and keeps everything up to the
// value; a new key goes after the last key of the section's first block; a new section goes at the end.
// Every other line stays as it is.
void IniFile::Impl::set(const QByteArray &section, const QByteArray &key, const QByteArray &value)
{
    const QByteArray fs = fold(section), fk = fold(key);
    if (const auto found = keys.constFind(slot(fs, fk)); found != keys.constEnd()) {
        Line &line = **found;
        qsizetype start = line.text.indexOf('=') + 1;
        while (start < line.text.size() && isBlank(line.text[start]))
            ++start;
        line.text = line.text.left(start) + value;
        return;
    }
    auto sec = sections.find(fs);
    if (sec == sections.end()) {
        if (fs.isEmpty()) {
            sec = sections.insert(fs, {lines.end(), lines.end()}); // keys without section go above everything
        } else {
            if (!lines.empty() && !lines.back().text.trimmed().isEmpty())
                insert(lines.end(), {}, Kind::Other);
            const Lines::iterator header = insert(lines.end(), '[' + section + ']', Kind::Header);
            header->section = fs;
            sec = sections.insert(fs, {header, header});
        }
    }
    const Lines::iterator at = insert(sec->last == lines.end() ? lines.begin() : std::next(sec->last),
                                      key + '=' + value, Kind::Key);
    at->section = fs;
    at->key = fk;
    sec->last = at;
    keys.insert(slot(fs, fk), at);
}

QByteArray IniFile::Impl::render() const
{
    QByteArray out;
    if (encoding == TextEncoding::Utf8WithBom)
        out += kUtf8Bom;
    for (const Line &line : lines) {
        out += line.text;
        out += line.eol;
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
    const Line *line = d->find(section, key);
    return line ? d->decode(valueOf(*line)) : def;
}

int IniFile::ReadInteger(const QString &section, const QString &key, int def) const
{
    const Line *line = d->find(section, key);
    if (!line)
        return def;
    return parseInteger(valueOf(*line)).value_or(def);
}

bool IniFile::ReadBool(const QString &section, const QString &key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

QByteArray IniFile::ReadRaw(const QString &section, const QString &key, const QByteArray &def) const
{
    const Line *line = d->find(section, key);
    return line ? valueOf(*line) : def;
}

bool IniFile::ValueExists(const QString &section, const QString &key) const
{
    return d->find(section, key) != nullptr;
}

QStringList IniFile::Sections() const
{
    QStringList out;
    QSet<QByteArray> seen;
    for (const Line &line : d->lines) {
        // keys above the first header have the empty name: not a section
        if (line.kind != Kind::Header || line.section.isEmpty() || seen.contains(line.section))
            continue;
        seen.insert(line.section);
        QByteArray name;
        classify(line.text, &name);
        out << d->decode(name);
    }
    return out;
}

QStringList IniFile::Keys(const QString &section) const
{
    const QByteArray fs = d->fold(d->encode(section));
    QStringList out;
    for (auto it = d->lines.begin(); it != d->lines.end(); ++it) {
        if (it->kind != Kind::Key || it->section != fs || d->keys.value(d->slot(fs, it->key)) != it)
            continue;
        QByteArray name;
        classify(it->text, &name);
        out << d->decode(name);
    }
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
    const QByteArray s = d->encode(section), k = d->encode(key);
    // Names that would read back as another entry, or as none, are not written.
    if (k.isEmpty() || k.contains('=') || k.startsWith('[') || k.startsWith(';') || k.startsWith('#')
        || s.contains(']'))
        return;
    QByteArray v = oneLine(value);
    if (isQuoted(v))
        v = '"' + v + '"'; // reading drops one pair of quotes: the value reads back as written
    d->set(s, k, v);
}

void IniFile::DeleteKey(const QString &section, const QString &key)
{
    const QByteArray fs = d->fold(d->encode(section)), fk = d->fold(d->encode(key));
    if (!d->keys.contains(d->slot(fs, fk)))
        return;
    // Also the unread repetitions of the key: afterwards it reads as missing.
    d->lines.remove_if(
        [&](const Line &line) { return line.kind == Kind::Key && line.section == fs && line.key == fk; });
    d->index();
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
