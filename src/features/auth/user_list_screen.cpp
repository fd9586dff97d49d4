#include "features/auth/user_list_screen.h"

#include "core/format/format.h"
#include "data/database/user_queries.h"
#include "features/auth/auth_widgets.h"
#include "features/common/clickable_card.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/spinner.h"
#include "services/auth/auth_service.h"
#include "services/auth/current_user.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A list row that opens its user when clicked anywhere on it.

QLabel *_chip(const QString &text, const QColor &color, QWidget *parent)
{
    auto *chip = new QLabel(text, parent);
    chip->setTextFormat(Qt::PlainText);
    chip->setStyleSheet(QStringLiteral("border: 1px solid %1; color: %1; border-radius: 8px; padding: 0px 6px; "
                                       "font-size: 8pt;")
                            .arg(color.name()));
    return chip;
}

QLabel *_centredLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setMargin(24);
    return label;
}

} // namespace

UserListScreen::UserListScreen(auth::AuthService &auth, OpenForm openForm, std::function<void()> close, QWidget *parent)
    : QWidget(parent), m_auth(auth), m_openForm(std::move(openForm))
{
    setObjectName(QStringLiteral("userListScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *titleBar = authui::makeTitleBar(QStringLiteral("Users & Access"), this, std::move(close));
    m_addButton = new QPushButton(QStringLiteral("Add User"), titleBar);
    m_addButton->setObjectName(QStringLiteral("addUserButton"));
    m_addButton->setProperty("filled", true);
    m_addButton->setIcon(glyphIcon(Glyph::personAdd, palette().color(QPalette::HighlightedText), 18));
    titleBar->layout()->addWidget(m_addButton);
    layout->addWidget(titleBar);
    connect(m_addButton, &QPushButton::clicked, this, [this] {
        if (allowed() && m_openForm)
            m_openForm(std::nullopt);
    });

    m_body = new QStackedWidget(this);
    layout->addWidget(m_body, 1);

    m_loadingPage = makeLoadingPage(m_body);
    m_body->addWidget(m_loadingPage);

    m_failurePage = _centredLabel(m_body);
    m_failurePage->setObjectName(QStringLiteral("loadFailure"));
    m_body->addWidget(m_failurePage);

    m_deniedPage = _centredLabel(m_body);
    m_deniedPage->setObjectName(QStringLiteral("accessDenied"));
    m_deniedPage->setText(QStringLiteral("Only an owner can manage users."));
    m_body->addWidget(m_deniedPage);

    auto *column = new QWidget;
    m_rows = new QVBoxLayout(column);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_listPage = authui::makeCentredColumn(column, m_body, 760);
    m_listPage->setObjectName(QStringLiteral("userList"));
    m_body->addWidget(m_listPage);

    // The "you" chip and the access check follow the signed-in user of this window.
    connect(&m_auth.currentUser(), &auth::CurrentUser::changed, this, [this] {
        rebuildRows();
        showCurrentPage();
    });
    m_watch = watchUsers(
        m_auth.database(), this, [this](const std::vector<AppUser> &users) { showUsers(users); },
        [this](std::exception_ptr error) { showFailure(describeFailure(error)); });
    showCurrentPage();
}

UserListScreen::~UserListScreen()
{
    m_watch.cancel();
}

bool UserListScreen::allowed() const
{
    return m_auth.currentUser().can(auth::Permission::manageUsers);
}

void UserListScreen::showUsers(const std::vector<AppUser> &users)
{
    m_users = users;
    m_loaded = true;
    m_failure.clear();
    rebuildRows();
    showCurrentPage();
}

void UserListScreen::showFailure(const QString &text)
{
    m_failure = text;
    m_failurePage->setText(QStringLiteral("Could not load users: ") + text);
    showCurrentPage();
}

void UserListScreen::showCurrentPage()
{
    const bool canManage = allowed();
    m_addButton->setVisible(canManage);
    if (!canManage)
        m_body->setCurrentWidget(m_deniedPage);
    else if (!m_failure.isEmpty())
        m_body->setCurrentWidget(m_failurePage);
    else
        m_body->setCurrentWidget(m_loaded ? m_listPage : m_loadingPage);
}

void UserListScreen::rebuildRows()
{
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const auto &me = m_auth.currentUser().user();
    bool first = true;
    for (const AppUser &user : m_users) {
        if (!first) {
            auto *divider = new QFrame(m_rows->parentWidget());
            divider->setFrameShape(QFrame::HLine);
            divider->setFrameShadow(QFrame::Plain);
            divider->setStyleSheet(QStringLiteral("color: %1;").arg(palette().color(QPalette::Mid).name()));
            m_rows->addWidget(divider);
        }
        first = false;
        m_rows->addWidget(makeRow(user, me && me->id == user.id));
    }
    m_rows->addStretch();
}

QWidget *UserListScreen::makeRow(const AppUser &user, bool isSelf)
{
    auto *row = new ClickableCard(
        [this, user] {
            if (allowed() && m_openForm)
                m_openForm(user);
        },
        m_rows->parentWidget());
    row->setObjectName(QStringLiteral("userRow_") + user.username);
    const QColor accent = palette().color(QPalette::Highlight);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 12, 4, 12);
    layout->setSpacing(14);
    layout->addWidget(initialAvatar(user.displayName, accent, palette().color(QPalette::HighlightedText), row), 0,
                      Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *nameLine = new QHBoxLayout;
    nameLine->setSpacing(8);
    auto *name = new QLabel(user.displayName, row);
    name->setTextFormat(Qt::PlainText);
    name->setObjectName(QStringLiteral("userName"));
    QFont bold = name->font();
    bold.setWeight(QFont::DemiBold);
    name->setFont(bold);
    nameLine->addWidget(name);
    if (isSelf) {
        auto *chip = _chip(QStringLiteral("you"), accent, row);
        chip->setObjectName(QStringLiteral("youChip"));
        nameLine->addWidget(chip);
    }
    nameLine->addStretch();
    texts->addLayout(nameLine);

    QString details = user.username + QStringLiteral("  ·  ") + auth::roleLabel(auth::roleFromName(user.role));
    if (!user.active)
        details += QStringLiteral("  ·  disabled");
    auto *subtitle = authui::makeSecondaryLabel(details, row);
    subtitle->setObjectName(QStringLiteral("userDetails"));
    texts->addWidget(subtitle);
    if (user.lastLoginAt) {
        auto *lastLogin = authui::makeSecondaryLabel(QStringLiteral("Last login ") + dmy(*user.lastLoginAt), row);
        lastLogin->setObjectName(QStringLiteral("lastLogin"));
        texts->addWidget(lastLogin);
    }
    layout->addLayout(texts, 1);
    layout->addWidget(makeGlyphLabel(Glyph::chevronRight, palette().color(QPalette::PlaceholderText), 20, row));
    return row;
}
