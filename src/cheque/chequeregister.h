#pragma once
// The cheque register: the rows of table zp with the rules that fill a cheque's computed
// columns (the date in capitals and digits, the amount in capitals).

#include <QDate>
#include <QString>
#include <optional>

namespace zentavo {

class DataSet;
class DataStore;

class ChequeRegister {
public:
    explicit ChequeRegister(DataStore &store);
    ~ChequeRegister();
    ChequeRegister(const ChequeRegister &) = delete;
    ChequeRegister &operator=(const ChequeRegister &) = delete;

    DataSet &rows() const { return *m_rows; }

    // Reads the register again, keeping the current cheque.
    void open();
    // A new cheque in "人民币".
    void add();
    void edit();
    // Writes the pending cheque (nothing pending is no error).
    void save();
    // Deletes the current cheque at once.
    void remove();
    bool isEmpty() const;

    // Puts the cheque into editing and sets the year, month and day in capitals and digits.
    void setDate(const QDate &date);
    // Puts the cheque into editing and sets 金额小写 and its capitals; no amount clears both.
    void setAmount(std::optional<double> amount);
    std::optional<double> amount() const;

private:
    DataSet *m_rows;
};

} // namespace zentavo
