#pragma once

#include <QString>

#include <array>
#include <optional>

// The invoice layout the business chooses once for all its invoices, stored under "invoice_template" by its
// id. An id that is not recognised (after trimming; the comparison is exact) reads as the classic layout.
class InvoiceTemplate
{
public:
    enum Value
    {
        classic,
        modern,
        compact,
        sizeMatrix,
    };

    constexpr InvoiceTemplate(Value value = classic) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static InvoiceTemplate fromId(const std::optional<QString> &id);
    static const std::array<InvoiceTemplate, 4> &all();

    QString id() const;
    QString label() const;
    QString description() const;

private:
    Value m_value;
};

// The page orientation of the size-wise layout, chosen on the print screen and not stored.
class InvoicePageOrientation
{
public:
    enum Value
    {
        automatic, // "auto": landscape once the size columns need the width
        portrait,
        landscape,
    };

    constexpr InvoicePageOrientation(Value value = automatic) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    static const std::array<InvoicePageOrientation, 3> &all();

    QString id() const;
    QString label() const;

private:
    Value m_value;
};
