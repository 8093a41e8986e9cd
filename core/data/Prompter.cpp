/*
 * Decides which prompter receives the program's messages and questions, and implements two of
 * them: one for the console and one that plays back queued answers. prompter() consults the two
 * file-wide pointers at each call, so an installation takes effect from the next call on. Neither
 * pointer owns its object, so whoever installs one must replace or clear it before the object
 * dies.
 */
#include "core/data/Prompter.h"

#include <QTextStream>

namespace lb {

namespace {

Prompter *g_installed = nullptr;

// On an empty queue `value` keeps what the caller preset. Text, file and folder requests draw on
// the same queue, so a test must fill it in the order the requests come.
bool takeText(QStringList &queue, QString &value)
{
    if (queue.isEmpty())
        return false;
    value = queue.takeFirst();
    return true;
}

} // namespace

namespace {
// Without a window layer (tools, rule tests) messages go to stderr and every question is declined.
class ConsolePrompter : public Prompter {
public:
    void message(MsgKind, const QString &text) override { QTextStream(stderr) << text << Qt::endl; }
    Answer askYesNo(const QString &text, bool) override
    {
        message(MsgKind::Question, text);
        return Answer::No;
    }
    Answer askYesNoCancel(const QString &text, bool) override
    {
        message(MsgKind::Question, text);
        return Answer::Cancel;
    }
    bool askText(const QString &, const QString &, QString &, bool) override { return false; }
    bool askOpenFile(const QString &, const QString &, QString &) override { return false; }
    bool askSaveFile(const QString &, const QString &, QString &) override { return false; }
    bool askFolder(const QString &, QString &) override { return false; }
};
Prompter *g_default = nullptr;
} // namespace

Prompter &prompter()
{
    static ConsolePrompter console;
    if (g_installed)
        return *g_installed;
    return g_default ? *g_default : console;
}

void setDefaultPrompter(Prompter *p)
{
    g_default = p;
}

void setPrompter(Prompter *p)
{
    g_installed = p;
}

ScriptedPrompter::ScriptedPrompter()
    : m_previous(g_installed)
{
    // m_previous was set in the initialiser list, before this call overwrites g_installed.
    setPrompter(this);
}

ScriptedPrompter::~ScriptedPrompter()
{
    setPrompter(m_previous);
}

void ScriptedPrompter::message(MsgKind kind, const QString &text)
{
    shown.append({kind, text});
}

void ScriptedPrompter::messageCancelOnly(MsgKind kind, const QString &text)
{
    shown.append({kind, text, true});
}

Answer ScriptedPrompter::askYesNo(const QString &text, bool warning)
{
    shown.append({warning ? MsgKind::Warning : MsgKind::Question, text});
    return answers.isEmpty() ? Answer::Yes : answers.takeFirst();
}

Answer ScriptedPrompter::askYesNoCancel(const QString &text, bool warning)
{
    // The qualified call bypasses an override of askYesNo in a subclass. An empty queue answers
    // Yes here too, so a test that wants Cancel must queue it.
    return ScriptedPrompter::askYesNo(text, warning);
}

bool ScriptedPrompter::askText(const QString &, const QString &, QString &value, bool)
{
    return takeText(texts, value);
}

bool ScriptedPrompter::askOpenFile(const QString &, const QString &, QString &path)
{
    return takeText(texts, path);
}

bool ScriptedPrompter::askSaveFile(const QString &, const QString &, QString &path)
{
    return takeText(texts, path);
}

bool ScriptedPrompter::askFolder(const QString &, QString &path)
{
    return takeText(texts, path);
}

QStringList ScriptedPrompter::messages() const
{
    QStringList out;
    for (const Entry &e : shown)
        out << e.text;
    return out;
}

QString ScriptedPrompter::last() const
{
    return shown.isEmpty() ? QString() : shown.constLast().text;
}

} // namespace lb
