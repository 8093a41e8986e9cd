// Installation tool: prepares a program folder with both databases, the program ini file and a
// first administrator for the account that runs it; maintains users, passwords and rights.
#include "core/data/Account.h"
#include "core/data/Codec.h"
#include "core/data/Db.h"
#include "core/data/IniFile.h"
#include "core/data/Ptools.h"
#include "core/data/Rights.h"
#include "core/data/Schema.h"
#include "core/data/UserAdmin.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// The stream is built on first use and buffers its text until it is flushed, at the latest when
// the static is destroyed at exit. Prompts written directly to stderr with fputs can therefore
// appear before text sent through this stream earlier.
QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// Creates a new SQLite file and its tables. It returns true only if both steps worked; otherwise
// error holds the reason and no half-made file stays behind.
bool createDatabase(const QString &file, lb::Schema::Kind kind, QString *error)
{
    // This check must come first: the cleanup at the end deletes the file on failure, so anything
    // that gets past here has to be a file this call made itself.
    if (QFileInfo::exists(file)) {
        *error = QStringLiteral("%1 existiert bereits; eine vorhandene Datenbank wird nicht überschrieben.").arg(file);
        return false;
    }
    // SQLite creates a missing file but not missing folders, so the parent path is made first.
    QDir().mkpath(QFileInfo(file).absolutePath());
    const QString conn = QStringLiteral("lbinstall-create");
    bool ok = false;
    {
        if (lb::Db::openSqlite(conn, file, error, true)) {
            QSqlDatabase db = QSqlDatabase::database(conn);
            ok = lb::Schema::create(db, kind, error);
            db.close();
        }
    }
    // Qt wants no QSqlDatabase copy alive when a connection is removed, or it warns that the
    // connection is still in use. The inner block ends the life of db before this line.
    QSqlDatabase::removeDatabase(conn);
    if (!ok)
        QFile::remove(file);
    return ok;
}

