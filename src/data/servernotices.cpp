#include "data/servernotices.h"

#include "data/pgconnection.h"

#include <QSocketNotifier>

namespace zentavo {

ServerNotices::ServerNotices(PgConnection &connection) : m_connection(connection) { watch(); }

// Stops watching; the notifier may be the one whose signal is being handled.
void ServerNotices::unwatch()
{
    if (!m_socket)
        return;
    m_socket->setEnabled(false);
    m_socket->deleteLater();
    m_socket = nullptr;
}

void ServerNotices::watch()
{
    unwatch();
    m_generation = m_connection.generation();
    if (m_connection.lost())
        return;
    m_socket = new QSocketNotifier(m_connection.socket(), QSocketNotifier::Read, this);
    connect(m_socket, &QSocketNotifier::activated, this, [this] { collect(); });
}

ServerNotices::~ServerNotices() = default;

void ServerNotices::collect()
{
    // After a new connection its own socket is watched.
    if (m_generation != m_connection.generation())
        watch();
    const auto notices = m_connection.takeNotices();
    // A closed socket reads as always ready: stop watching it until the next statement
    // connects again.
    if (m_connection.lost())
        unwatch();
    for (const auto &[channel, payload] : notices)
        QMetaObject::invokeMethod(
            this, [this, c = channel, p = payload] { emit notice(c, p); }, Qt::QueuedConnection);
}

} // namespace zentavo
