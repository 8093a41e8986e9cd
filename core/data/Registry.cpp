/*
 * Stores named values under a registry-style key path by means of QSettings. The constructor
 * derives organisation and application from the path and opens either the native store or an ini
 * file below the base folder; the other members work on that one object. Names go through
 * storedName first, so that letter case does not matter, as in the Windows registry.
 */
#include "core/data/Registry.h"

#include <QDir>
#include <QSettings>
#include <QStringList>

namespace lb {

namespace {
QString g_baseFolder;
} // namespace

Registry::Registry(const QString &keyPath)
{
    // "Software\A\B\C" gives organisation "A" and application "B/C"; doubled or outer separators
    // vanish with the empty parts.
    QStringList parts = QString(keyPath).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!parts.isEmpty() && parts.first().compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    if (!parts.isEmpty())
        m_organisation = parts.takeFirst();
    m_application = parts.join(QLatin1Char('/'));

    // Read only here: SetBaseFolder must run before construction, and an existing object keeps its
    // store.
    if (g_baseFolder.isEmpty()) {
        m_settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, m_organisation,
                                                 m_application);
    } else {
        // The same layout as the native store on Linux: <base>/<organisation>/<application>.conf
        QString file = g_baseFolder + QLatin1Char('/') + m_organisation;
        file += m_application.isEmpty() ? QStringLiteral(".conf")
                                        : QLatin1Char('/') + m_application + QStringLiteral(".conf");
        m_settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    }
}

Registry::~Registry() = default;

QString Registry::fileName() const
{
    return m_settings->fileName();
}

// The name as stored when one differs only in letter case, else `name` itself.
QString Registry::storedName(const QString &name) const
{
    // The exact spelling wins when several stored names differ only in case.
    if (m_settings->contains(name))
        return name;
    const QStringList keys = m_settings->childKeys();
    for (const QString &key : keys)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return key;
    return name;
}

QString Registry::ReadString(const QString &name, const QString &def) const
{
    const QVariant v = m_settings->value(storedName(name));
    // A stored empty text is valid and is returned; `def` stands in only for a missing value.
    return v.isValid() ? v.toString() : def;
}

int Registry::ReadInteger(const QString &name, int def) const
{
    bool ok = false;
    // Parsing from text treats numbers and ini strings alike: " 12 " gives 12, while "12a", an
    // empty text or a number too big for int gives `def`.
    const int value = m_settings->value(storedName(name)).toString().trimmed().toInt(&ok);
    return ok ? value : def;
}

bool Registry::ReadBool(const QString &name, bool def) const
{
    return ReadInteger(name, def ? 1 : 0) != 0;
}

void Registry::write(const QString &name, const QVariant &value)
{
    // Reusing the stored spelling overwrites the existing entry instead of adding a second one.
    m_settings->setValue(storedName(name), value);
    // A registry write is durable at once; so is ours, also when the program ends abruptly.
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        qWarning("Registry: cannot write %s", qPrintable(m_settings->fileName()));
}

void Registry::WriteString(const QString &name, const QString &value)
{
    write(name, value);
}

void Registry::WriteInteger(const QString &name, int value)
{
    write(name, value);
}

void Registry::WriteBool(const QString &name, bool value)
{
    write(name, value ? 1 : 0);
}

bool Registry::ValueExists(const QString &name) const
{
    return m_settings->contains(storedName(name));
}

void Registry::DeleteValue(const QString &name)
{
    m_settings->remove(storedName(name));
    m_settings->sync();
}

void Registry::SetBaseFolder(const QString &folder)
{
    g_baseFolder = folder;
}

QString Registry::BaseFolder()
{
    return g_baseFolder;
}

} // namespace lb
