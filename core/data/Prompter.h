#pragma once
// The one way the program talks to the user: messages, questions, text/file/folder requests.
// The window layer supplies Qt dialogs with German texts; tests install a ScriptedPrompter.
#include <QList>
#include <QString>
#include <QStringList>

namespace lb {

enum class MsgKind { Warning, Error, Information, Plain, Question };
enum class Answer { Yes, No, Cancel, Ok };

class Prompter {
public:
    virtual ~Prompter() = default;
    virtual void message(MsgKind kind, const QString &text) = 0;
    // A message whose only button is Cancel ("Abbrechen"): nothing was done, and OK would read as "do it
    // anyway".
    virtual void messageCancelOnly(MsgKind kind, const QString &text) { message(kind, text); }
    // Yes/No question; `warning` shows the warning symbol instead of the question symbol.
    virtual Answer askYesNo(const QString &text, bool warning = false) = 0;
    virtual Answer askYesNoCancel(const QString &text, bool warning = false) = 0;
    // Returns false when cancelled.
    virtual bool askText(const QString &caption, const QString &prompt, QString &value, bool password = false) = 0;
    virtual bool askOpenFile(const QString &caption, const QString &filter, QString &path) = 0;
    virtual bool askSaveFile(const QString &caption, const QString &filter, QString &path) = 0;
    virtual bool askFolder(const QString &caption, QString &path) = 0;

    void warning(const QString &t) { message(MsgKind::Warning, t); }
    void error(const QString &t) { message(MsgKind::Error, t); }
    void information(const QString &t) { message(MsgKind::Information, t); }
    void plain(const QString &t) { message(MsgKind::Plain, t); }
    void errorCancelOnly(const QString &t) { messageCancelOnly(MsgKind::Error, t); }
};

// The program's prompter; never null: the installed one, else the default (the window layer's Qt
// dialogs once installed, else a console prompter that prints and declines every question).
Prompter &prompter();
// Installs `p` (not owned); nullptr restores the default.
void setPrompter(Prompter *p);
// Sets the default prompter (not owned); the window layer installs its dialogs here.
void setDefaultPrompter(Prompter *p);

// Records every message and question; answers from a queue (questions take the next queued
// answer, default Yes/Ok when the queue is empty; text requests take the next queued text).
class ScriptedPrompter : public Prompter {
public:
    struct Entry {
        MsgKind kind;
        QString text;
        bool cancelOnly = false; // shown with Cancel as its only button
    };
    ScriptedPrompter();
    ~ScriptedPrompter() override;
    QList<Entry> shown;       // messages and questions in order
    QList<Answer> answers;    // next answers to questions
    QStringList texts;        // next answers to text/file/folder requests; an empty queue cancels

    void message(MsgKind kind, const QString &text) override;
    void messageCancelOnly(MsgKind kind, const QString &text) override;
    Answer askYesNo(const QString &text, bool warning = false) override;
    Answer askYesNoCancel(const QString &text, bool warning = false) override;
    bool askText(const QString &caption, const QString &prompt, QString &value, bool password = false) override;
    bool askOpenFile(const QString &caption, const QString &filter, QString &path) override;
    bool askSaveFile(const QString &caption, const QString &filter, QString &path) override;
    bool askFolder(const QString &caption, QString &path) override;

    QStringList messages() const; // texts of everything shown
    QString last() const;
    void clear() { shown.clear(); }

private:
    Prompter *m_previous = nullptr; // restored on destruction
};

} // namespace lb
