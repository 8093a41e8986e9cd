-- User database, SQLite.
--
-- The login name column benutzer.User and the initials column funktionen_benutzer.user are named
-- "user", a reserved word on PostgreSQL. Program SQL always writes them double-quoted in lower case,
-- "user", which both engines accept (SQLite matches quoted names without regard to letter case).
--
-- Names and initials compare without regard to letter case (COLLATE NOCASE). Passwort does not:
-- it holds an Argon2id hash string (libsodium crypto_pwhash_str, up to 128 characters) or a
-- legacy scrambled password, and is verified by the program, exactly.
-- Yes/no columns hold 0 or 1. Statements end with ';' at the end of a line.

CREATE TABLE benutzer (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    "User" VARCHAR(20) COLLATE NOCASE,
    RealName VARCHAR(50) COLLATE NOCASE,
    Initialien VARCHAR(5) COLLATE NOCASE,
    NTUser VARCHAR(25) COLLATE NOCASE,
    Passwort VARCHAR(255),
    Admin BOOLEAN NOT NULL DEFAULT 0 CHECK (Admin IN (0, 1))
);
CREATE INDEX ix_benutzer_user ON benutzer ("user");
CREATE INDEX ix_benutzer_ntuser ON benutzer (NTUser);

-- A right is held when exactly one row matches initials and function number, so a duplicated row
-- must be storable (it refuses the right): no unique constraint. id only identifies a row, so that
-- one of two duplicates can be removed.
CREATE TABLE funktionen_benutzer (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    "user" VARCHAR(5) COLLATE NOCASE,
    funktion INTEGER
);
CREATE INDEX ix_funktionen_benutzer_user_funktion ON funktionen_benutzer ("user", funktion);
