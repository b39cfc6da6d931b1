/*
 * Clicks a registered button whose "&" letter matches a shortcut event, while its page is visible.
 * It sees that event before Qt's own handling does, and consumes it.
 */
#include "widgets/pageaccelerators.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QShortcutEvent>

namespace zentavo {

PageAccelerators::PageAccelerators(QWidget *page) : QObject(page), m_page(page) {
    // The filter is installed on the whole application because a shortcut event goes to whichever
    // widget Qt matched for the letter, which may lie outside the page.
    qApp->installEventFilter(this);
}

void PageAccelerators::add(QAbstractButton *button) {
    m_buttons << button;
}

bool PageAccelerators::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::Shortcut || !m_page->isVisible())
        return false;
    auto *target = qobject_cast<QWidget *>(watched);
    // Only shortcuts aimed at a widget in the page's own top-level window are taken; those of
    // dialogs or other windows pass through.
    if (!target || target->window() != m_page->window())
        return false;
    const QKeySequence key = static_cast<QShortcutEvent *>(event)->key();
    for (const QPointer<QAbstractButton> &b : m_buttons) {
        if (!b || QKeySequence::mnemonic(b->text()) != key)
            continue;
        // Also when the letter was given to another button as one of several: ours wins.
        if (b->isVisible() && b->isEnabled())
            b->click();
        // The event is consumed even when the matching button is hidden or disabled, so the letter
        // then does nothing rather than reaching another button.
        return true;
    }
    return false;
}

} // namespace zentavo
