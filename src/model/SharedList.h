#pragma once

#include "SharedOptional.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <initializer_list>

// A list that most records leave empty, in the room of one pointer: an empty list costs nothing more, and the copies
// of a record share a list until one of them changes it (SharedOptional, which holds no empty list). It reads as the
// QList it converts to, and is changed through the few calls below.
template<typename T> class SharedList
{
public:
    using value_type = T;
    using const_iterator = typename QList<T>::const_iterator;
    using iterator = const_iterator;

    SharedList() = default;
    SharedList(const QList<T> &list)
        : m_list(list.isEmpty() ? SharedOptional<QList<T>>() : SharedOptional<QList<T>>(list))
    { }
    SharedList(QList<T> &&list)
        : m_list(list.isEmpty() ? SharedOptional<QList<T>>() : SharedOptional<QList<T>>(std::move(list)))
    { }
    SharedList(std::initializer_list<T> values) : SharedList(QList<T>(values)) { }

    const QList<T> &list() const
    {
        static const QList<T> empty;
        return m_list ? *m_list : empty;
    }
    operator const QList<T> &() const { return list(); }

    bool isEmpty() const { return !m_list; }
    qsizetype size() const { return list().size(); }
    qsizetype count() const { return list().size(); }
    const T &at(qsizetype i) const { return list().at(i); }
    const T &operator[](qsizetype i) const { return list().at(i); }
    const T &first() const { return list().first(); }
    const T &constFirst() const { return list().constFirst(); }
    const T &last() const { return list().last(); }
    T value(qsizetype i) const { return list().value(i); }
    T value(qsizetype i, const T &fallback) const { return list().value(i, fallback); }
    bool contains(const T &value) const { return list().contains(value); }
    qsizetype indexOf(const T &value) const { return list().indexOf(value); }
    const T *constData() const { return list().constData(); }
    const_iterator begin() const { return list().begin(); }
    const_iterator end() const { return list().end(); }
    const_iterator cbegin() const { return list().cbegin(); }
    const_iterator cend() const { return list().cend(); }
    // Of a list of strings.
    template<typename Separator> auto join(const Separator &separator) const { return list().join(separator); }

    void append(const T &value)
    {
        changed([&](QList<T> &list) { list.append(value); });
    }
    qsizetype removeAll(const T &value)
    {
        qsizetype removed = 0;
        changed([&](QList<T> &list) { removed = list.removeAll(value); });
        return removed;
    }
    void clear() { m_list.reset(); }

    friend bool operator==(const SharedList &a, const SharedList &b) { return a.m_list == b.m_list; }
    friend bool operator==(const SharedList &a, const QList<T> &b) { return a.list() == b; }
    friend size_t qHash(const SharedList &list, size_t seed = 0) { return qHash(list.list(), seed); }

private:
    template<typename Change> void changed(Change change)
    {
        QList<T> list = this->list();
        change(list);
        *this = SharedList(std::move(list));
    }

    SharedOptional<QList<T>> m_list;
};
