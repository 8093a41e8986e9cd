// The print procedures: rights, messages, print dialog or direct print, preview, PDF names and folder.
#include "core/data/Data.h"
#include "core/data/Db.h"
#include "core/app/Globals.h"
#include "core/data/Prompter.h"
#include "core/data/Ptools.h"
#include "core/app/WindowRegistry.h"
#include "core/controls/EntryEdit.h"
#include "reports/PrevForm.h"
#include "reports/PrintProcedures.h"
#include "records/Stdneu.h"
#include "reports/PrintSetup.h"
#include "reports/engine/ReportOutput.h"
#include "reports/ReportPreview.h"
#include "tst_reportengine/PdfProbe.h"
#include "support/WorkRecordFixture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QTimeEdit>
#include <QTimer>
#include <QtTest>

using namespace lb;
using namespace lbtest;

namespace {

// Fills the database for each test. Project 7 has a record with text and a hardware item, project
// 8 a record of type 1, project 9 a customer whose name begins with a dot. Record 14 belongs to no
// project.
void seed(QSqlDatabase db)
{
    const QStringList sql{
        "INSERT INTO System_MA (id, Name, Vorname, Kuerzel, Aktiv) VALUES (1, 'Adler', 'Anna', 'HM', 1)",
        "UPDATE Adr SET NAME1 = 'Müller/Söhne: Bau' WHERE KDNR = 10001",
        "UPDATE Adr SET NAME1 = '.versteckt' WHERE KDNR = 10002",
        "INSERT INTO Projekt (id, Nr, adrKdnr, Titel, Mitarbeiter) VALUES (7, 501, 10001, 'Netz', 1)",
        "INSERT INTO Projekt (id, Nr, adrKdnr, Titel, Mitarbeiter) VALUES (8, 502, 10002, 'Nur Anfahrt', 1)",
        "INSERT INTO Projekt (id, Nr, adrKdnr, Titel, Mitarbeiter) VALUES (9, 503, 10002, 'Zwei', 1)",
        "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, DauerReal, DauerAbrechnung, "
        "Inhalt) VALUES (11, 4711, 10001, 7, 1, 2, '2024-01-15 08:00:00', '2024-01-15 09:00:00', 1, 1, 'Server')",
        "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, DauerReal, DauerAbrechnung) "
        "VALUES (12, 4712, 10002, 8, 1, 1, '2024-01-15 08:00:00', '2024-01-15 09:00:00', 1, 1)",
        "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, DauerReal, DauerAbrechnung) "
        "VALUES (13, 4713, 10002, 9, 1, 2, '2024-01-15 08:00:00', '2024-01-15 09:00:00', 1, 1)",
        "INSERT INTO Std (id, Nr, adrkdnr, ProjektID, Mitarbeiter, Typ, Datum, DatumEnde, DauerReal, DauerAbrechnung, "
        "Inhalt) VALUES (14, 4714, 10003, 0, 1, 2, '2024-01-16 08:00:00', '2024-01-16 08:06:00', 0.1, 0.1, 'Notiz')",
        "INSERT INTO projekt_hardware (id, projektid, Hardware, VK, Artnr, Anzahl) VALUES (1, 7, 'Switch', 99.5, 'A1', 2)",
    };
    // A failing QVERIFY2 records the failure and leaves seed() alone, skipping the remaining
    // statements; the caller carries on.
    for (const QString &s : sql)
        QVERIFY2(Db::exec(db, s), qPrintable(s));
}

// The macro has to be a string literal, as it is joined with the path at compile time.
const QString HostileFiles = QStringLiteral(LB_SOURCE_DIR_DEFAULT "/tests/files/hostile-rtf/");

} // namespace

// Each test gets a fresh environment with its own database and folder. Most tests route printing
// through redirectPrinting() and then read the two counters, the recorded messages and the text of
// the PDF.
class TstPrintProcs : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests. Those that open a window by its registered name depend on it.
    void initTestCase() { RegisterReportWindows(); }
    void init();
    void cleanup();
    void pdfNames_data();
    void pdfNames();
    void statementPdfPath();
    void statementPdfNameStaysInFolder();
    void emptyPdfFolderAsks();
    void pdfBatchNames();
    void noRowsNoOutput_data();
    void noRowsNoOutput();
    void directPrintWithoutDialog();
    void cancelledDialogPrintsNothing();
    void statementPreview();
    void workRecordSheet();
    void workRecordRightRefused();
    void hoursWithoutProjectPrint_data();
    void hoursWithoutProjectPrint();
    void hardwareListPdf();
    void openHoursRegistered();
    void hoursReportDispatch_data();
    void hoursReportDispatch();
    void hoursReportChoice();
    void noCustomerWindowNoPreset();
    void letterheadFiles_data();
    void letterheadFiles();

