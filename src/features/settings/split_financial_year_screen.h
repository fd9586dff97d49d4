#pragma once

#include "features/common/column_page.h"

#include <QDate>

#include <functional>
#include <memory>
#include <optional>

class CompanyContext;

// "Split Financial Year": starts a new financial year as a company book of its own, with every balance as of
// the chosen date carried forward, then offers to open it. The old book is only read.
class SplitFinancialYearScreen : public ColumnPage
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> close;
        std::function<std::optional<QDate>(QWidget *, const QDate &current)> pickDate;
        // A question with a button that backs out and one that goes ahead; true for the second.
        std::function<bool(QWidget *, const QString &title, const QString &text, const QString &back,
                           const QString &go)>
            ask;
        // A message with one "OK" button.
        std::function<void(QWidget *, const QString &title, const QString &text)> inform;
    };

    SplitFinancialYearScreen(CompanyContext &company, Actions actions, QWidget *parent = nullptr);
    ~SplitFinancialYearScreen() override;

    void setSplitDate(const QDate &date);
    QDate splitDate() const;
    void split();
    bool isBusy() const;
    // Leaves only while nothing is being read or written.
    void leave() override;

private:
    void setBusy(bool busy);

    struct Parts;
    std::unique_ptr<Parts> m;
};
