#include "core/controls/QtPrompter.h"
#include "core/controls/Translations.h"
#include "core/data/Prompter.h"

#include <QAbstractButton>
#include <QDialog>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <QPointer>
#include <QTimer>
#include <QTreeView>

#include <functional>

using namespace lb;

namespace {
// Runs `act` on the modal dialog once it shows; polls so a slow start cannot leave it open. A dialog still open
// after `act` gets it again. When the tries run out, every dialog still open is rejected, so the test fails
// instead of waiting for ever.
template <typename Dialog>
void whenShown(QObject *context, std::function<void(Dialog *)> act, int triesLeft = 300, bool hasActed = false,
               QPointer<Dialog> acted = {})
{
    QTimer::singleShot(10, context, [=] {
        if (hasActed && (!acted || !acted->isVisible()))
            return; // answered and closed
        if (triesLeft <= 0) {
            const auto windows = QApplication::topLevelWidgets();
            for (QWidget *w : windows)
                if (auto *open = qobject_cast<QDialog *>(w); open && open->isVisible())
                    open->reject();
            return;
        }
        auto *dlg = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (dlg && (!hasActed || acted == dlg)) {
            // The next look is set first: `act` may open a dialog of its own and wait in it.
            whenShown<Dialog>(context, act, triesLeft - 1, true, QPointer<Dialog>(dlg));
            act(dlg);
        } else {
            whenShown<Dialog>(context, act, triesLeft - 1, hasActed, acted);
        }
    });
}

// Types a name into a file chooser's name field as a user does. selectFile() leaves the field alone while it
// has the focus, which the chooser gives it once it is active.
void typeFileName(QFileDialog *dlg, const QString &name)
{
    if (auto *edit = dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        edit->setText(name);
}

// What a file chooser cuts, empty when nothing: the side bar's places and the detail list's columns (title and
// entries) show whole, inside the list.
QString chooserCut(QFileDialog *dlg)
{
    auto *sidebar = dlg->findChild<QAbstractItemView *>(QStringLiteral("sidebar"));
    auto *tree = dlg->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!sidebar || !tree)
        return QStringLiteral("no side bar or list");
    if (sidebar->viewport()->width() < sidebar->sizeHintForColumn(0))
        return QStringLiteral("side bar: places need %1 pixels, have %2")
            .arg(sidebar->sizeHintForColumn(0))
            .arg(sidebar->viewport()->width());
    const QAbstractItemView *view = tree;
    const QHeaderView *header = tree->header();
    for (int c = 0; c < header->count(); ++c) {
        const int need = std::max(header->sectionSizeHint(c), view->sizeHintForColumn(c));
        if (header->sectionSize(c) < need)
            return QStringLiteral("column %1 needs %2 pixels, has %3").arg(c).arg(need).arg(header->sectionSize(c));
        const int right = header->sectionViewportPosition(c) + header->sectionSize(c);
        if (right > tree->viewport()->width())
            return QStringLiteral("column %1 ends at %2, the list at %3").arg(c).arg(right).arg(tree->viewport()->width());
    }
    return {};
}
} // namespace

