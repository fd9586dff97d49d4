#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// A map from item id to a text (a group id, a barcode) that keeps the order in which items were first given
// a value: changing an item's value keeps its place, a newly given item goes to the end. The item-to-group and
// item-to-barcode settings are stored in this order, and a barcode lookup answers the first match in it.
class ItemIdMap
{
public:
    using Entry = std::pair<int64_t, QString>;

    ItemIdMap() = default;
    ItemIdMap(std::initializer_list<Entry> entries)
    {
        for (const Entry &e : entries)
            set(e.first, e.second);
    }

    const std::vector<Entry> &entries() const { return m_entries; }
    bool isEmpty() const { return m_entries.empty(); }
    size_t size() const { return m_entries.size(); }

    std::optional<QString> value(int64_t itemId) const
    {
        for (const Entry &e : m_entries) {
            if (e.first == itemId)
                return e.second;
        }
        return std::nullopt;
    }
    void set(int64_t itemId, QString text)
    {
        for (Entry &e : m_entries) {
            if (e.first == itemId) {
                e.second = std::move(text);
                return;
            }
        }
        m_entries.emplace_back(itemId, std::move(text));
    }
    // Whether the item had an entry.
    bool remove(int64_t itemId)
    {
        return std::erase_if(m_entries, [itemId](const Entry &e) { return e.first == itemId; }) > 0;
    }
    // Removes every entry holding `text`; gives how many there were.
    size_t removeValue(const QString &text)
    {
        return std::erase_if(m_entries, [&text](const Entry &e) { return e.second == text; });
    }

    bool operator==(const ItemIdMap &) const = default;

private:
    std::vector<Entry> m_entries;
};
