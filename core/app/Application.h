#pragma once
// The program's application object: errors that escape an event handler are shown to the user
// and abort only that action, as the program's error rule wants.
#include <QApplication>

namespace lb {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace lb
