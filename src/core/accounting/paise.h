#pragma once

#include <cstdint>

// Sums of stored amounts, carried in whole paise. Every amount the books store is already rounded to paise, so
// its paise are exact; added as doubles, a long column drifts by floating-point noise (4791378.029999998) and its
// total depends on the order of adding. Added as paise, a sum is exact and the same in any order, so a report
// read in parts equals one read whole, and a sum written to a workbook is the two-decimal amount it stands for.
inline int64_t toPaise(double amount)
{
    return int64_t(amount * 100.0 + (amount < 0 ? -0.5 : 0.5));
}

inline double fromPaise(int64_t paise)
{
    return double(paise) / 100.0;
}

// A running sum of amounts in paise.
class PaiseSum
{
public:
    PaiseSum &operator+=(double amount)
    {
        m_paise += toPaise(amount);
        return *this;
    }
    PaiseSum &operator+=(const PaiseSum &other)
    {
        m_paise += other.m_paise;
        return *this;
    }
    int64_t paise() const { return m_paise; }
    double amount() const { return fromPaise(m_paise); }

private:
    int64_t m_paise = 0;
};

// The sum of `field` over `rows`, in paise.
template <class Rows, class Field> double paiseSum(const Rows &rows, Field field)
{
    PaiseSum sum;
    for (const auto &row : rows)
        sum += field(row);
    return sum.amount();
}