private:
    // Sends printing into `file`; counts the dialogs shown and answers them with `accept`.
    void redirectPrinting(const QString &file, bool accept);
    // Held by pointer so that init() can build it anew and cleanup() can destroy it at a chosen
    // moment.
    std::unique_ptr<wrfixture::WindowEnvBase> env;
    // Counts dialogs shown through the function that redirectPrinting() installs. It stays 0 in a
    // test that does not call it.
    int dialogs = 0;
    // Counts prints that got as far as the printer hook, that is, past the dialog where there is
    // one.
    int printed = 0;
};

void TstPrintProcs::init()
{
    // Comes first, because the lines below use its prompter and its folder.
    env = std::make_unique<wrfixture::WindowEnvBase>(seed);
    setPrompter(&env->prompter);
    // Makes type 1 the travel type. In seed() this applies to record 12, the one record of project
    // 8, which noRowsNoOutput() relies on.
    Data->TravelTypeId = 1;
    PdfFolder = env->folder.file(QStringLiteral("pdf"));
    // The folder is created here, so the tests can expect PDFs in it without a question to the
    // user.
    QDir().mkpath(PdfFolder);
    // The test object is shared by all tests, so counts from the previous one would otherwise
    // carry over.
    dialogs = printed = 0;
    // A single made-up name, so that printing does not stop for want of a printer, whatever the
    // machine has installed.
    SetPrinterNamesSource([] { return QStringList{QStringLiteral("Testdrucker")}; });
}

void TstPrintProcs::cleanup()
{
    SetPrinterNamesSource(nullptr);
    SetPrintDialogFunction(nullptr);
    SetPrinterHook(nullptr);
    // The prompter is a member of the environment. The global pointer has to be cleared before the
    // environment goes, or it would point to freed memory.
    setPrompter(nullptr);
    PdfFolder.clear();
    // Last, after the global settings that refer to the environment have been cleared.
    env.reset();
}

// Both functions stay installed after this call returns, so they hold the file name and the answer
// by value. They reach the counters through this and are removed in cleanup().
void TstPrintProcs::redirectPrinting(const QString &file, bool accept)
{
    SetPrintDialogFunction([this, accept](QPrinter &, int, QWidget *) {
        // Counted before the answer is given, so a refused dialog counts as shown.
        ++dialogs;
        return accept;
    });
    SetPrinterHook([this, file](QPrinter &printer, const QString &) {
        ++printed;
        // Replaces whatever output was set before, so the print always ends in the given file.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
    });
}

void TstPrintProcs::pdfNames_data()
{
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    // The pattern is customer, hyphen, title and ".pdf". Letters such as ü, spaces and dots inside
    // the name stay.
    QTest::newRow("plain") << "Müller GmbH" << "Abrechnung 1.2024" << "Müller GmbH-Abrechnung 1.2024.pdf";
    // The customer holds four of the characters, the quote, #, * and /, and the title six: the
    // colon, both angle brackets, the question mark, the backslash and the bar. Each becomes one
    // underscore.
    QTest::newRow("ten characters") << "a\"b#c*d/e" << ":f<g>h?i\\j|k" << "a_b_c_d_e-_f_g_h_i_j_k.pdf";
    // Replacing the slashes is enough to make this a plain file name. The dots may stay, since
    // without a separator they no longer lead to a parent folder.
    QTest::newRow("dots in title") << "Kunde" << "../../etc" << "Kunde-.._.._etc.pdf";
    // A name with a leading dot is hidden on Unix systems, so the dot is replaced.
    QTest::newRow("leading dot") << ".bashrc" << "x" << "_bashrc-x.pdf";
    // Just the first dot changes: ".." becomes "_.", then follow the hyphen, an empty title and
    // the extension.
    QTest::newRow("only dots") << ".." << "" << "_.-.pdf";
    // Two empty parts still give a usable name, because the hyphen remains.
    QTest::newRow("empty") << "" << "" << "-.pdf";
    QTest::newRow("control characters") << "A\nB" << "C\tD" << "A_B-C_D.pdf";
    // Invisible direction marks would let a name display as another one.
    QTest::newRow("right-to-left override") << QStringLiteral("Rechnung\u202Efdp.exe") << "x" << "Rechnung_fdp.exe-x.pdf";
    // Eleven characters, six in the customer and five in the title. Together with U+202E from the
    // row above they make up the twelve direction controls of Unicode.
    QTest::newRow("every direction control")
        << QStringLiteral("a\u061Cb\u200Ec\u200Fd\u202Ae\u202Bf\u202Cg") << QStringLiteral("h\u202Di\u2066j\u2067k\u2068l\u2069m")
        << "a_b_c_d_e_f_g-h_i_j_k_l_m.pdf";
    // Their neighbours in Unicode stay: the hyphen U+2010 and the narrow space U+202F of "z. B.".
    QTest::newRow("neighbours kept") << QStringLiteral("Meyer\u2010Schulz") << QStringLiteral("z.\u202FB.")
                                     << QStringLiteral("Meyer\u2010Schulz-z.\u202FB..pdf");
}

