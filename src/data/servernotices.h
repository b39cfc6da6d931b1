#pragma once
// Notices a database server passes between workstations (LISTEN/NOTIFY): one workstation says
// what it has stored, the others hear it and refresh what they show. Only a store on a server
// has them.

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace zentavo {

class PgConnection;

class ServerNotices : public QObject {
    Q_OBJECT
public:
    explicit ServerNotices(PgConnection &connection);
    ~ServerNotices() override;

    // Reads what has arrived and passes it on from the event loop (never in the middle of a
    // statement). Called when the connection has something to read and after each statement,
    // which may have read a notice along with its result.
    void collect();

signals:
    // A notice of another workstation; this connection's own are not passed on.
    void notice(const QString &channel, const QString &payload);

private:
    void watch();
    void unwatch();

    PgConnection &m_connection;
    QSocketNotifier *m_socket = nullptr;
    int m_generation = 0; // of the connection whose socket is watched
};

} // namespace zentavo
