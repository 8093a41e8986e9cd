#pragma once
// Ini files as the original wrote them: sections and keys case-insensitive, bytes in
// Windows-1252, comments and unknown lines kept, saved atomically.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

namespace lb {

class IniFile {
public:
    // Loads `path` when it exists; a missing file is an empty ini (error() tells why reading failed otherwise).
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
    void WriteRaw(const QString &section, const QString &key, const QByteArray &value);
    void DeleteKey(const QString &section, const QString &key);

    // Writes the whole file atomically; false (and error()) when it could not be written.
    bool Save();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace lb
