#pragma once

#include "core/accounting/financial_year.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class Clock;
class QHBoxLayout;
class QLabel;

// "Select financial year": ten start years, next year first; none when dismissed.
std::optional<int> pickFinancialYear(QWidget *parent, const QDate &today);
// The date-range picker (days from 1 January 2020 to 1 January 2100), opened on `first`..`last`; the chosen
// first and last days, or none when cancelled.
std::optional<std::pair<QDate, QDate>> pickDateRange(QWidget *parent, const QDate &first, const QDate &last);

// The dialogs with which report screens choose their dates. The standard service opens the dialogs above
// (and the day picker); tests put a scripted one in their place to pick or cancel.
class PeriodDialogs
{
public:
    virtual ~PeriodDialogs() = default;
    virtual std::optional<int> pickFinancialYear(QWidget *parent, const QDate &today);
    virtual std::optional<std::pair<QDate, QDate>> pickDateRange(QWidget *parent, const QDate &first, const QDate &last);
    // One day from 1 January 2020 to 1 January 2100, opened on `current`.
    virtual std::optional<QDate> pickDay(QWidget *parent, const QDate &current);

    // The dialogs themselves.
    static PeriodDialogs &standard();
};

// A row that shows a half-open period as its first and last day ("01 Apr 2025 — 31 Mar 2026") with three
// ways to change it: "Month" (the calendar month of today), "FY" (a financial year picked from the list) and
// "Dates" (a range of days, the last one included). Each choice emits periodChanged with the new period and
// nothing else: the owner keeps the period and shows it again with setPeriod. A dismissed dialog emits nothing.
class PeriodBar : public QWidget
{
    Q_OBJECT
public:
    PeriodBar(const DateRange &period, const QDate &today, QWidget *parent = nullptr);
    // "Month" and "FY" read today from `clock` when pressed; the pickers come from `dialogs`.
    PeriodBar(const DateRange &period, const Clock &clock, PeriodDialogs &dialogs, QWidget *parent = nullptr);

    const DateRange &period() const { return m_period; }
    // Shows `period` without emitting.
    void setPeriod(const DateRange &period);
    // A control at the end of the row.
    void addTrailing(QWidget *widget);
    // Seams for the two pickers; the dialogs when empty.
    void setPickers(std::function<std::optional<int>(const QDate &today)> pickYear,
                    std::function<std::optional<std::pair<QDate, QDate>>(const QDate &first, const QDate &last)> pickRange);

    void chooseMonth();
    void chooseYear();
    void chooseRange();

signals:
    void periodChanged(const DateRange &period);

private:
    void build();
    QDate today() const;

    DateRange m_period;
    QDate m_today;
    const Clock *m_clock = nullptr;
    PeriodDialogs *m_dialogs = nullptr;
    QLabel *m_text = nullptr;
    QHBoxLayout *m_row = nullptr;
    std::function<std::optional<int>(const QDate &)> m_pickYear;
    std::function<std::optional<std::pair<QDate, QDate>>(const QDate &, const QDate &)> m_pickRange;
};
