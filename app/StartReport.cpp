#include "StartReport.h"

#include "core/app/Main.h"
#include "core/controls/DbGrid.h"
#include "core/data/Db.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstdio>

namespace lb {

StartReport *StartReport::fromEnvironment()
{
    return qEnvironmentVariableIsSet("LB_START_REPORT") ? new StartReport : nullptr;
}

qint64 StartReport::monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

StartReport::StartReport() : m_command(qEnvironmentVariable("LB_START_OPEN"))
{
    Db::setStatementObserver([this](const QString &sql, const QVariantList &values, qint64) {
        m_statements << QJsonObject{{QStringLiteral("sql"), sql}, {QStringLiteral("values"), QJsonArray::fromVariantList(values)}};
    });
    qApp->installEventFilter(this);
}

StartReport::~StartReport()
{
    Db::setStatementObserver({});
}

bool StartReport::eventFilter(QObject *watched, QEvent *event)
{
    // The first exposure paints the window at once; what is posted now runs after that paint.
    if (event->type() == QEvent::Expose && !m_done && Fmain && watched == Fmain->windowHandle()) {
        m_done = true;
        QTimer::singleShot(0, this, [this] { painted(); });
    }
    return false;
}

void StartReport::painted()
{
    const qint64 at = monotonicNs();
    Db::setStatementObserver({});
    for (const QJsonObject &s : std::as_const(m_statements))
        std::printf("statement %s\n", QJsonDocument(s).toJson(QJsonDocument::Compact).constData());
    std::printf("instance-test-ns %lld\npainted-ns %lld\n", static_cast<long long>(instanceTestNs),
                static_cast<long long>(at));
    if (!m_command.isEmpty())
        openCommand();
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

void StartReport::openCommand()
{
    QObject *target = Fmain->findChild<QObject *>(m_command);
    if (!target) {
        std::printf("open-failed no %s\n", qPrintable(m_command));
        return;
    }
    // The statements the command ran, for the benchmark's bare side.
    m_statements.clear();
    Db::setStatementObserver([this](const QString &sql, const QVariantList &values, qint64) {
        m_statements << QJsonObject{{QStringLiteral("sql"), sql}, {QStringLiteral("values"), QJsonArray::fromVariantList(values)}};
    });
    const qint64 begin = monotonicNs();
    if (auto *action = qobject_cast<QAction *>(target))
        action->trigger();
    else if (auto *grid = qobject_cast<DBGrid *>(target))
        emit grid->rowActivated();
    // What the command left to the event loop (posted events, zero timers, the paint of what it changed), then
    // any paint still pending. Nothing is painted twice: a forced repaint would redraw the whole main window,
    // which the user never waits for.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    const qint64 took = monotonicNs() - begin;
    Db::setStatementObserver({});
    std::printf("open-ns %lld\n", static_cast<long long>(took));
    for (const QJsonObject &s : std::as_const(m_statements))
        std::printf("open-statement %s\n", QJsonDocument(s).toJson(QJsonDocument::Compact).constData());
    // Which window the command brought to the front, so a benchmark can tell that it opened.
    const QMdiArea *area = Fmain->findChild<QMdiArea *>();
    const QWidget *front = area && area->activeSubWindow() ? area->activeSubWindow() : QApplication::activeWindow();
    std::printf("front %s\n", front ? qPrintable(front->windowTitle()) : "");
}

} // namespace lb
