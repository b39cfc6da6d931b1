/*
 * Builds the payment summary window and runs its two lists. A button click reads the trimmed buyer
 * and date boxes into a PaymentFilter. PaymentSummary::run fills and reads back that list's work
 * table, and a non-empty result is previewed through a ReportEngine. Each showing refreshes the
 * buyer choices from the store and resets the pickers. The filter reads only the typed boxes; the
 * pickers matter only through what they put into them.
 */
#include "invoice/tform2.h"

#include "bindings/report/reportengine.h"
#include "core/datetext.h"
#include "core/dialogs.h"
#include "widgets/datepicker.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zentavo {

namespace {

QLabel *label(const QString &text, QWidget *buddy) {
    auto *l = new QLabel(text);
    l->setBuddy(buddy);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The buddy's accessible name is the label's text with the character 0xFF1A removed and
    // whitespace trimmed.
    buddy->setAccessibleName(QString(text).remove(QChar(0xFF1A)).trimmed());
    return l;
}

QPushButton *button(const QString &caption, const char *name) {
    auto *b = new QPushButton(caption);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(QString(caption).remove(QLatin1Char('&')).trimmed());
    // No button becomes the dialog's default when focused, so Enter in a box does not start a
    // print or close the window.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TForm2::TForm2(DataStore &store, QWidget *parent) : QDialog(parent), m_store(store) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("收款情况打印"));
    setFont(QFont(QStringLiteral("Verdana"), 9));
    resize(365, 239);

    m_buyer = new QComboBox;
    m_buyer->setObjectName(QStringLiteral("gfdwcb"));
    m_buyer->setEditable(true);
    // Typed names are not added to the list; currentText still carries them into the filter.
    m_buyer->setInsertPolicy(QComboBox::NoInsert);
    m_buyer->view()->setMinimumWidth(200);
    m_from = new QLineEdit;
    m_from->setObjectName(QStringLiteral("fdedit"));
    m_to = new QLineEdit;
    m_to->setObjectName(QStringLiteral("tdedit"));
    m_fromPicker = new QDateEdit;
    m_fromPicker->setObjectName(QStringLiteral("fddt"));
    m_toPicker = new QDateEdit;
    m_toPicker->setObjectName(QStringLiteral("tddt"));

    auto *g = new QGridLayout;
    g->addWidget(label(QStringLiteral("购货单位："), m_buyer), 0, 0);
    g->addWidget(m_buyer, 0, 1, 1, 2);
    g->addWidget(label(QStringLiteral("开票日期 从："), m_from), 1, 0);
    g->addWidget(m_from, 1, 1);
    g->addWidget(m_fromPicker, 1, 2);
    g->addWidget(label(QStringLiteral("到："), m_to), 2, 0);
    g->addWidget(m_to, 2, 1);
    g->addWidget(m_toPicker, 2, 2);
    g->setColumnStretch(1, 1);
    // Narrow pickers: only the drop-down button shows; a picked date goes into the box.
    for (auto [picker, box] : {std::pair{m_fromPicker, m_from}, std::pair{m_toPicker, m_to}})
        datepicker::attachNarrow(picker, box, datetext::storedFormat());

    m_summary = button(QStringLiteral("&P 发票汇总打印"), "hzbtn");
    m_unpaid = button(QStringLiteral("&W未收款发票打印"), "wskbtn");
    m_close = button(QStringLiteral("&X 关闭"), "closebtn");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_summary);
    buttons->addWidget(m_unpaid);
    buttons->addWidget(m_close);

    auto *v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addStretch(1);
    v->addLayout(buttons);

    // The buttons ignore printList's result; the dialogs it shows are the only feedback.
    connect(m_summary, &QPushButton::clicked, this, [this] { printList(PaymentList::Summary); });
    connect(m_unpaid, &QPushButton::clicked, this, [this] { printList(PaymentList::Unpaid); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm2::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // The pickers start on the last 30 days; the boxes stay as they were, so that an empty
    // range lists every invoice until dates are picked or typed.
    for (auto [picker, days] : {std::pair{m_fromPicker, -30}, std::pair{m_toPicker, 0}}) {
        // Signals are blocked so that setting the picker's date does not reach its box, which
        // keeps whatever the user typed.
        QSignalBlocker block(picker);
        picker->setDate(QDate::currentDate().addDays(days));
    }
    // The typed buyer is kept across clear and restored afterwards, so reopening the window keeps
    // the buyer filter.
    const QString typed = m_buyer->currentText();
    QStringList names;
    try {
        names = PaymentSummary::buyers(m_store);
    } catch (const DbError &err) {
        Dialogs::instance().error(err.text());
    }
    QSignalBlocker block(m_buyer);
    m_buyer->clear();
    m_buyer->addItem(QString()); // every buyer
    m_buyer->addItems(names);
    // Index -1 followed by setEditText shows the kept text rather than selecting the first, empty
    // item.
    m_buyer->setCurrentIndex(-1);
    m_buyer->setEditText(typed);
}

PaymentFilter TForm2::filter() const {
    return {m_from->text().trimmed(), m_to->text().trimmed(), m_buyer->currentText().trimmed()};
}

// Returns false on any of three outcomes: a DbError (error dialog), a bad date (warning, nothing
// run) or no rows (message). Only a preview returns true.
bool TForm2::printList(PaymentList list) {
    PaymentRows rows;
    try {
        rows = PaymentSummary::run(m_store, list, filter());
    } catch (const DbError &err) {
        Dialogs::instance().error(err.text());
        return false;
    }
    if (!rows.ok()) {
        Dialogs::instance().warn(rows.error);
        return false;
    }
    if (rows.rows.rowCount() == 0) {
        Dialogs::instance().message(QStringLiteral("信息"), QStringLiteral("没有记录"),
                                    DlgIcon::Warning, DlgButtons::Ok);
        return false;
    }
    ReportEngine engine(m_store.folder());
    PaymentSummary::prepareReport(engine, list, rows);
    engine.Preview(this);
    return true;
}

} // namespace zentavo
