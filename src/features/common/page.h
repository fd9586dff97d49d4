#pragma once

#include "features/common/error_text.h"
#include "features/common/when_done.h"

#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class TitleBar;

// A screen of the company window: its title bar (with the back arrow when the page has a way back), and under
// it one of four states — loading (an endless progress bar), empty (a sentence), error (the failure's text
// with "Retry") or the page's own content. Esc belongs to the navigator, which closes the page; a page that
// must decide for itself (a form with typed data) sets an EscapeOverride, as FormPage does.
//
// A screen derives from Page, builds its content into `setContent`, and reads through `load`, which hands the
// result to the screen only while it is still wanted: a newer load on the same channel wins over an older one
// still running, and a closed page gets nothing. A failed load shows the error state with its text
// ("Could not load: …") and Retry, which runs the screen's loader again.
class Page : public QWidget
{
    Q_OBJECT
public:
    enum class State
    {
        loading,
        empty,
        error,
        content,
    };

    // `close` removes the page from the window (the navigator's); `withBack` puts the back arrow in the title.
    Page(const QString &title, std::function<void()> close, QWidget *parent = nullptr, bool withBack = true);
    // A page inside another screen's page (a tab of the reports screen): no title bar and no way back of its own.
    struct Embedded
    {
    };
    explicit Page(Embedded, QWidget *parent = nullptr);

    // None for an embedded page.
    TitleBar *titleBar() const { return m_bar; }
    void setTitle(const QString &title);
    QToolButton *backButton() const { return m_back; }

    State state() const { return m_state; }
    void showLoading();
    void showEmpty(const QString &text);
    void showError(const QString &text);
    void showContent();
    // The text the error or empty state shows.
    QString stateText() const;

    // What Retry runs (usually the screen's first load); the page shows its loading state first.
    void setLoader(std::function<void()> loader) { m_loader = std::move(loader); }
    void retry();

    // Reads `future` into `done` on this page's thread while the page is open (not deleted, not closed by its
    // stack: whenDone) and no newer load on `channel` has started; a failure goes to `failed` when given, else
    // to the error state.
    template <typename T, typename Done>
    void load(QFuture<T> future, Done done, int channel = 0, std::function<void(std::exception_ptr)> failed = {})
    {
        const int ticket = ++m_tickets[channel];
        onResult(
            std::move(future), this,
            [this, ticket, channel, done = std::move(done)](const auto &...result) mutable {
                if (wanted(channel, ticket))
                    done(result...);
            },
            [this, ticket, channel, failed = std::move(failed)](std::exception_ptr error) {
                if (!wanted(channel, ticket))
                    return;
                if (failed)
                    failed(error);
                else
                    loadFailed(error);
            });
    }

    // Drops what the loads started on `channel` so far still bring (a part of the page built again without them).
    void dropLoads(int channel) { ++m_tickets[channel]; }

    // Closes the page now (no question asked); later results of its loads are dropped.
    void finish();
    bool isClosed() const { return m_closed; }

    // What the back arrow does; a page that must ask first overrides it.
    virtual void leave();

protected:
    // The page's own widget, shown in the content state.
    void setContent(QWidget *content);
    // A row that stays above the page's states (a period bar), under the title bar and the rows added before.
    void addHeader(QWidget *row);
    QWidget *content() const { return m_content; }
    // Shows the failure in the error state ("Could not load: …").
    void loadFailed(std::exception_ptr error);

private:
    void buildStates(QVBoxLayout *layout);
    bool wanted(int channel, int ticket) const { return !m_closed && m_tickets.value(channel) == ticket; }

    std::function<void()> m_close;
    std::function<void()> m_loader;
    TitleBar *m_bar = nullptr;
    QToolButton *m_back = nullptr;
    QStackedWidget *m_states = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_message = nullptr;
    QLabel *m_messageText = nullptr;
    QPushButton *m_retryButton = nullptr;
    QWidget *m_content = nullptr;
    State m_state = State::loading;
    QHash<int, int> m_tickets;
    bool m_closed = false;
};
