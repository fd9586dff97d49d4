#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <optional>

// The choice among `all` whose id() is the stored id, trimmed; `fallback` when the id is missing or names none.
template <class Choice, std::size_t N>
Choice choiceWithId(const std::array<Choice, N> &all, const std::optional<QString> &id, Choice fallback)
{
    const QString wanted = id ? id->trimmed() : QString();
    for (Choice choice : all) {
        if (choice.id() == wanted)
            return choice;
    }
    return fallback;
}
