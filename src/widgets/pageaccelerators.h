#pragma once
// A page's own Alt+letter accelerators. Buttons shown on every page (the main window's
// command strip, the customer panel) may carry the same letter as a button of one page; Qt
// would then only move the focus between them. While the page is shown, a letter of its
// buttons clicks the page's button; while it is hidden, the page's buttons never answer and
// the letter is left to whoever else carries it.

#include <QList>
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QWidget;

namespace zentavo {

class PageAccelerators : public QObject {
    Q_OBJECT
public:
    // Lives as long as the page.
    explicit PageAccelerators(QWidget *page);
    // The button's letter is the one after "&" in its text.
    void add(QAbstractButton *button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_page;
    QList<QPointer<QAbstractButton>> m_buttons;
};

} // namespace zentavo
