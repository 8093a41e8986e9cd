#include "core/controls/QtPrompter.h"
#include "core/data/Prompter.h"

#include <QAbstractButton>
#include <QDialog>
#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace lb;

namespace {
// Runs `act` on the modal dialog once it shows; polls so a slow start cannot leave it open.
template <typename Dialog>
void whenShown(QObject *context, std::function<void(Dialog *)> act, int triesLeft = 300)
{
    QTimer::singleShot(10, context, [=] {
        if (auto *dlg = qobject_cast<Dialog *>(QApplication::activeModalWidget()))
            act(dlg);
        else if (triesLeft > 0)
            whenShown<Dialog>(context, act, triesLeft - 1);
    });
}
} // namespace

class TstPrompter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { installQtPrompter(); }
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
