#include "app/guardedapplication.h"

#include "core/dialogs.h"
#include "data/dberror.h"

#include <exception>

namespace zentavo {

namespace {

void report(const QString &text)
{
    // An error while its own message is up (a repaint behind the box, say) is only logged:
    // one box at a time.
    static bool showing = false;
    if (showing) {
        qWarning("%s", qUtf8Printable(text));
        return;
    }
    showing = true;
    try {
        Dialogs::instance().error(text);
    } catch (...) {
    }
    showing = false;
}

} // namespace

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError &e) {
        report(e.text());
    } catch (const std::exception &e) {
        report(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace zentavo
