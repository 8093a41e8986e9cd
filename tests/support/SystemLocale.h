#pragma once
// Runs a test under a locale of the system (setlocale) and of Qt (QLocale's default), put back when the
// object goes: files and texts must read the same whatever the locale.
#include <QByteArray>
#include <QLocale>

#include <clocale>

namespace lbtest {

class SystemLocale {
public:
    // "C" or a system locale such as "de_DE.UTF-8" (scripts/install-deps.sh generates it); Qt's default
    // follows: C, or German.
    explicit SystemLocale(const QByteArray &locale)
        : m_before(std::setlocale(LC_ALL, nullptr)), m_ok(std::setlocale(LC_ALL, locale.constData()) != nullptr)
    {
        QLocale::setDefault(locale == "C" ? QLocale::c() : QLocale(QLocale::German, QLocale::Germany));
    }
    ~SystemLocale()
    {
        std::setlocale(LC_ALL, m_before.constData());
        QLocale::setDefault(m_qtBefore);
    }
    SystemLocale(const SystemLocale &) = delete;
    SystemLocale &operator=(const SystemLocale &) = delete;
    bool ok() const { return m_ok; }

private:
    const QByteArray m_before;
    const QLocale m_qtBefore;
    const bool m_ok;
};

} // namespace lbtest

#define LBTEST_SYSTEM_LOCALE(name, locale)                                                                          \
    const lbtest::SystemLocale name(locale);                                                                        \
    QVERIFY2(name.ok(), "locale missing: scripts/install-deps.sh generates de_DE.UTF-8")
