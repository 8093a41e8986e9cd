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

    // Makes Qt's system locale German whatever the desktop's, so Qt's own dialogs (the file dialog's dates
    // and sizes) speak as the program does. Call before the application object exists.
    static void UseGermanSystemLocale();
};

} // namespace lb
