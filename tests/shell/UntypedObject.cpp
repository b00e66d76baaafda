// Built without run-time type information (see CMakeLists.txt).

#include "UntypedObject.h"

#include <QObject>

namespace {

class UntypedObject final : public QObject
{
public:
    UntypedObject(QList<QEvent::Type> &received, QObject *parent) : QObject(parent), m_received(received) { }

    bool event(QEvent *event) override
    {
        m_received.append(event->type());
        return QObject::event(event);
    }

private:
    QList<QEvent::Type> &m_received;
};

} // namespace

QObject *makeUntypedObject(QList<QEvent::Type> &received, QObject *parent)
{
    return new UntypedObject(received, parent);
}
