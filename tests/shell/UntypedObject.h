#pragma once

#include <QEvent>
#include <QList>

class QObject;

// An object of a class built without run-time type information, as the web engine builds its own: the
// undefined-behaviour sanitizer cannot tell what such an object is, and stops at any member call on it made through
// a pointer to QObject. It notes the types of the events it receives. Made and used only through these functions,
// which are built as its class is; it is deleted with its parent.
QObject *makeUntypedObject(QList<QEvent::Type> &received, QObject *parent);
