#pragma once

#include <atomic>
#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

// An optional value that its copies share until one of them is changed, for a member that most records leave out:
// it takes the room of one pointer (an absent value costs nothing more), and a copy of the record copies no part of
// the value. It reads and is assigned as std::optional is, and converts to and from it; the value's own equality
// decides whether two are equal. Copies may live on several threads: the count of sharers is atomic.
template<typename T> class SharedOptional;

namespace SharedOptionalParts {

// An optional, shared or not, of a T, or no value at all.
template<typename U, typename T> struct IsOptional : std::false_type
{
};
template<typename T> struct IsOptional<SharedOptional<T>, T> : std::true_type
{
};
template<typename T> struct IsOptional<std::optional<T>, T> : std::true_type
{
};
template<typename T> struct IsOptional<std::nullopt_t, T> : std::true_type
{
};
template<typename U, typename T> constexpr bool isOptional = IsOptional<std::remove_cvref_t<U>, T>::value;

// What std::optional<T> takes as its value besides a T and an optional.
template<typename U, typename T>
concept MakesValue
    = std::is_constructible_v<T, U &&> && !std::is_same_v<std::remove_cvref_t<U>, T> && !isOptional<U, T>;

// A value that a T compares with.
template<typename U, typename T>
concept ComparesWithValue = !isOptional<U, T> && requires(const T &t, const U &u)
{
    bool(t == u);
};

} // namespace SharedOptionalParts

template<typename T> class SharedOptional
{
public:
    using value_type = T;

    SharedOptional() = default;
    SharedOptional(std::nullopt_t) { }
    SharedOptional(const T &value) : m_box(new Box(value)) { }
    SharedOptional(T &&value) : m_box(new Box(std::move(value))) { }
    // Whatever makes a T (a string literal for a QString, an int for a qint64), as std::optional takes it.
    template<typename U>
    requires SharedOptionalParts::MakesValue<U, T> SharedOptional(U &&value) : m_box(new Box(T(std::forward<U>(value))))
    { }
    SharedOptional(const std::optional<T> &value) : m_box(value ? new Box(*value) : nullptr) { }
    SharedOptional(std::optional<T> &&value) : m_box(value ? new Box(std::move(*value)) : nullptr) { }

    SharedOptional(const SharedOptional &other) : m_box(other.m_box)
    {
        if (m_box)
            m_box->sharers.fetch_add(1, std::memory_order_relaxed);
    }
    SharedOptional(SharedOptional &&other) noexcept : m_box(std::exchange(other.m_box, nullptr)) { }
    SharedOptional &operator=(const SharedOptional &other)
    {
        SharedOptional(other).swap(*this);
        return *this;
    }
    SharedOptional &operator=(SharedOptional &&other) noexcept
    {
        SharedOptional(std::move(other)).swap(*this);
        return *this;
    }
    ~SharedOptional() { release(); }

    bool has_value() const { return m_box != nullptr; }
    explicit operator bool() const { return has_value(); }

    const T &operator*() const { return m_box->value; }
    const T *operator->() const { return &m_box->value; }
    // Changing the value through one copy leaves the others as they were.
    T &operator*() { return detached()->value; }
    T *operator->() { return &detached()->value; }

    const T &value() const
    {
        if (!m_box)
            throw std::bad_optional_access();
        return m_box->value;
    }
    template<typename U> T value_or(U &&fallback) const
    {
        return m_box ? m_box->value : static_cast<T>(std::forward<U>(fallback));
    }
    void reset() { SharedOptional().swap(*this); }
    template<typename... Arguments> T &emplace(Arguments &&...arguments)
    {
        SharedOptional(T(std::forward<Arguments>(arguments)...)).swap(*this);
        return m_box->value;
    }
    void swap(SharedOptional &other) noexcept { std::swap(m_box, other.m_box); }
    // Whether the two are copies of one value (both absent counts too), not merely equal.
    bool sharesValueWith(const SharedOptional &other) const { return m_box == other.m_box; }

    operator std::optional<T>() const { return m_box ? std::optional<T>(m_box->value) : std::nullopt; }

    friend bool operator==(const SharedOptional &a, const SharedOptional &b)
    {
        if (a.m_box == b.m_box)
            return true;
        return a.m_box && b.m_box && a.m_box->value == b.m_box->value;
    }
    friend bool operator==(const SharedOptional &a, std::nullopt_t) { return !a.m_box; }
    friend bool operator==(const SharedOptional &a, const std::optional<T> &b)
    {
        return a.has_value() == b.has_value() && (!b || a.m_box->value == *b);
    }
    // Compared with a value, as std::optional is: equal when it holds an equal value.
    template<typename U>
    requires SharedOptionalParts::ComparesWithValue<U, T>
    friend bool operator==(const SharedOptional &a, const U &b) { return a.m_box && a.m_box->value == b; }

private:
    struct Box
    {
        template<typename V> explicit Box(V &&v) : value(std::forward<V>(v)) { }
        std::atomic<long> sharers {1};
        T value;
    };

    Box *detached()
    {
        if (m_box && m_box->sharers.load(std::memory_order_acquire) > 1) {
            Box *own = new Box(std::as_const(m_box->value));
            release();
            m_box = own;
        }
        return m_box;
    }
    void release()
    {
        if (m_box && m_box->sharers.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete m_box;
        m_box = nullptr;
    }

    Box *m_box = nullptr;
};