void TstPrintProcs::pdfNames()
{
    QFETCH(QString, customer);
    QFETCH(QString, title);
    QFETCH(QString, name);
    QCOMPARE(PdfFileName(customer, title), name);
}

void TstPrintProcs::statementPdfPath()
{
    // Starts with some old text, so the check also shows that the procedure replaces what the
    // caller had in the variable.
    QString pdf = QStringLiteral("alt");
    // Mode 2 writes a PDF; noRowsNoOutput_data() names the three modes. The last argument returns
    // the full path.
    ProjektabrechnungAusgeben(7, QStringLiteral("Projekt 1/2024"), 2, false, pdf);
    // Slash and colon of "Müller/Söhne: Bau" become underscores, as does the slash in the title.
    // The space after the colon stays.
    const QString expected = PdfFolder + QStringLiteral("/Müller_Söhne_ Bau-Projekt 1_2024.pdf");
    QCOMPARE(pdf, expected);
    QVERIFY(QFile::exists(expected));
    const QString text = folded(pdfText(pdf));
    // Inside the document the title keeps its slash; the replacement concerns the file name alone.
    QVERIFY(text.contains("Projekt 1/2024"));
    QVERIFY(text.contains("Server"));
    QVERIFY(env->prompter.shown.isEmpty());
}

void TstPrintProcs::statementPdfNameStaysInFolder()
{
    QString pdf;
    // Both parts are awkward here: the customer of project 9 is called ".versteckt" and the title
    // tries to climb two folders up.
    ProjektabrechnungAusgeben(9, QStringLiteral("../../x"), 2, false, pdf);
    QCOMPARE(pdf, PdfFolder + QStringLiteral("/_versteckt-.._.._x.pdf"));
    QVERIFY(QFile::exists(pdf));
    // Hidden files are listed too, so a second file or one with a leading dot would show up.
    QCOMPARE(QDir(PdfFolder).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(pdf).fileName()});
}

void TstPrintProcs::emptyPdfFolderAsks()
{
    const QString chosen = env->folder.file(QStringLiteral("gewaehlt"));
    QDir().mkpath(chosen);
    PdfFolder.clear();
    // Queues the answer to the question for a folder. It is used up by the first call, so the
    // second one below finds none.
    env->prompter.texts << chosen;
    QString pdf;
    ProjektabrechnungAusgeben(9, QStringLiteral("T"), 2, false, pdf);
    QCOMPARE(pdf, chosen + QStringLiteral("/_versteckt-T.pdf"));
    QVERIFY(QFile::exists(pdf));
    // The answer is kept in the global setting, so the next PDF goes to the same folder without
    // asking.
    QCOMPARE(PdfFolder, chosen);

    // Cancelled: nothing written anywhere.
    PdfFolder.clear();
    // With no answer queued, the question counts as cancelled.
    ProjektabrechnungAusgeben(9, QStringLiteral("U"), 2, false, pdf);
    // The variable still held the path of the first PDF. It must be emptied, or the caller would
    // take that file for the new one.
    QVERIFY(pdf.isEmpty());
    // An empty folder name joined with "/" and the file name would point to the root of the file
    // system.
    QVERIFY(!QFile::exists(QStringLiteral("/_versteckt-U.pdf")));
}

