#pragma once

#include <QHostAddress>
#include <QTcpSocket>
#include <string>

namespace qm::test {

// The status line the remote page server at `host`:`port` answers a request for "/?k=<token>"
// with.
inline std::string remotePageStatus(const QHostAddress& host, quint16 port,
                                    const std::string& token) {
    QTcpSocket socket;
    socket.connectToHost(host, port);
    if (!socket.waitForConnected(5000)) return "no connection";
    socket.write(
        QByteArray::fromStdString("GET /?k=" + token + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    QByteArray reply;
    while (!reply.contains("\r\n") && socket.waitForReadyRead(5000)) reply += socket.readAll();
    return reply.left(reply.indexOf("\r\n")).toStdString();
}

inline std::string remotePageStatus(quint16 port, const std::string& token) {
    return remotePageStatus(QHostAddress(QHostAddress::LocalHost), port, token);
}

}  // namespace qm::test
