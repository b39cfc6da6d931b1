#pragma once
#include <QString>
#include <exception>

namespace zentavo {

// A failed statement: the engine's message and the statement that failed.
class DbError : public std::exception {
public:
    DbError(QString message, QString sql) : m_message(std::move(message)), m_sql(std::move(sql))
    {
        m_what = (m_message + QStringLiteral("\n") + m_sql).toUtf8();
    }
    const QString &message() const { return m_message; }
    const QString &sql() const { return m_sql; }
    // Text for the error box: the engine's message, then the statement.
    QString text() const { return m_message + QStringLiteral("\r\r") + m_sql; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QString m_sql;
    QByteArray m_what;
};

} // namespace zentavo
