#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>
#include <utility>

// Web pages served on 127.0.0.1 only, for the suites that show a live page: each request is answered with the HTML
// that `page` makes of its path, and the paths asked for are kept in order.
class LoopbackPages final : public QObject
{
public:
    explicit LoopbackPages(std::function<QByteArray(const QString &path)> page) : m_page(std::move(page))
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

    QStringList requested;

private:
    void answer(QTcpSocket *socket)
    {
        const QByteArray request = socket->readAll();
        const QList<QByteArray> first = request.left(request.indexOf('\r')).split(' ');
        const QString path = first.size() > 1 ? QString::fromLatin1(first.at(1)) : QString();
        requested.append(path);
        const QByteArray body = m_page(path);
        socket->write(QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                                        "Connection: close\r\nContent-Length: ")
            + QByteArray::number(body.size()) + QByteArrayLiteral("\r\n\r\n") + body);
        socket->disconnectFromHost();
    }

    std::function<QByteArray(const QString &)> m_page;
    QTcpServer m_server;
};
