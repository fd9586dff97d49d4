/*
 * Converts item groups and item-to-text maps to and from the JSON text kept in settings. Both
 * decoders start in _parse, which turns absent, blank or malformed text into no value, so bad
 * settings read as empty. They differ after that: one bad element empties the whole group list,
 * while a bad member of a map is dropped alone. Ordered JSON keeps map members in the order they
 * were written.
 */
#include "core/items/item_groups.h"

#include <charconv>

namespace {

using Json = nlohmann::ordered_json;

std::optional<Json> _parse(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    // With exceptions off, malformed text comes back as a discarded value, which must be tested
    // for before use.
    Json parsed = Json::parse(text->toStdString(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

// A member name as an item id: an optional sign and decimal digits that fit 64 bits, nothing else.
std::optional<int64_t> _itemId(const std::string &name)
{
    std::string_view digits(name);
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    // from_chars takes a minus but no plus, hence the plus removed above; without the last test
    // "+-5" would then read as -5.
    if (digits.empty() || digits.front() == '+' || (digits.front() == '-' && name.front() == '+'))
        return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The end check refuses trailing characters, as in "12a"; the error check refuses numbers
    // beyond 64 bits.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

} // namespace

nlohmann::ordered_json ItemGroup::toJson() const
{
    Json object = Json::object();
    object["id"] = id.toStdString();
    object["name"] = name.toStdString();
    return object;
}

std::optional<ItemGroup> ItemGroup::fromJson(const nlohmann::ordered_json &object)
{
    if (!object.is_object())
        return std::nullopt;
    const auto id = object.find("id");
    if (id == object.end() || !id->is_string())
        return std::nullopt;
    ItemGroup group{QString::fromStdString(id->get<std::string>()), {}};
    const auto name = object.find("name");
    if (name != object.end() && !name->is_null()) {
        if (!name->is_string())
            return std::nullopt;
        group.name = QString::fromStdString(name->get<std::string>());
    }
    return group;
}

QString encodeItemGroups(const std::vector<ItemGroup> &groups)
{
    Json list = Json::array();
    for (const ItemGroup &group : groups)
        list.push_back(group.toJson());
    return QString::fromStdString(list.dump());
}

std::vector<ItemGroup> decodeItemGroups(const std::optional<QString> &text)
{
    const auto parsed = _parse(text);
    if (!parsed || !parsed->is_array())
        return {};
    std::vector<ItemGroup> groups;
    for (const Json &element : *parsed) {
        auto group = ItemGroup::fromJson(element);
        // Groups already read are given up too, so a caller never gets part of a list.
        if (!group)
            return {};
        groups.push_back(std::move(*group));
    }
    return groups;
}

QString encodeItemGroupMap(const ItemIdMap &map)
{
    Json object = Json::object();
    for (const auto &[itemId, text] : map.entries())
        object[std::to_string(itemId)] = text.toStdString();
    return QString::fromStdString(object.dump());
}

ItemIdMap decodeItemGroupMap(const std::optional<QString> &text)
{
    const auto parsed = _parse(text);
    if (!parsed || !parsed->is_object())
        return {};
    ItemIdMap map;
    for (const auto &[name, value] : parsed->items()) {
        const auto itemId = _itemId(name);
        if (!itemId || !value.is_string())
            continue;
        // Different names can give one id: with "7" and later "007", the later value replaces the
        // first but keeps its place.
        map.set(*itemId, QString::fromStdString(value.get<std::string>()));
    }
    return map;
}