// Within a batch no PDF replaces one the batch wrote; outside, a file is replaced as ever.
void TstPrintProcs::pdfBatchNames()
{
    // Writes a statement for project 9 and returns the bare file name, which makes the numbering
    // easy to compare.
    const auto statement = [](const QString &title) {
        QString pdf;
        ProjektabrechnungAusgeben(9, title, 2, false, pdf);
        return QFileInfo(pdf).fileName();
    };
    {
        // The batch lasts as long as this object. It needs a name: an unnamed temporary would end
        // on the same line.
        const PdfBatch batch;
        QCOMPARE(statement(QStringLiteral("T")), QStringLiteral("_versteckt-T.pdf"));
        // The first file keeps its plain name, and counting begins with 2 at the second.
        QCOMPARE(statement(QStringLiteral("T")), QStringLiteral("_versteckt-T (2).pdf"));
        // Letter case does not tell files apart on a Windows share.
        QCOMPARE(statement(QStringLiteral("t")), QStringLiteral("_versteckt-t (3).pdf"));
        // This title produces the very name the second statement received. It is treated as a name
        // of its own and gets its own "(2)" behind it.
        QCOMPARE(statement(QStringLiteral("T (2)")), QStringLiteral("_versteckt-T (2) (2).pdf"));
        // The hardware list and the surcharge statement take part as well.
        HardwarelistePDF(7, QStringLiteral("T"), QStringLiteral("_versteckt"), QStringLiteral("501 Netz"));
        // The number is 4 because "t (3)" counts in the same series as "T", while "T (2) (2)"
        // belongs to another one.
        QVERIFY(QFile::exists(PdfFolder + QStringLiteral("/_versteckt-T (4).pdf")));
        QString surcharge;
        // The customer is passed already in its cleaned form, so the name meets those written
        // before.
        AufschlagsabrechnungAusgeben(9, QStringLiteral("T"), QStringLiteral("_versteckt"), 2, surcharge);
        QCOMPARE(QFileInfo(surcharge).fileName(), QStringLiteral("_versteckt-T (5).pdf"));
        {
            const PdfBatch inner; // leaves the naming to the outer batch
            QCOMPARE(statement(QStringLiteral("T")), QStringLiteral("_versteckt-T (6).pdf"));
            // The file written while the inner batch existed is counted by the outer one.
            QCOMPARE(inner.written(), 0);
        }
        // Seven files: T, T (2), t (3), T (2) (2), T (4), T (5) and T (6). All but the first carry
        // an addition, hence six renamed.
        QCOMPARE(batch.written(), 7);
        QCOMPARE(batch.renamed(), 6);
        QVERIFY(batch.summary().startsWith(
            QStringLiteral("7 PDF-Dateien wurden in %1 geschrieben.\n6 davon tragen einen Zusatz wie \" (2)\"")
                .arg(QDir::toNativeSeparators(QDir(PdfFolder).absolutePath()))));
    }
    QCOMPARE(statement(QStringLiteral("T")), QStringLiteral("_versteckt-T.pdf"));
    // Still seven: the statement written after the batch replaced the plain "_versteckt-T.pdf" and
    // did not add a file.
    QCOMPARE(QDir(PdfFolder).entryList(QDir::Files).size(), 7);
    QVERIFY(env->prompter.shown.isEmpty());
    const PdfBatch none;
    // A batch that wrote nothing has nothing to report, so its summary is empty.
    QVERIFY(none.summary().isEmpty());
}

void TstPrintProcs::noRowsNoOutput_data()
{
    QTest::addColumn<int>("modus");
    QTest::newRow("preview") << 0;
    QTest::newRow("print") << 1;
    QTest::newRow("pdf") << 2;
}

void TstPrintProcs::noRowsNoOutput()
{
    QFETCH(int, modus);
    // The dialog would be accepted, so if printing did start, both counters would show it.
    redirectPrinting(env->folder.file(QStringLiteral("p.pdf")), true);
    QString pdf = QStringLiteral("alt");
    // Project 8 holds only travel-type records.
    ProjektabrechnungAusgeben(8, QStringLiteral("T"), modus, true, pdf);
    // With no rows the path comes back empty in each of the three modes, not with the caller's old
    // text.
    QVERIFY(pdf.isEmpty());
    // Exactly one message, so the preview and the print do not add one of their own.
    QCOMPARE(env->prompter.shown.size(), 1);
    QCOMPARE(env->prompter.shown.at(0).kind, MsgKind::Plain);
    QCOMPARE(env->prompter.shown.at(0).text, QStringLiteral("Keine Daten im Zeitraum"));
    QCOMPARE(dialogs + printed, 0);
    QVERIFY(QDir(PdfFolder).entryList(QDir::Files).isEmpty());
}

