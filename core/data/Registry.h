#pragma once
// Per-user settings under a registry-style key path, kept by QSettings in the platform's native store.
#include <QString>
#include <memory>

class QSettings;
class QVariant;

namespace lb {

class Registry {
public:
    // "Software\\Pemberlo\\Leistungsbogen": a leading "\" and the first segment "Software" (any case) are
    // dropped; the next segment is the organisation, the rest (joined by "/") the application.
    explicit Registry(const QString &keyPath);
    ~Registry();
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;

    QString organisation() const { return m_organisation; }
    QString application() const { return m_application; }
    QString fileName() const; // where the values are kept

    // Value names match without regard to letter case, as registry value names do.
    QString ReadString(const QString &name, const QString &def = {}) const;
    int ReadInteger(const QString &name, int def) const; // def when missing or not a number
    bool ReadBool(const QString &name, bool def) const;  // stored as integer, non-zero is true
    void WriteString(const QString &name, const QString &value);
    void WriteInteger(const QString &name, int value);
    void WriteBool(const QString &name, bool value);
    bool ValueExists(const QString &name) const;
    void DeleteValue(const QString &name);

    // Folder that replaces the native per-user location (empty: native). For tests, which must not
    // touch the real configuration.
    static void SetBaseFolder(const QString &folder);
    static QString BaseFolder();

private:
    QString storedName(const QString &name) const;
    void write(const QString &name, const QVariant &value);

    QString m_organisation;
    QString m_application;
    std::unique_ptr<QSettings> m_settings;
};

} // namespace lb
