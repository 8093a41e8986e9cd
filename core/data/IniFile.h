#pragma once
// Ini files as Windows' profile functions read and write them: sections and keys case-insensitive,
// bytes in Windows-1252 (or UTF-8 where the file is UTF-8, DetectTextEncoding), one pair of outer quotes
// dropped from a value; a write changes the one line it writes (or adds one) in the file's own encoding,
// every other byte of the file stays; saved atomically.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

namespace lb {

class IniFile {
public:
    // Loads `path` when it exists; a missing file is an empty ini (error() tells why reading failed otherwise).
    // A file over 1 MB is not read at all (loadFailed()).
    explicit IniFile(const QString &path);
    ~IniFile();
    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    QString path() const;
    bool exists() const;  // the file existed when loaded
    QString error() const; // empty when loading worked; after a failed Save() why that failed
    // Loading failed for another reason than a missing file; Save() then refuses to overwrite the file.
    bool loadFailed() const;
    // Lines that are no entry (no "=", an unclosed "["): not read, but kept in the file on save.
    // Meant for the user: the program shows them where it reads its own ini.
    QStringList warnings() const;

    QString ReadString(const QString &section, const QString &key, const QString &def = {}) const;
    int ReadInteger(const QString &section, const QString &key, int def = 0) const;
    bool ReadBool(const QString &section, const QString &key, bool def = false) const;
    QByteArray ReadRaw(const QString &section, const QString &key, const QByteArray &def = {}) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QStringList Sections() const;
    QStringList Keys(const QString &section) const;

    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);
    // A section that stands twice in the file is one section; of two equal keys the first is read and
    // written. A new key goes after the last key of the section's first block, a new section at the end.
    void WriteRaw(const QString &section, const QString &key, const QByteArray &value);
    // Removes every line of the key in the section (also unread repetitions).
    void DeleteKey(const QString &section, const QString &key);

    // Writes the file atomically; false (and error()) when it could not be written or was not read.
    bool Save();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace lb
