#include "data/servernotices.h"

#include "data/pgconnection.h"

#include <QSocketNotifier>

namespace zentavo {

ServerNotices::ServerNotices(PgConnection &connection) : m_connection(connection)
{
    m_socket = new QSocketNotifier(connection.socket(), QSocketNotifier::Read, this);
    connect(m_socket, &QSocketNotifier::activated, this, [this] { collect(); });
}

ServerNotices::~ServerNotices() = default;

void ServerNotices::collect()
{
    for (const auto &[channel, payload] : m_connection.takeNotices())
        QMetaObject::invokeMethod(
            this, [this, c = channel, p = payload] { emit notice(c, p); }, Qt::QueuedConnection);
}

} // namespace zentavo
