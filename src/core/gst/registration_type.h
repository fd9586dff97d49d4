#pragma once

#include <QString>

#include <array>
#include <optional>

// How the business stands under GST. Only the stored id reaches the settings; an id that is not recognised
// reads as a regular registration, so a damaged setting never stops the books from opening.
class GstRegistrationType
{
public:
    enum Value
    {
        regular,
        composition,
        unregistered,
    };

    constexpr GstRegistrationType(Value value = regular) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static GstRegistrationType fromId(const std::optional<QString> &id);
    static const std::array<GstRegistrationType, 3> &all();

    QString id() const;
    QString label() const;
    QString description() const;

private:
    Value m_value;
};

// The category of a composition dealer, which sets the default composition rate. An unrecognised stored id
// reads as a trader or manufacturer.
class CompositionCategory
{
public:
    enum Value
    {
        traderOrManufacturer,
        restaurant,
        serviceProvider,
        other,
    };

    constexpr CompositionCategory(Value value = traderOrManufacturer) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static CompositionCategory fromId(const std::optional<QString> &id);
    static const std::array<CompositionCategory, 4> &all();

    QString id() const;
    QString label() const;
    double defaultRate() const; // percent

private:
    Value m_value;
};
