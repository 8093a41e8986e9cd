#pragma once
// Stored user passwords: salted Argon2id hashes; values scrambled by older installations still verify.
#include <QString>

namespace lb::Passwords {

// Salted Argon2id hash of the password (as UTF-8) in libsodium's string form "$argon2id$...";
// empty when it could not be computed (out of memory).
QString hash(const QString &password);

// True for a stored value in hash form; anything else is a scrambled value of an older installation.
bool isHash(const QString &stored);

// The scrambled form an older installation stored: ScramblePassword of the Windows-1252 bytes,
// read back as Windows-1252.
QString legacyForm(const QString &password);

// Exact, case-sensitive check of a typed password against a stored value of either form.
// An empty stored value matches nothing: a user without a password cannot log on with one.
bool verify(const QString &password, const QString &stored);

} // namespace lb::Passwords
