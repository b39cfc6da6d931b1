/*
 * Keeps a DataSet over table zp, ordered by 编号, and keeps each cheque's derived columns in step
 * with its inputs. setDate writes the date in capitals and in digits, and setAmount writes the
 * figure and its capitals. Both first start a cheque when the register has no rows and nothing
 * pending, then put the current row into editing, so callers need no setup beyond open().
 */
#include "cheque/chequeregister.h"

#include "core/amounttext.h"
#include "core/chequedate.h"
#include "data/dataset.h"

namespace zentavo {

ChequeRegister::ChequeRegister(DataStore &store)
    : m_rows(new DataSet(store, QStringLiteral("select * from zp order by 编号"))) {}

ChequeRegister::~ChequeRegister() {
    delete m_rows;
}

void ChequeRegister::open() {
    if (m_rows->isOpen())
        m_rows->reopen();
    else
        m_rows->open();
}

void ChequeRegister::add() {
    m_rows->append();
    m_rows->setValue(QStringLiteral("币别"), QStringLiteral("人民币"));
}

void ChequeRegister::edit() {
    // Editing starts only when there is a row to edit or an edit or insert is already pending.
    if (!m_rows->isEmpty() || m_rows->isEditing())
        m_rows->edit();
}

void ChequeRegister::save() {
    m_rows->post();
}

void ChequeRegister::remove() {
    // An unsaved new cheque is cancelled instead of deleted from the table.
    if (m_rows->state() == DataSet::State::Insert) {
        m_rows->cancel();
        return;
    }
    if (!m_rows->isEmpty())
        m_rows->remove();
}

bool ChequeRegister::isEmpty() const {
    // A pending new cheque counts as content, so the register is not empty while an insert is in
    // progress.
    return m_rows->isEmpty() && !m_rows->isEditing();
}

void ChequeRegister::setDate(const QDate &date) {
    if (!date.isValid())
        return;
    if (m_rows->isEmpty() && !m_rows->isEditing())
        add();
    edit();
    // Pads to two digits: month 3 becomes "03". The form compares these back as numbers.
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    m_rows->setValue(QStringLiteral("日期年大"), ChequeYearCapitals(date.year()));
    m_rows->setValue(QStringLiteral("日期月大"), ChequeMonthCapitals(date.month()));
    m_rows->setValue(QStringLiteral("日期日大"), ChequeDayCapitals(date.day()));
    m_rows->setValue(QStringLiteral("日期年小"), QString::number(date.year()));
    m_rows->setValue(QStringLiteral("日期月小"), two(date.month()));
    m_rows->setValue(QStringLiteral("日期日小"), two(date.day()));
}

void ChequeRegister::setAmount(std::optional<double> amount) {
    if (m_rows->isEmpty() && !m_rows->isEditing())
        add();
    edit();
    // With no amount, both columns become null together.
    if (!amount) {
        // Capitals without figures would print a cheque for an amount nobody entered.
        m_rows->setValue(QStringLiteral("金额小写"), QVariant());
        m_rows->setValue(QStringLiteral("金额大写"), QVariant());
        return;
    }
    m_rows->setValue(QStringLiteral("金额小写"), *amount);
    m_rows->setValue(QStringLiteral("金额大写"), AmountToCapitals(*amount));
}

std::optional<double> ChequeRegister::amount() const {
    // No current row, or a null 金额小写, means no amount.
    if (m_rows->currentRow() < 0 || m_rows->isNull(QStringLiteral("金额小写")))
        return std::nullopt;
    return m_rows->number(QStringLiteral("金额小写"));
}

} // namespace zentavo