void TstPrintProcs::directPrintWithoutDialog()
{
    const QString out = env->folder.file(QStringLiteral("druck.pdf"));
    redirectPrinting(out, true);
    QString pdf = QStringLiteral("alt");
    // Mode 1 prints, and the false after it leaves out the dialog.
    ProjektabrechnungAusgeben(7, QStringLiteral("Direkt"), 1, false, pdf);
    QCOMPARE(dialogs, 0);
    QCOMPARE(printed, 1);
    // A path is returned for mode 2 alone; a print clears the variable.
    QVERIFY(pdf.isEmpty());
    QVERIFY(pdfText(out).contains("Direkt"));
}

void TstPrintProcs::cancelledDialogPrintsNothing()
{
    redirectPrinting(env->folder.file(QStringLiteral("nie.pdf")), false);
    QString pdf;
    ProjektabrechnungAusgeben(7, QStringLiteral("Dialog"), 1, true, pdf);
    QCOMPARE(dialogs, 1);
    // The hook comes after the dialog, so a refusal leaves this at 0 and no file is written.
    QCOMPARE(printed, 0);
    // Cancelling is the user's own decision and brings no message.
    QVERIFY(env->prompter.shown.isEmpty());
}

void TstPrintProcs::statementPreview()
{
    // Read again after the window has closed, so it has to keep hold of the pages itself.
    PreparedPtr seen;
    QString caption;
    // Reads the preview window's pages once generated and closes it.
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] {
        // Looks through the top-level windows on each tick. As long as the window has no pages yet
        // nothing happens, and the next tick tries again.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<TPrevForm *>(w); f && f->Preview->pages()) {
                seen = f->Preview->pages();
                caption = f->windowTitle();
                f->close();
            }
    });
    // Must run before the call below, which in preview mode returns only when the window is
    // closed.
    timer.start(20);
    QString pdf;
    ProjektabrechnungAusgeben(7, QStringLiteral("Vorschau-Titel"), 0, true, pdf);
    // Stops the test here if no window was seen; the next line would follow a null pointer.
    QVERIFY(seen);
    QCOMPARE(seen->title, QStringLiteral("Vorschau-Titel"));
    QVERIFY(pdf.isEmpty());
}

void TstPrintProcs::workRecordSheet()
{
    // The administrator flag grants the right to print. workRecordRightRefused() runs the same
    // call without it.
    SLogon->AdminFlag = true;
    const QString out = env->folder.file(QStringLiteral("sheet.pdf"));
    redirectPrinting(out, true);
    ArbeitsnachweisDrucken(11, 4711, false, false);
    QCOMPARE(dialogs, 1);
    QVERIFY(pdfText(out).contains("Server"));

    ArbeitsnachweisDrucken(999, 999, false, true);
    // seed() has no record 999. The counter keeps its 1 from the first call, so no dialog was
    // offered for a sheet that does not exist.
    QCOMPARE(dialogs, 1);
    QVERIFY(!env->prompter.shown.isEmpty());
    QCOMPARE(env->prompter.shown.last().kind, MsgKind::Information);
    QCOMPARE(env->prompter.shown.last().text, QStringLiteral("Kein Stundennachweis vorhanden!"));
}

void TstPrintProcs::workRecordRightRefused()
{
    SLogon->AdminFlag = false;
    redirectPrinting(env->folder.file(QStringLiteral("x.pdf")), true);
    ArbeitsnachweisDrucken(11, 4711, false, false);
    QCOMPARE(dialogs + printed, 0);
    // The refusal has to be told to the user, not just carried out in silence.
    QVERIFY(!env->prompter.shown.isEmpty());
    // Record 11 does exist. A refusal must not look like a missing record, so that text may not
    // appear.
    for (const auto &e : env->prompter.shown)
        QVERIFY(e.text != QStringLiteral("Kein Stundennachweis vorhanden!"));
}

void TstPrintProcs::hoursWithoutProjectPrint_data()
{
    QTest::addColumn<bool>("mitText");
    QTest::newRow("with text") << true;
    QTest::newRow("without text") << false;
}

void TstPrintProcs::hoursWithoutProjectPrint()
{
    QFETCH(bool, mitText);
    const QString out = env->folder.file(QStringLiteral("ohne.pdf"));
    redirectPrinting(out, true);
    StundenOhneProjektDrucken(10003, QStringLiteral("Stunden ohne Projekt"), false, mitText);
    QCOMPARE(printed, 1);
    QCOMPARE(pdfPages(out), 1);
    const QString text = folded(pdfText(out));
    QVERIFY(text.contains("Stunden ohne Projekt"));
    // Record 14 runs from 08:00 to 08:06, which is 0.1 hours: shown with a decimal comma, and 0.1
    // times 60 gives the 6 minutes.
    QVERIFY(text.contains("0,10 h (6 Min)"));
    // Compares the two truth values, so one line checks that the text is there with the option and
    // missing without it.
    QCOMPARE(text.contains("Notiz"), mitText);
}

