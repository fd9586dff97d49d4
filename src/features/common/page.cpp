/*
 * Lays a screen out as a column: an optional title bar, any header rows, then a stack that shows
 * the loading page, a message or the screen's content. The empty and error states share the
 * message widget and differ in its text, its colour role and whether Retry shows. Each show method
 * sets m_state together with the stack's current widget. Retry shows loading and runs the loader
 * again. Closing goes from leave() to finish(), which marks the page closed before it calls the
 * close callback.
 */
#include "features/common/page.h"

#include "features/common/labels.h"
#include "features/common/spinner.h"
#include "features/common/title_bar.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A label's style-sheet role, drawn again at once in the role's colour.
void setRole(QLabel *label, const char *role)
{
    label->setProperty("role", role);
    // Qt does not resolve style sheet rules again when a property they select on changes. Unpolish
    // and polish force that; without them the label would keep the colour of its earlier role.
    label->style()->unpolish(label);
    label->style()->polish(label);
}

} // namespace

Page::Page(const QString &title, std::function<void()> close, QWidget *parent, bool withBack)
    : QWidget(parent), m_close(std::move(close))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_bar = new TitleBar(title, this);
    if (withBack)
        m_back = m_bar->addBackButton([this] { leave(); });
    layout->addWidget(m_bar);
    buildStates(layout);
}

Page::Page(Embedded, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildStates(layout);
}

void Page::buildStates(QVBoxLayout *layout)
{
    m_states = new QStackedWidget(this);
    m_states->setObjectName(QStringLiteral("pageStates"));
    m_loading = makeLoadingPage(m_states);
    // The first widget added to a QStackedWidget becomes its current one, which agrees with
    // m_state starting as loading.
    m_states->addWidget(m_loading);

    m_message = new QWidget(m_states);
    m_message->setObjectName(QStringLiteral("pageMessage"));
    auto *column = new QVBoxLayout(m_message);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch();
    m_messageText = plainLabel(QStringLiteral("pageMessageText"), m_message, "secondary");
    m_messageText->setAlignment(Qt::AlignCenter);
    m_messageText->setWordWrap(true);
    column->addWidget(m_messageText);
    m_retryButton = new QPushButton(QStringLiteral("Retry"), m_message);
    m_retryButton->setObjectName(QStringLiteral("retryButton"));
    m_retryButton->setAutoDefault(false);
    connect(m_retryButton, &QPushButton::clicked, this, [this] { retry(); });
    column->addWidget(m_retryButton, 0, Qt::AlignCenter);
    column->addStretch();
    m_states->addWidget(m_message);
    layout->addWidget(m_states, 1);
}

void Page::setTitle(const QString &title)
{
    if (m_bar)
        m_bar->titleLabel()->setText(title);
}

void Page::addHeader(QWidget *row)
{
    auto *column = static_cast<QVBoxLayout *>(layout());
    // Inserting at the stack's own index puts the row directly above it. With the title bar at 0
    // and the stack at 1, the first row takes 1 and pushes the stack to 2, where the second row
    // then goes.
    column->insertWidget(column->indexOf(m_states), row);
}

void Page::setContent(QWidget *content)
{
    // The old content is deleted only once control is back in the event loop, so it may be
    // replaced from one of its own signals. The new content is added but not brought up;
    // showContent() does that.
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    m_states->addWidget(content);
}

void Page::showLoading()
{
    m_state = State::loading;
    m_states->setCurrentWidget(m_loading);
}

void Page::showEmpty(const QString &text)
{
    m_state = State::empty;
    m_messageText->setText(text);
    setRole(m_messageText, "secondary");
    m_retryButton->hide();
    m_states->setCurrentWidget(m_message);
}

void Page::showError(const QString &text)
{
    m_state = State::error;
    m_messageText->setText(text);
    setRole(m_messageText, "error");
    // Without a loader retry() does nothing, so the button is offered only when one is set.
    m_retryButton->setVisible(static_cast<bool>(m_loader));
    m_states->setCurrentWidget(m_message);
}

void Page::showContent()
{
    if (!m_content)
        return;
    m_state = State::content;
    m_states->setCurrentWidget(m_content);
}

QString Page::stateText() const
{
    return m_state == State::empty || m_state == State::error ? m_messageText->text() : QString();
}

void Page::retry()
{
    if (!m_loader)
        return;
    showLoading();
    m_loader();
}

void Page::loadFailed(std::exception_ptr error)
{
    showError(errorText(FailedAction::load, error));
}

void Page::finish()
{
    if (m_closed)
        return;
    // Set before the callback runs, so a finish() called from within it returns at once, and
    // results that arrive later are turned away by wanted().
    m_closed = true;
    markPageClosed(this);
    if (m_close)
        m_close();
}

void Page::leave()
{
    finish();
}
