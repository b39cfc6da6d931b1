#pragma once
// The application object. An error that reaches the event loop from a handler which did not
// expect it (a database that went away, a record another user removed) is shown to the user
// instead of ending the program with everything not yet saved.

#include <QApplication>

namespace zentavo {

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace zentavo