void TstPrintProcs::hardwareListPdf()
{
    HardwarelistePDF(7, QStringLiteral("Hardware-Liste"), QStringLiteral("Kunde: A|B"), QStringLiteral("501 Netz"));
    // The colon and the bar in the customer's name become underscores, the space stays. The
    // procedure returns no path, so the test builds it.
    const QString file = PdfFolder + QStringLiteral("/Kunde_ A_B-Hardware-Liste.pdf");
    QVERIFY(QFile::exists(file));
    const QString text = folded(pdfText(file));
    QVERIFY(text.contains("Switch"));
    // The price is stored as 99.5 and printed with two decimals, a comma and the euro sign.
    QVERIFY(text.contains("99,50 €"));
    QVERIFY(text.contains("501 Netz"));
}

void TstPrintProcs::openHoursRegistered()
{
    // Rests on RegisterReportWindows() in initTestCase(). The opener for the hours report is
    // exercised by the tests that follow.
    QVERIFY(HasWindowOpener(QLatin1String(WindowName::OpenHoursReport)));
    QVERIFY(HasWindowOpener(QLatin1String(WindowName::DesignFilterReport)));
}

void TstPrintProcs::hoursReportDispatch_data()
{
    QTest::addColumn<int>("projectId");
    QTest::addColumn<int>("typ");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("absent");
    // A project id other than 0 leads to the project statement; with 0 the type decides whether
    // the text is printed.
    QTest::newRow("project statement") << 7 << 0 << "Server" << "Notiz";
    QTest::newRow("hours without project, with text") << 0 << 1 << "Notiz" << "Server";
    // Without the text the record can be recognised by its duration alone.
    QTest::newRow("hours without project, no text") << 0 << 0 << "0,10 h (6 Min)" << "Notiz";
}

void TstPrintProcs::hoursReportDispatch()
{
    QFETCH(int, projectId);
    QFETCH(int, typ);
    QFETCH(QString, expected);
    QFETCH(QString, absent);
    const QString out = env->folder.file(QStringLiteral("bericht.pdf"));
    redirectPrinting(out, true);
    QString caption;
    // Set up before the window is opened, because that call does not return until the dialog has
    // ended. The callback fills in the dialog from inside; the cast relies on the dialog being a
    // TFStdneu.
    wrfixture::Runner runner([&](QDialog &d) {
        auto &dlg = static_cast<TFStdneu &>(d);
        caption = dlg.windowTitle();
        dlg.CustomerKdNr = 10003;
        dlg.ProjectId = projectId;
        dlg.Titel->setText(QStringLiteral("Bericht X"));
        // Index 1 of the target is the print. hoursReportChoice() reads the same field back as
        // choice.target.
        dlg.Ziel->SetItemIndex(1);
        dlg.Typ->SetItemIndex(typ);
        dlg.accept();
    });
    QVERIFY(OpenRegisteredWindow(QLatin1String(WindowName::HoursReport)));
    QCOMPARE(caption, QStringLiteral("Stunden-Bericht drucken"));
    QCOMPARE(dialogs, 1); // printed with the dialog
    const QString text = folded(pdfText(out));
    QVERIFY2(text.contains(expected), qPrintable(text));
    QVERIFY(text.contains("Bericht X"));
    // The text of the other kind of record must be missing, so a report that simply printed
    // everything would fail.
    QVERIFY(!text.contains(absent));
}

