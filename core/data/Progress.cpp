/*
 * Chooses the object a command reports its steps to: the installed script first, then the
 * factory's product, then a silent one that never cancels.
 */
#include "core/data/Progress.h"

namespace lb {

namespace {

ProgressFactory g_default;
ScriptedProgress *g_scripted = nullptr;

class SilentProgress : public Progress {
public:
    bool step(int, int, const QString &) override { return true; }
};

class ScriptedStep : public Progress {
public:
    explicit ScriptedStep(ScriptedProgress &script) : m_script(script) {}
    bool step(int done, int total, const QString &what) override
    {
        m_script.whats << what;
        m_script.totals << total;
        // With cancelAt 2 and total 5, the step with done 2 cancels; a closing step with done
        // equal to total passes, as no item is left to stop.
        if (m_script.cancelAt >= 0 && done >= m_script.cancelAt && done < total) {
            m_script.cancelled = true;
            return false;
        }
        return true;
    }

private:
    ScriptedProgress &m_script;
};

} // namespace

std::unique_ptr<Progress> startProgress(const QString &title)
{
    if (g_scripted) {
        g_scripted->titles << title;
        return std::make_unique<ScriptedStep>(*g_scripted);
    }
    // A factory may return null; the silent progress then keeps the result usable.
    if (g_default)
        if (std::unique_ptr<Progress> p = g_default(title))
            return p;
    return std::make_unique<SilentProgress>();
}

void setDefaultProgressFactory(ProgressFactory factory)
{
    g_default = std::move(factory);
}

QString progressSummary(int done, int total, const QString &what, bool cancelled)
{
    return QStringLiteral("%1 von %2 %3%4").arg(done).arg(total).arg(what, cancelled ? QStringLiteral("; abgebrochen.")
                                                                                     : QStringLiteral("."));
}

ScriptedProgress::ScriptedProgress(int cancelAt) : cancelAt(cancelAt), m_previous(g_scripted)
{
    g_scripted = this;
}

ScriptedProgress::~ScriptedProgress()
{
    // Nested scripts must end in reverse order, or a pointer to a destroyed one comes back.
    g_scripted = m_previous;
}

} // namespace lb
