#pragma once

#include "SharedOptional.h"

// A value that its copies share until one of them changes it, in the room of one pointer, for a record's group of
// members that most records leave at their defaults or hold alike with many others: a value left at its default holds
// no block, and reading one gives a default shared by all. Two are equal when their values are, so a block changed
// back to the default equals none. Copies may live on several threads (SharedOptional).
template<typename T> class SharedValue
{
public:
    const T &value() const { return m_value ? *m_value : defaultValue(); }
    // The value to change: this copy's own from now on (a block of its own is made where it holds none or shares one).
    T &mutableValue()
    {
        if (!m_value)
            m_value.emplace();
        return *m_value;
    }
    // Whether the value is the default one, without a block or with a block that holds the default.
    bool isDefault() const { return !m_value || *m_value == defaultValue(); }
    void reset() { m_value.reset(); }
    // Whether the two are copies of one block (both without one counts too), not merely equal.
    bool sharesValueWith(const SharedValue &other) const { return m_value.sharesValueWith(other.m_value); }

    friend bool operator==(const SharedValue &a, const SharedValue &b)
    {
        return a.sharesValueWith(b) || a.value() == b.value();
    }

private:
    static const T &defaultValue()
    {
        static const T value {};
        return value;
    }

    SharedOptional<T> m_value;
};
