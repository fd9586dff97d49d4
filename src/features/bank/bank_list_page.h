#pragma once

#include "features/common/page.h"

#include <exception>
#include <functional>
#include <utility>

// A bank page whose rows come from a watch (the statements, the rules, an account's lines): each list is drawn
// by the page, a failure shows "Could not load: …" with Retry, and either way the page then counts as loaded
// and says so with `shown`.
class BankListPage : public Page
{
    Q_OBJECT
public:
    using Page::Page;

    // Whether the newest read has brought its rows or its failure.
    bool isLoaded() const { return m_loaded; }

signals:
    // After a list or a failure has been shown.
    void shown();

protected:
    // The ends of a watch of the page's rows: `show` draws each list, a failure goes to the page.
    template <typename Show> auto rowsShown(Show show)
    {
        return [this, show = std::move(show)](const auto &rows) {
            show(rows);
            arrived();
        };
    }
    std::function<void(std::exception_ptr)> readFailed()
    {
        return [this](std::exception_ptr error) {
            loadFailed(error);
            arrived();
        };
    }
    // A read of other rows starts (another status): the page waits for it.
    void readAgain() { m_loaded = false; }

private:
    void arrived()
    {
        m_loaded = true;
        emit shown();
    }

    bool m_loaded = false;
};
