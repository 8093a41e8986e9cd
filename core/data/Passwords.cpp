/*
 * Turns a typed password into the string to store and checks later entries against it. The prefix
 * of the stored string alone decides how verify compares: through libsodium, or by scrambling the
 * entry again and comparing texts.
 */
#include "core/data/Passwords.h"

#include "core/data/Codec.h"
#include "core/data/Ptools.h"

#include <sodium.h>

namespace lb::Passwords {

namespace {

const char kHashPrefix[] = "$argon2id$";

bool sodiumReady()
{
    // sodium_init returns 1 when the library was initialised before, so only a negative result is
    // a failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

QString hash(const QString &password)
{
    if (!sodiumReady())
        return {};
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool isHash(const QString &stored)
{
    return stored.startsWith(QLatin1String(kHashPrefix));
}

QString legacyForm(const QString &password)
{
    return FromWin1252(ScramblePassword(ToWin1252(password)));
}

bool verify(const QString &password, const QString &stored)
{
    if (stored.isEmpty())
        return false;
    if (isHash(stored)) {
        if (!sodiumReady())
            return false;
        const QByteArray pw = password.toUtf8();
        const QByteArray h = stored.toLatin1();
        return crypto_pwhash_str_verify(h.constData(), pw.constData(), static_cast<unsigned long long>(pw.size())) == 0;
    }
    // The old form only knew Windows-1252; a character outside it would turn into '?' and match wrongly.
    if (FromWin1252(ToWin1252(password)) != password)
        return false;
    // The scramble uses the key now in force: after a change of that key, values stored under the
    // old one no longer match.
    return legacyForm(password) == stored;
}

} // namespace lb::Passwords