void TstPrintProcs::hoursReportChoice()
{
    QString caption, customer;
    // Each value starts as the opposite of what is expected. If the callback did not run, the
    // check below would fail.
    bool timeShown = true, employeeShown = true, targetShown = false, typeShown = false;
    wrfixture::Runner runner([&](QDialog &d) {
        auto &dlg = static_cast<TFStdneu &>(d);
        caption = dlg.windowTitle();
        customer = dlg.sKunde->text();
        // isVisible() is true only while the dialog itself is on screen, so visibility is read in
        // here and compared later.
        timeShown = dlg.Zeit->isVisible();
        employeeShown = dlg.Mitarbeiter->isVisible();
        targetShown = dlg.Ziel->isVisible();
        typeShown = dlg.Typ->isVisible();
        dlg.ProjectId = 7;
        dlg.ProjectNr = 501;
        dlg.Titel->setText(QStringLiteral("Bericht Y"));
        dlg.Ziel->SetItemIndex(0);
        dlg.Typ->SetItemIndex(1);
        dlg.accept();
    });
    HoursReportChoice choice;
    QVERIFY(ChooseHoursReport(10003, &choice));
    QCOMPARE(caption, QStringLiteral("Stunden-Bericht drucken"));
    // The dialog was given just the number 10003 and has looked up the name for its display.
    QCOMPARE(customer, QStringLiteral("10003: Drei"));
    QVERIFY(!timeShown && !employeeShown && targetShown && typeShown);
    QCOMPARE(choice.customerKdNr, 10003);
    QCOMPARE(choice.projectId, 7);
    QCOMPARE(choice.projectNr, 501);
    QCOMPARE(choice.title, QStringLiteral("Bericht Y"));
    QCOMPARE(choice.target, 0);
    QCOMPARE(choice.type, 1);

    // Cancelled: the choice stays as it was.
    wrfixture::Runner cancel([](QDialog &d) { static_cast<TFStdneu &>(d).Titel->setText(QStringLiteral("neu")); });
    // The callback changes the title but does not accept, so the dialog ends as cancelled and the
    // function returns false.
    QVERIFY(!ChooseHoursReport(-1, &choice));
    // The title typed before cancelling must not reach the caller's structure.
    QCOMPARE(choice.title, QStringLiteral("Bericht Y"));
    QCOMPARE(choice.customerKdNr, 10003);
}

void TstPrintProcs::noCustomerWindowNoPreset()
{
    // The module's customer table has a current row, but no customer window shows it.
    QVERIFY(FAdr.isNull());
    Data->Adr->Open();
    // Confirms the precondition: with an empty table the -1 below would prove nothing.
    QVERIFY(!Data->Adr->IsEmpty());
    QCOMPARE(OpenCustomerKdNr(), -1);
    // Starts at 0, which differs from the expected -1, so a callback that did not run is noticed.
    int preset = 0;
    wrfixture::Runner runner([&](QDialog &d) { preset = static_cast<TFStdneu &>(d).CustomerKdNr; });
    // The result tells that a window was opened. It is true although the dialog is not accepted
    // here.
    QVERIFY(OpenRegisteredWindow(QLatin1String(WindowName::HoursReport)));
    QCOMPARE(preset, -1);
    QCOMPARE(dialogs + printed, 0);
}

// Letterhead and footer files as they come from outside, printed on the work-record sheet: what is read
// prints, what is no text is left out with one message naming the file, font sizes stay 1 to 1638 pt.
// Letterhead and footer files as they come from outside, printed on the work-record sheet: what is read
// prints, what is no text is left out with one message naming the file. (Font sizes: tst_rtf.)
void TstPrintProcs::letterheadFiles_data()
{
    QTest::addColumn<QStringList>("files"); // "<name in the design folder>=<file of hostile-rtf>"
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<QString>("message"); // part of the one warning; empty: none
    // If the byte-order mark hid the start of the RTF, the file would print as plain text, with
    // words such as "rtf1" and "fonttbl". The last entry is the mark itself, read as Windows-1252.
    QTest::newRow("RTF after byte-order mark") << QStringList{"Kopf.rtf=bom-kopf.rtf"}
                                               << QStringList{"Müller Haustechnik GmbH", "Hauptstraße 5"}
                                               << QStringList{"rtf1", "fonttbl", "ï»¿"} << "";
    // A DOCX file is a ZIP archive and begins with "PK". None of it may print, while the record
    // and the rest of the sheet still do.
    QTest::newRow("renamed DOCX as letterhead")
        << QStringList{"Kopf.rtf=kopf-docx-umbenannt.rtf"} << QStringList{"Server", "Kolma Systemtechnik"}
        << QStringList{"PK", "Kopf aus Word", "Content_Types"}
        << "Kopf.rtf: weder RTF noch Text, sondern Binärdaten (etwa ein umbenanntes Word-Dokument im DOCX-Format)";
    QTest::newRow("fs0") << QStringList{"Kopf.rtf=fs0.rtf"} << QStringList{"Normal", "Nullgroesse", "Ende"} << QStringList()
                         << "";
    // A negative size must not swallow text: the word set in it and the words around it are all
    // expected.
    QTest::newRow("fs-20") << QStringList{"Kopf.rtf=fs-minus20.rtf"} << QStringList{"Normal", "Negativgroesse", "Ende"}
                           << QStringList() << "";
    // At 1638 pt the word's glyphs begin below the letterhead's box: nothing of it shows, the sheet stays as it is.
    QTest::newRow("fs99999") << QStringList{"Kopf.rtf=fs99999.rtf"} << QStringList{"Normal", "Kolma Systemtechnik"}
                             << QStringList{"Riesengroesse"} << "";
    // The absent strings are how UTF-8 looks when it is read as Windows-1252, two characters in
    // place of one.
    QTest::newRow("footer in UTF-8") << QStringList{"Fuss1.txt=fuss-utf8.txt"}
                                     << QStringList{"Müller & Söhne GmbH", "Straße der Einheit 5"}
                                     << QStringList{"MÃ¼ller", "StraÃŸe"} << "";
    // The dash and the euro sign have codes in Windows-1252 that mean control characters in
    // Latin-1, so reading the file as Latin-1 would fail here.
    QTest::newRow("footer in Windows-1252") << QStringList{"Fuss2.txt=fuss-1252.txt"}
                                            << QStringList{"Grüße aus Köln", "Tel. 0221 – 12 34 €"} << QStringList()
                                            << "";
    QTest::newRow("renamed DOCX as footer")
        << QStringList{"Fuss3.txt=kopf-docx-umbenannt.rtf"} << QStringList{"Server", "Kolma Systemtechnik"}
        << QStringList{"PK", "Content_Types"} << "Fuss3.txt: keine Textdatei, sondern Binärdaten";
    // A std.sys from a Linux editor names a header whose name has umlauts.
    QTest::newRow("std.sys in UTF-8") << QStringList{"std.sys=std-utf8.sys", "Köpfe-Müller.rtf=bom-kopf.rtf"}
                                      << QStringList{"Müller Haustechnik GmbH"} << QStringList() << "";
}