class TstPrompter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        installQtPrompter();
        InstallGermanTranslations();
    }
    void recordsAndAnswers()
    {
        ScriptedPrompter p;
        QCOMPARE(&prompter(), &p);
        prompter().warning(QStringLiteral("w"));
        prompter().error(QStringLiteral("e"));
        prompter().information(QStringLiteral("i"));
        prompter().plain(QStringLiteral("p"));
        p.answers = {Answer::No, Answer::Cancel};
        QCOMPARE(prompter().askYesNo(QStringLiteral("q1")), Answer::No);
        QCOMPARE(prompter().askYesNoCancel(QStringLiteral("q2"), true), Answer::Cancel);
        QCOMPARE(prompter().askYesNo(QStringLiteral("q3")), Answer::Yes); // queue empty

        const QList<MsgKind> kinds{MsgKind::Warning, MsgKind::Error, MsgKind::Information, MsgKind::Plain,
                                   MsgKind::Question, MsgKind::Warning, MsgKind::Question};
        QCOMPARE(p.shown.size(), kinds.size());
        for (qsizetype i = 0; i < kinds.size(); ++i)
            QCOMPARE(p.shown.at(i).kind, kinds.at(i));
        QCOMPARE(p.messages(), (QStringList{"w", "e", "i", "p", "q1", "q2", "q3"}));
        QCOMPARE(p.last(), QStringLiteral("q3"));
        p.clear();
        QVERIFY(p.last().isEmpty());
    }

    void textRequests()
    {
        ScriptedPrompter p;
        p.texts = {QStringLiteral("geheim"), QStringLiteral("/tmp/a.pdf"), QStringLiteral("/tmp/b.pdf"),
                   QStringLiteral("/tmp")};
        QString value = QStringLiteral("alt");
        QVERIFY(prompter().askText(QStringLiteral("c"), QStringLiteral("Passwort"), value, true));
        QCOMPARE(value, QStringLiteral("geheim"));
        QString path;
        QVERIFY(prompter().askOpenFile(QStringLiteral("c"), QString(), path));
        QCOMPARE(path, QStringLiteral("/tmp/a.pdf"));
        QVERIFY(prompter().askSaveFile(QStringLiteral("c"), QString(), path));
        QCOMPARE(path, QStringLiteral("/tmp/b.pdf"));
        QVERIFY(prompter().askFolder(QStringLiteral("c"), path));
        QCOMPARE(path, QStringLiteral("/tmp"));
        // Empty queue: cancelled, value untouched.
        QVERIFY(!prompter().askText(QStringLiteral("c"), QStringLiteral("x"), value));
        QCOMPARE(value, QStringLiteral("geheim"));
        QVERIFY(!prompter().askFolder(QStringLiteral("c"), path));
        QCOMPARE(path, QStringLiteral("/tmp"));
        QVERIFY(p.shown.isEmpty());
    }

    void nestingRestores()
    {
        Prompter *dialogs = &prompter();
        {
            ScriptedPrompter outer;
            {
                ScriptedPrompter inner;
                QCOMPARE(&prompter(), &inner);
                prompter().warning(QStringLiteral("innen"));
                QCOMPARE(inner.messages(), QStringList{QStringLiteral("innen")});
            }
            QCOMPARE(&prompter(), &outer);
            QVERIFY(outer.shown.isEmpty());
        }
        QCOMPARE(&prompter(), dialogs);
    }

    // The real prompter: German buttons, icon by kind, application name as title.
    void dialogBoxes_data()
    {
        QTest::addColumn<int>("call"); // 0 message, 1 yes/no, 2 yes/no/cancel
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("warning");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("click");
        QTest::addColumn<int>("answer");
        QTest::newRow("error") << 0 << int(MsgKind::Error) << false << QStringList{"OK"} << int(QMessageBox::Critical)
                               << "OK" << -1;
        QTest::newRow("plain") << 0 << int(MsgKind::Plain) << false << QStringList{"OK"} << int(QMessageBox::NoIcon)
                               << "OK" << -1;
        QTest::newRow("yes/no") << 1 << 0 << false << QStringList{"Ja", "Nein"} << int(QMessageBox::Question)
                                << "Nein" << int(Answer::No);
        QTest::newRow("yes/no warning") << 1 << 0 << true << QStringList{"Ja", "Nein"} << int(QMessageBox::Warning)
                                        << "Ja" << int(Answer::Yes);
        QTest::newRow("yes/no/cancel") << 2 << 0 << false << QStringList{"Abbrechen", "Ja", "Nein"}
                                       << int(QMessageBox::Question) << "Abbrechen" << int(Answer::Cancel);
    }
    void dialogBoxes()
    {
        QFETCH(int, call);
        QFETCH(int, kind);
        QFETCH(bool, warning);
        QFETCH(QStringList, buttons);
        QFETCH(int, icon);
        QFETCH(QString, click);
        QFETCH(int, answer);
        QCoreApplication::setApplicationName(QStringLiteral("Leistungsbogen"));

        QStringList seenButtons;
        int seenIcon = -1;
        QString seenTitle;
        whenShown<QMessageBox>(this, [&](QMessageBox *box) {
            seenIcon = box->icon();
            seenTitle = box->windowTitle();
            for (QAbstractButton *b : box->buttons()) {
                seenButtons << b->text();
                if (b->text() == click)
                    b->click();
            }
        });
        int got = -1;
        if (call == 0)
            prompter().message(MsgKind(kind), QStringLiteral("Text"));
        else if (call == 1)
            got = int(prompter().askYesNo(QStringLiteral("Frage?"), warning));
        else
            got = int(prompter().askYesNoCancel(QStringLiteral("Frage?"), warning));
        seenButtons.sort();
        QCOMPARE(seenButtons, buttons);
        QCOMPARE(seenIcon, icon);
        QCOMPARE(seenTitle, QStringLiteral("Leistungsbogen"));
        QCOMPARE(got, answer);
    }

    // The box belongs to the window the user works in, so the window it comes from stays on top (a preview
    // saying that no printer is installed must not end up behind the main window).
    void ownedByTheActiveWindow()
    {
        QWidget mainWindow;
        setPrompterParent(&mainWindow);
        mainWindow.show();
        QWidget preview;
        preview.show();
        preview.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&preview));

        QWidget *owner = nullptr;
        auto answer = [&](QMessageBox *box) {
            owner = box->parentWidget();
            box->buttons().first()->click();
        };
        whenShown<QMessageBox>(this, answer);
        prompter().warning(QStringLiteral("Es ist kein Drucker installiert."));
        QCOMPARE(owner, &preview);

        // A modal dialog open: it owns the question.
        QDialog dialog(&preview);
        dialog.setModal(true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        whenShown<QMessageBox>(this, answer);
        prompter().askYesNo(QStringLiteral("Frage?"));
        QCOMPARE(owner, &dialog);
        dialog.hide();

        // No window of the program active: the parent set at start-up.
        preview.hide();
        mainWindow.hide();
        QTRY_VERIFY(!QApplication::activeWindow());
        whenShown<QMessageBox>(this, answer);
        prompter().information(QStringLiteral("Fertig."));
        QCOMPARE(owner, &mainWindow);
        setPrompterParent(nullptr);
    }

    // Qt's chooser opens at its size hint, which cuts the side bar and the type and date columns: on the
    // screens an office has, ours shows them whole.
    void fileChooserFits_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::newRow("1280x800") << QRect(0, 0, 1280, 800);
        QTest::newRow("1280x800 below a panel") << QRect(0, 28, 1280, 772);
        QTest::newRow("1600x1000") << QRect(0, 0, 1600, 1000);
    }
    void fileChooserFits()
    {
        QFETCH(QRect, screen);
        // A place with a long name in the side bar, and files whose type names are long.
        QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("Leistungsbogen-Ablage-XXXXXX")));
        QVERIFY(dir.isValid());
        for (const char *name : {"leistungsbogen.db", "Stunden Dezember.csv", "Bericht.pdf"}) {
            QSaveFile file(dir.filePath(QString::fromUtf8(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Kunde;Stunden\n");
            QVERIFY(file.commit());
        }
        QFileDialog dlg(nullptr, QStringLiteral("Datenbank wechseln"), dir.path(),
                        QStringLiteral("Alle Dateien (*);;Datenbank (*.db)"));
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setSidebarUrls({QUrl::fromLocalFile(QDir::rootPath()), QUrl::fromLocalFile(dir.path())});
        dlg.setViewMode(QFileDialog::Detail);
        fitFileChooser(dlg, screen);
        QVERIFY2(dlg.width() <= screen.width() && dlg.height() <= screen.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(dlg.width()).arg(dlg.height())));
        dlg.show();
        auto *tree = dlg.findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(tree);
        // The folder is read in the background, which can take long on a busy machine.
        QTRY_COMPARE_WITH_TIMEOUT(tree->model()->rowCount(tree->rootIndex()), 3, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(chooserCut(&dlg), QString(), 30000);
    }

    // The prompter's choosers hand back what was chosen; a cancelled one leaves the path as it was.
    void fileChoosers()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("alt.db"));
        QSaveFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QVERIFY(out.commit());
        whenShown<QFileDialog>(this, [&](QFileDialog *dlg) {
            typeFileName(dlg, QStringLiteral("alt.db"));
            static_cast<QDialog *>(dlg)->accept(); // as "Öffnen" does
        }, 3000);
        QString path = dir.path();
        QVERIFY(prompter().askOpenFile(QStringLiteral("Datenbank wechseln"), QStringLiteral("Datenbank|*.db"), path));
        QCOMPARE(path, file);

        // The chooser starts on the new name: were it to keep the database chosen before, it would ask whether
        // to replace that file, a question no one answers here.
        const QString pdf = dir.filePath(QStringLiteral("neu.pdf"));
        path = pdf;
        whenShown<QFileDialog>(this, [&](QFileDialog *dlg) {
            static_cast<QDialog *>(dlg)->accept(); // as "Speichern" does, on the name it was given
        }, 3000);
        QVERIFY(prompter().askSaveFile(QStringLiteral("PDF speichern"), QStringLiteral("PDF (*.pdf)"), path));
        QCOMPARE(path, pdf);

        bool dirsOnly = false;
        whenShown<QFileDialog>(this, [&](QFileDialog *dlg) {
            dirsOnly = dlg->testOption(QFileDialog::ShowDirsOnly);
            dlg->reject();
        }, 3000);
        QVERIFY(!prompter().askFolder(QStringLiteral("Lokalen PDF Ablage-Pfad festlegen"), path));
        QCOMPARE(path, pdf);
        QVERIFY(dirsOnly);
    }

    void passwordInput()
    {
        bool hidden = false;
        whenShown<QInputDialog>(this, [&](QInputDialog *dlg) {
            hidden = dlg->textEchoMode() == QLineEdit::Password;
            dlg->setTextValue(QStringLiteral("neu"));
            dlg->accept();
        });
        QString value;
        QVERIFY(prompter().askText(QStringLiteral("Anmeldung"), QStringLiteral("Passwort:"), value, true));
        QVERIFY(hidden);
        QCOMPARE(value, QStringLiteral("neu"));
    }
};

QTEST_MAIN(TstPrompter)
#include "tst_prompter.moc"
