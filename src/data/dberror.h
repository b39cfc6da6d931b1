#pragma once
#include <QString>
#include <exception>

namespace zentavo {

// A failed statement: the engine's message and the statement that failed.
class DbError : public std::exception {
public:
    DbError(QString message, QString sql, bool busy = false)
        : m_message(std::move(message)), m_sql(std::move(sql)), m_busy(busy)
    {
        m_what = (m_message + QStringLiteral("\n") + m_sql).toUtf8();
    }
    const QString &message() const { return m_message; }
    const QString &sql() const { return m_sql; }
    // Another connection held the write lock for longer than the store waits; nothing of the
    // statement was written.
    bool busy() const { return m_busy; }
    // Text for the error box: the engine's message, then the statement (a busy database needs
    // no statement to explain it).
    QString text() const { return m_busy ? m_message : m_message + QStringLiteral("\r\r") + m_sql; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QString m_sql;
    bool m_busy = false;
    QByteArray m_what;
};

} // namespace zentavo
