// What Qt alone needs to show a main window: an empty main window with a work area for child windows,
// maximised as the program's, as a process of its own; it writes the moment it was first painted
// (steady clock, ns) and ends.
#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <cstdio>

namespace {

class Painted : public QObject {
public:
    explicit Painted(QMainWindow *w) : m_window(w) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && !m_done && watched == m_window->windowHandle()) {
            m_done = true;
            QTimer::singleShot(0, this, [] {
                std::printf("painted-ns %lld\n",
                            static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                       std::chrono::steady_clock::now().time_since_epoch())
                                                       .count()));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    QMainWindow *m_window;
    bool m_done = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QMdiArea);
    Painted painted(&window);
    app.installEventFilter(&painted);
    window.showMaximized();
    return QApplication::exec();
}