void TstPrintProcs::letterheadFiles()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, absent);
    QFETCH(QString, message);
    // The design "Probe": Kolma's files, some replaced by the row's.
    const QString design = TxtFolder + QStringLiteral("Probe/");
    QDir().mkpath(design);
    // Copies the whole design first, so a row needs to name just the files it replaces and the
    // sheet is otherwise complete.
    for (const QString &f : QDir(TxtFolder + QStringLiteral("Kolma")).entryList(QDir::Files))
        QVERIFY(QFile::copy(TxtFolder + QStringLiteral("Kolma/") + f, design + f));
    for (const QString &f : files) {
        // Left of the equals sign stands the name within the design, right of it the source file,
        // so one source can take different roles.
        const QStringList pair = f.split(QLatin1Char('='));
        // QFile::copy() does not overwrite, so the copied file has to go first. For a name the
        // design does not have, this does nothing.
        QFile::remove(design + pair[0]);
        QVERIFY2(QFile::copy(HostileFiles + pair[1], design + pair[0]), qPrintable(f));
    }
    // Record 11 belongs to customer 10001, so its sheet now uses the design "Probe".
    QVERIFY(Db::exec(env->db(), QStringLiteral("UPDATE Adr SET design = 'Probe' WHERE KDNR = 10001")));
    SLogon->AdminFlag = true;
    const QString out = env->folder.file(QStringLiteral("bogen.pdf"));
    redirectPrinting(out, true);

    ArbeitsnachweisDrucken(11, 4711, false, false);

    QCOMPARE(printed, 1);
    // Whatever the letterhead holds, it must not push the sheet onto a second page.
    QCOMPARE(pdfPages(out), 1);
    const QString text = folded(pdfText(out));
    QVERIFY2(text.contains(QStringLiteral("Server")), qPrintable(text)); // the record itself
    for (const QString &p : expected)
        QVERIFY2(text.contains(p), qPrintable(p + QStringLiteral(" fehlt in:\n") + text));
    for (const QString &a : absent)
        QVERIFY2(!text.contains(a), qPrintable(a + QStringLiteral(" steht in:\n") + text));
    // None where the row has no message, otherwise exactly one: a bad file is not to be reported
    // again for each use.
    QCOMPARE(env->prompter.shown.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(env->prompter.shown.first().kind, MsgKind::Warning);
        // Compares a part of the text, which names the file and the reason. On failure the full
        // message is printed.
        QVERIFY2(env->prompter.shown.first().text.contains(message), qPrintable(env->prompter.shown.first().text));
    }
}

QTEST_MAIN(TstPrintProcs)
#include "tst_printprocs.moc"