// The work-record database on a PostgreSQL server: the database itself exists (made by the server's
// administrator, e.g. createdb -O owner lb); this creates its tables unless it already has some.
bool createServerTables(const QString &path, QString *error)
{
    const QString conn = QStringLiteral("lbinstall-server");
    bool ok = false;
    if (lb::Db::openDatabase(conn, path, error)) {
        QSqlDatabase db = QSqlDatabase::database(conn);
        QString why;
        // to_regclass gives NULL for an unknown table name instead of raising an error, so a fresh
        // database yields false here. The single table adr stands for the whole schema in this
        // test.
        const QVariant found = lb::Db::scalar(db, QStringLiteral("SELECT to_regclass('adr') IS NOT NULL"), {}, &why);
        // A failed query must be told apart from the answer "no table": both would read as false,
        // and without this test the schema would be created after an unanswered check.
        if (!why.isEmpty())
            *error = why;
        else if (found.toBool())
            *error = QStringLiteral("Die Datenbank %1 enthält bereits die Tabellen des Programms; es wird nichts "
                                    "überschrieben.")
                         .arg(path);
        else
            ok = lb::Schema::create(db, lb::Schema::Kind::Work, error);
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
    return ok;
}

// Undoes createServerTables after a later step failed: drops the tables the schema created.
void dropServerTables(const QString &path)
{
    // The connection name is the one createServerTables uses. That works because
    // createServerTables removes its connection before it returns, so the two never hold it at
    // once.
    const QString conn = QStringLiteral("lbinstall-server");
    QString why;
    if (lb::Db::openDatabase(conn, path, &why)) {
        QSqlDatabase db = QSqlDatabase::database(conn);
        // The table names come from the same schema script that created them, so a table added to
        // the script is covered here without a second list. The multiline option lets ^ match at
        // each line start: a line "CREATE TABLE adr (" gives "DROP TABLE IF EXISTS adr CASCADE;".
        // CASCADE makes the order of the drops irrelevant to foreign keys.
        const QString script = lb::Schema::script(lb::Schema::Kind::Work, db);
        static const QRegularExpression table(QStringLiteral("^CREATE TABLE (\\w+)"), QRegularExpression::MultilineOption);
        QStringList drops;
        for (auto it = table.globalMatch(script); it.hasNext();)
            drops << QStringLiteral("DROP TABLE IF EXISTS %1 CASCADE;").arg(it.next().captured(1));
        if (!lb::Db::runScript(db, drops.join(QLatin1Char('\n')), &why))
            err() << "Die angelegten Tabellen konnten nicht wieder entfernt werden: " << why << '\n';
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
}

// Initials as the program takes them (they name the user's ini file); says why not.
bool initialsOk(const QString &initials)
{
    QString why;
    if (lb::ValidInitials(initials, &why))
        return true;
    err() << why << '\n';
    return false;
}

// The program ini is Windows-1252, as the Windows peers read it: a character it cannot hold would be
// written as '?', and the program would look for a database that does not exist.
bool fitsProgramIni(const QString &path)
{
    if (lb::FitsWin1252(path))
        return true;
    QStringList chars;
    // Walking code points instead of QChars keeps a character outside the basic plane, which
    // QString stores as two units, in one piece. Each offending character is listed once: for
    // "/home/ł/ł.db" the message names a single "ł".
    for (const char32_t c : path.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        if (!lb::FitsWin1252(one) && !chars.contains(one))
            chars << one;
    }
    err() << "Der Pfad " << path << " enthält Zeichen, die die Programm-ini (Windows-1252) nicht speichern kann: "
          << chars.join(QLatin1Char(' '))
          << "\nDas Programm fände die Datenbank dort nicht. Bitte einen Ordner ohne diese Zeichen wählen "
             "(oder die Datenbank mit --database an einen anderen Ort legen).\n";
    return false;
}

// The default action: a new program folder.
// Without given initials they come from the account name.
int setUpFolder(const QString &dir, const QString &dbFile, const std::optional<QString> &givenInitials)
{
    // runCommand builds the same path for its user commands; change both together, or users would
    // be looked for in a file the setup did not create.
    const QString userDb = dir + QStringLiteral("/system/user.db");
    const QString account = lb::WindowsUserName();
    if (account.isEmpty()) {
        err() << "Das Benutzerkonto dieses Prozesses ist nicht bekannt.\n";
        return 1;
    }
    const QString kuerzel = givenInitials.value_or(lb::InitialsForAccount(account));
    // Initials derived from the account name may be unusable. The user never typed them, so the
    // message asks for --initials, while given initials that fail get the exact reason from
    // initialsOk below.
    if (!givenInitials && !lb::ValidInitials(kuerzel)) {
        err() << "Bitte ein Kürzel mit --initials angeben.\n";
        return 1;
    }
    if (!initialsOk(kuerzel) || !fitsProgramIni(dbFile))
        return 1;
    QDir().mkpath(dir + QStringLiteral("/notiz"));

    QString error;
    // The user database stays a file below the program folder, also with a work-record database on a
    // server: whoever starts the same program file shares it.
    const bool onServer = lb::Db::isPostgresPath(dbFile);
    // Both files are checked before either is created, so a refused run leaves the existing
    // databases untouched. A server path is no file; its check for existing tables is made in
    // createServerTables.
    if (QFileInfo::exists(userDb) || (!onServer && QFileInfo::exists(dbFile))) {
        err() << "Eine Datenbank existiert bereits (" << (QFileInfo::exists(userDb) ? userDb : dbFile)
              << "); es wird nichts überschrieben.\n";
        return 1;
    }
    // Call this only after the work-record database was created by this run: on a server it drops
    // the program's tables with their contents, and otherwise it deletes the file. The failure
    // branch directly below returns without it, because the tables found there may belong to an
    // existing installation.
    auto removeWorkDb = [&] {
        if (onServer)
            dropServerTables(dbFile);
        else
            QFile::remove(dbFile);
    };
    if (onServer ? !createServerTables(dbFile, &error) : !createDatabase(dbFile, lb::Schema::Kind::Work, &error)) {
        err() << error << '\n';
        return 1;
    }
    if (!createDatabase(userDb, lb::Schema::Kind::User, &error)) {
        removeWorkDb();
        err() << error << '\n';
        return 1;
    }

    // First administrator and the matching employee, so the automatic logon finds both.
    bool ok = false;
    {
        // Two connection names are needed because both databases are open at the same time. The
        // block releases udb and wdb before the connections are removed, and before a failed run
        // deletes the files.
        const QString uc = QStringLiteral("lbinstall-user"), wc = QStringLiteral("lbinstall-work");
        if (lb::Db::openSqlite(uc, userDb, &error) && lb::Db::openDatabase(wc, dbFile, &error)) {
            QSqlDatabase udb = QSqlDatabase::database(uc), wdb = QSqlDatabase::database(wc);
            // The same initials go into the user and the employee row, which is what ties the two
            // together. The texts are cut to the column limits, so a long account name is
            // shortened instead of refused. The two inserts lie in different databases and share
            // no transaction; if either fails, both databases are removed below.
            ok = lb::UserAdmin::addUser(udb,
                                        {account.left(lb::UserAdmin::MaxLogin), account.left(lb::UserAdmin::MaxRealName),
                                         kuerzel, account.left(lb::UserAdmin::MaxAccount), true},
                                        &error) &&
                 lb::Db::exec(wdb,
                              QStringLiteral("INSERT INTO System_MA (Name, Vorname, Kuerzel, NrKreisvon, NrKreisbis, "
                                             "Aktiv, PManager) VALUES (?, '', ?, 100000, 199999, 1, 1)"),
                              {account.left(20), kuerzel}, &error);
            udb.close();
            wdb.close();
        }
        QSqlDatabase::removeDatabase(uc);
        QSqlDatabase::removeDatabase(wc);
    }
    if (!ok) {
        removeWorkDb();
        QFile::remove(userDb);
        err() << "Der erste Benutzer konnte nicht angelegt werden: " << error << '\n';
        return 1;
    }

    // The ini is written last, so it names a database only once both databases and the first
    // administrator exist. ProgramIni relies on the folder and ini name that main sets beforehand.
    lb::IniFile ini(lb::ProgramIni());
    ini.WriteString(QStringLiteral("db"), QStringLiteral("main"), dbFile);
    // A server's password never stands in the ini: libpq reads it from ~/.pgpass or the service file.
    if (!onServer)
        ini.WriteString(QStringLiteral("db"), QStringLiteral("pass"), QString());
    // An ini that already holds this setting keeps its value; the default is written only where
    // the key is missing.
    if (!ini.ValueExists(QStringLiteral("Optionen"), QStringLiteral("Standardtyp")))
        ini.WriteInteger(QStringLiteral("Optionen"), QStringLiteral("Standardtyp"), 2);
    if (!ini.Save()) {
        err() << "Die Programm-ini " << lb::ProgramIni() << " konnte nicht geschrieben werden: " << ini.error() << '\n';
        return 1;
    }
    out() << "Programmordner eingerichtet: " << dir << "\nLeistungsdatenbank: " << dbFile
          << "\nBenutzerdatenbank: " << userDb << "\nAdministrator: " << account << " (" << kuerzel
          << "), ohne Passwort: meldet sich über das Benutzerkonto an; für den Anmeldedialog mit\n  lbinstall --folder "
          << dir << " password " << account.left(lb::UserAdmin::MaxLogin) << "\nein Passwort setzen.\n";
    return 0;
}

// ---- password input -----------------------------------------------------------------------------

termios g_savedTerminal;

// Signal handler while the echo is off. It uses only tcsetattr and _exit, which are allowed in a
// handler; exit would run destructors and flush streams in the middle of interrupted code. The
// exit code follows the shell convention: SIGINT, number 2, gives 130.
void restoreTerminal(int sig)
{
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
    _exit(128 + sig);
}

// Returns false only if nothing could be read. An empty line counts as input and gives an empty
// string, and a last line without a newline is accepted too.
bool readLine(QString *line)
{
    std::string s;
    if (!std::getline(std::cin, s))
        return false;
    // getline removes the "\n" but leaves the "\r" of a Windows line end, which would otherwise
    // become part of the password: "abc\r\n" has to give "abc".
    if (!s.empty() && s.back() == '\r')
        s.pop_back();
    *line = QString::fromLocal8Bit(s.data(), qsizetype(s.size()));
    return true;
}

// One line from the terminal without echo; Ctrl+C restores the echo before the tool ends.
bool readHidden(const char *prompt, QString *line)
{
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    // This fails when standard input is no terminal; there is no echo to switch off then, and the
    // line is read plainly. On success the saved state is in place before the handlers that
    // restore it are installed.
    if (tcgetattr(STDIN_FILENO, &g_savedTerminal) != 0)
        return readLine(line);
    termios silent = g_savedTerminal;
    silent.c_lflag &= ~tcflag_t(ECHO);
    auto previousInt = std::signal(SIGINT, restoreTerminal);
    auto previousTerm = std::signal(SIGTERM, restoreTerminal);
    // TCSAFLUSH discards input typed but not yet read, so keys pressed before the prompt do not
    // end up in the password.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    const bool ok = readLine(line);
    // The echo comes back before the old handlers do, so a Ctrl+C between these steps cannot leave
    // the terminal silent. The user's Enter was not echoed either, hence the newline printed
    // afterwards.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    std::fputs("\n", stderr);
    return ok;
}

// Asked twice on a terminal; scripts pass one line on standard input.
bool readNewPassword(QString *password, QString *error)
{
    if (!isatty(STDIN_FILENO)) {
        if (readLine(password))
            return true;
        *error = QStringLiteral("Kein Passwort gelesen.");
        return false;
    }
    QString repeated;
    if (!readHidden("Neues Kennwort: ", password) || !readHidden("Wiederholung: ", &repeated)) {
        *error = QStringLiteral("Kein Passwort gelesen.");
        return false;
    }
    // On a mismatch the function fails, and runCommand then never reaches setPassword, so the
    // stored password stays as it was.
    if (*password != repeated) {
        *error = QStringLiteral("Eingaben stimmen nicht überein. Passwort wird nicht geändert.");
        return false;
    }
    return true;
}

// ---- user commands ------------------------------------------------------------------------------

bool parseFunctions(const QStringList &args, QList<int> *functions, QString *error)
{
    for (const QString &a : args) {
        bool ok = false;
        const int n = a.toInt(&ok);
        // Zero and negative numbers are refused along with text. The caller grants or revokes only
        // after the whole list has parsed, so "grant AB 12 x" changes nothing, although 12 is
        // already in the list by then.
        if (!ok || n <= 0) {
            *error = QStringLiteral("\"%1\" ist keine Funktionsnummer.").arg(a);
            return false;
        }
        functions->append(n);
    }
    return true;
}

const char *passwordText(const QString &stored)
{
    switch (lb::UserAdmin::passwordState(stored)) {
    case lb::UserAdmin::PasswordState::None:
        return "keins";
    case lb::UserAdmin::PasswordState::Legacy:
        return "alte Form (wird beim nächsten Wechsel ersetzt)";
    case lb::UserAdmin::PasswordState::Hash:
        return "gesetzt";
    }
    // Reached only for a value outside the enum; the switch has no default, so the compiler can
    // warn when a new state is not handled.
    return "";
}

bool list(QSqlDatabase db, QString *error)
{
    QList<lb::UserAdmin::User> users;
    if (!lb::UserAdmin::allUsers(db, &users, error))
        return false;
    if (users.isEmpty())
        out() << "Keine Benutzer.\n";
    for (const lb::UserAdmin::User &u : users) {
        out() << u.login << "  Kürzel " << u.initials << "  Name " << u.realName << "  Konto "
              << (u.account.isEmpty() ? QStringLiteral("-") : u.account) << "  Passwort " << passwordText(u.password)
              << '\n';
        // An administrator has all rights by role, so stored rights are neither read nor shown for
        // one.
        if (u.admin) {
            out() << "    Administrator: hat alle Rechte\n";
            continue;
        }
        // Maps a function number to how often it is stored for the user. QMap keeps its keys
        // sorted, so the rights print in ascending order; a count above 1 marks a duplicate entry,
        // which is reported as having no effect.
        QMap<int, int> rights;
        if (!lb::UserAdmin::storedRights(db, u.initials, &rights, error))
            return false;
        if (rights.isEmpty())
            out() << "    keine Rechte\n";
        for (auto it = rights.cbegin(); it != rights.cend(); ++it) {
            const char *text = lb::Right::describe(it.key());
            out() << "    " << it.key() << ' ' << (text ? QString::fromUtf8(text) : QStringLiteral("(unbekannt)"));
            if (it.value() > 1)
                out() << "  -- " << it.value() << "-mal eingetragen, wirkt darum nicht (grant repariert)";
            out() << '\n';
        }
    }
    return true;
}

// main fills this by position, and the four strings have the same type: a changed order of fields
// would compile and silently swap, for example, name and initials.
struct UserOptions {
    QString login, name, initials, account;
    bool admin = false;
};

// Expects arguments that passed commandShapeOk: args.first() and args.at(1) are read here without
// a check of their own. Returns the process exit code, 0 or 1.
int runCommand(const QString &dir, const QStringList &args, const UserOptions &opt)
{
    const QString command = args.first();
    const bool rights = command == QLatin1String("grant") || command == QLatin1String("revoke");
    // Initials are checked before the database is opened. The rights test stands in front of
    // args.at(1) because "list" has no second argument.
    if ((command == QLatin1String("user") && !initialsOk(opt.initials)) || (rights && !initialsOk(args.at(1))))
        return 1;
    QString error;
    const QString conn = QStringLiteral("lbinstall-users");
    const QString userDb = dir + QStringLiteral("/system/user.db");
    if (!lb::Db::openSqlite(conn, userDb, &error)) {
        err() << error << "\nZuerst den Programmordner einrichten: lbinstall --folder " << dir << '\n';
        return 1;
    }
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::database(conn);
        if (command == QLatin1String("user")) {
            ok = lb::UserAdmin::addUser(db, {opt.login, opt.name, opt.initials, opt.account, opt.admin}, &error);
            if (ok)
                out() << "Benutzer " << opt.login.trimmed() << " angelegt (ohne Passwort).\n";
        } else if (command == QLatin1String("password")) {
            QString password;
            ok = readNewPassword(&password, &error) && lb::UserAdmin::setPassword(db, args.at(1), password, &error);
            if (ok)
                out() << "Passwort von " << args.at(1) << " gesetzt.\n";
        } else if (rights) {
            QList<int> functions;
            ok = parseFunctions(args.mid(2), &functions, &error) &&
                 (command == QLatin1String("grant") ? lb::UserAdmin::grant(db, args.at(1), functions, &error)
                                                    : lb::UserAdmin::revoke(db, args.at(1), functions, &error));
        } else {
            // Only "list" can arrive here, since commandShapeOk has already turned unknown
            // commands away. A new command needs a branch above as well as a shape there.
            ok = list(db, &error);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(conn);
    if (!ok) {
        err() << error << '\n';
        return 1;
    }
    return 0;
}

// The positional arguments fit the command.
bool commandShapeOk(const QStringList &args)
{
    // Needs at least one argument. The sizes include the command itself: "grant AB 12" has 3, the
    // minimum, while "user add" has exactly 2 because its details come as options.
    const QString c = args.first();
    if (c == QLatin1String("user"))
        return args.size() == 2 && args.at(1) == QLatin1String("add");
    if (c == QLatin1String("password"))
        return args.size() == 2;
    if (c == QLatin1String("grant") || c == QLatin1String("revoke"))
        return args.size() >= 3;
    if (c == QLatin1String("list"))
        return args.size() == 1;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lbinstall"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Richtet einen Programmordner ein (Datenbanken, Programm-ini, erster Administrator) und pflegt Benutzer.\n\n"
        "Befehle (ohne Befehl: Programmordner einrichten):\n"
        "  user add --login NAME --name \"VOLLER NAME\" --initials KÜRZEL [--account KONTO] [--admin]\n"
        "  password NAME         Passwort setzen (am Terminal verdeckt gefragt, sonst eine Zeile der Eingabe)\n"
        "  grant KÜRZEL NR...    Rechte erteilen\n"
        "  revoke KÜRZEL NR...   Rechte entziehen\n"
        "  list                  Benutzer und Rechte zeigen"));
    p.addHelpOption();
    QCommandLineOption folder(QStringLiteral("folder"), QStringLiteral("Programmordner (Vorgabe: Ordner dieses Werkzeugs)."),
                              QStringLiteral("dir"));
    QCommandLineOption database(QStringLiteral("database"),
                                QStringLiteral("Datei der Leistungsdatenbank (Vorgabe: <Programmordner>/daten/leistungsbogen.db) "
                                               "oder eine vorhandene, leere PostgreSQL-Datenbank: postgresql://rechner/datenbank "
                                               "oder service=name (ohne Passwort; es steht in ~/.pgpass)."),
                                QStringLiteral("path"));
    QCommandLineOption program(QStringLiteral("program"), QStringLiteral("Name der Programmdatei (Vorgabe: leistungsbogen)."),
                               QStringLiteral("name"), QStringLiteral("leistungsbogen"));
    QCommandLineOption initials(QStringLiteral("initials"),
                                QStringLiteral("Kürzel des ersten Administrators, bei \"user add\" des neuen Benutzers."),
                                QStringLiteral("kuerzel"));
    QCommandLineOption login(QStringLiteral("login"), QStringLiteral("user add: Anmeldename."), QStringLiteral("name"));
    QCommandLineOption name(QStringLiteral("name"), QStringLiteral("user add: voller Name."), QStringLiteral("text"));
    QCommandLineOption account(QStringLiteral("account"),
                               QStringLiteral("user add: Benutzerkonto für die automatische Anmeldung."),
                               QStringLiteral("konto"));
    QCommandLineOption admin(QStringLiteral("admin"), QStringLiteral("user add: Administrator (hat alle Rechte)."));
    p.addOptions({folder, database, program, initials, login, name, account, admin});
    p.addPositionalArgument(QStringLiteral("befehl"), QStringLiteral("user add | password | grant | revoke | list"),
                            QStringLiteral("[befehl ...]"));
    // Handles --help and unknown options itself and ends the process in those cases, so the code
    // below sees only options that parsed.
    p.process(app);

    // The default folder comes from applicationDirPath, which needs the application object created
    // above. The path is made absolute because it is handed on as the program folder and becomes
    // the base of the database paths.
    const QString dir = QDir(p.isSet(folder) ? p.value(folder) : QCoreApplication::applicationDirPath()).absolutePath();
    lb::SetProgramFolder(dir);
    lb::SetProgramIniName(p.value(program));
    const QStringList args = p.positionalArguments();
    const bool userAdd = !args.isEmpty() && args.first() == QLatin1String("user");

    if (!args.isEmpty() && !commandShapeOk(args)) {
        err() << "Unbekannter oder unvollständiger Befehl: " << args.join(QLatin1Char(' ')) << "\n\n" << p.helpText();
        return 2;
    }
    // --initials is missing from this list on purpose: the folder setup takes it as well as "user
    // add". Wrong usage ends with code 2, while a command that fails in its work returns 1.
    for (const QCommandLineOption *o : {&login, &name, &account, &admin}) {
        if (p.isSet(*o) && !userAdd) {
            err() << "--" << o->names().first() << " gilt nur für \"user add\".\n";
            return 2;
        }
    }
    if (!args.isEmpty() && p.isSet(database)) {
        err() << "--database gilt nur beim Einrichten des Programmordners.\n";
        return 2;
    }
    if (args.isEmpty()) {
        const QString given = p.value(database).trimmed();
        // A server address must pass through unchanged, since absoluteFilePath would turn it into
        // a file path below the current folder. A relative file name is resolved against the
        // folder the tool was started in: "a.db" from /srv becomes /srv/a.db, which stays valid in
        // the ini wherever the program is started.
        const QString dbFile = !p.isSet(database)               ? dir + QStringLiteral("/daten/leistungsbogen.db")
                               : lb::Db::isPostgresPath(given) ? given
                                                               : QFileInfo(given).absoluteFilePath();
        // nullopt means that the option was not given, and the initials are derived from the
        // account. An option given with an empty value is still a value and goes through the check
        // for given initials.
        return setUpFolder(dir, dbFile, p.isSet(initials) ? std::optional(p.value(initials)) : std::nullopt);
    }
    return runCommand(dir, args, {p.value(login), p.value(name), p.value(initials), p.value(account), p.isSet(admin)});
}
