#pragma once

#include <optional>
#include <type_traits>
#include <utility>

namespace sql {

// One column of a change set: absent, or present with a value. For a nullable column T is
// std::optional<U>, so a present NULL (std::nullopt) differs from an absent value.
template <class T> class Value
{
public:
    Value() = default;
    template <class U>
        requires std::is_constructible_v<T, U &&> && (!std::is_same_v<std::remove_cvref_t<U>, Value>)
    Value(U &&value) : m_value(std::in_place, std::forward<U>(value))
    {
    }
    static Value absent() { return Value(); }

    bool present() const { return m_value.has_value(); }
    const T &value() const { return *m_value; }
    bool operator==(const Value &) const = default;

private:
    std::optional<T> m_value;
};

} // namespace sql
