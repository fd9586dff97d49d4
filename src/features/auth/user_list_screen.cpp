#include "features/auth/user_list_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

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

struct UserListScreen::Parts
{
    auth::AuthService &auth;
    OpenForm openForm;
    sql::WatchHandle watch{};
    std::vector<AppUser> users{};
    bool loaded = false;
    QString failure{};
    QPushButton *addButton{};
    QStackedWidget *body{};
    QWidget *loadingPage{};
    QLabel *failurePage{};
    QLabel *deniedPage{};
    QWidget *listPage{};
    QVBoxLayout *rows{};
};

UserListScreen::UserListScreen(CompanyContext &context, OpenForm openForm, std::function<void()> close, QWidget *parent)
    : QWidget(parent), m(new Parts{.auth = context.auth(), .openForm = std::move(openForm)})
{
    setObjectName(QStringLiteral("userListScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *titleBar = authui::makeTitleBar(QStringLiteral("Users & Access"), this, std::move(close));
    m->addButton = new QPushButton(QStringLiteral("Add User"), titleBar);
    m->addButton->setObjectName(QStringLiteral("addUserButton"));
    m->addButton->setProperty("filled", true);
    m->addButton->setIcon(glyphIcon(Glyph::personAdd, palette().color(QPalette::HighlightedText), 18));
    titleBar->layout()->addWidget(m->addButton);
    layout->addWidget(titleBar);
    connect(m->addButton, &QPushButton::clicked, this, [this] {
        if (allowed() && m->openForm)
            m->openForm(std::nullopt);
    });

    m->body = new QStackedWidget(this);
    layout->addWidget(m->body, 1);

    m->loadingPage = makeLoadingPage(m->body);
    m->body->addWidget(m->loadingPage);

    m->failurePage = _centredLabel(m->body);
    m->failurePage->setObjectName(QStringLiteral("loadFailure"));
    m->body->addWidget(m->failurePage);

    m->deniedPage = _centredLabel(m->body);
    m->deniedPage->setObjectName(QStringLiteral("accessDenied"));
    m->deniedPage->setText(QStringLiteral("Only an owner can manage users."));
    m->body->addWidget(m->deniedPage);

    auto *column = new QWidget;
    m->rows = new QVBoxLayout(column);
    m->rows->setContentsMargins(0, 0, 0, 0);
    m->rows->setSpacing(0);
    m->listPage = authui::makeCentredColumn(column, m->body, 760);
    m->listPage->setObjectName(QStringLiteral("userList"));
    m->body->addWidget(m->listPage);

    // The "you" chip and the access check follow the signed-in user of this window.
    connect(&m->auth.currentUser(), &auth::CurrentUser::changed, this, [this] {
        rebuildRows();
        showCurrentPage();
    });
    m->watch = watchUsers(
        m->auth.database(), this, [this](const std::vector<AppUser> &users) { showUsers(users); },
        [this](std::exception_ptr error) { showFailure(describeFailure(error)); });
    showCurrentPage();
}

UserListScreen::~UserListScreen()
{
    m->watch.cancel();
    deleteChildrenFirst(this);
}

bool UserListScreen::allowed() const
{
    return m->auth.currentUser().can(auth::Permission::manageUsers);
}

void UserListScreen::showUsers(const std::vector<AppUser> &users)
{
    m->users = users;
    m->loaded = true;
    m->failure.clear();
    rebuildRows();
    showCurrentPage();
}

void UserListScreen::showFailure(const QString &text)
{
    m->failure = text;
    m->failurePage->setText(QStringLiteral("Could not load users: ") + text);
    showCurrentPage();
}

void UserListScreen::showCurrentPage()
{
    const bool canManage = allowed();
    m->addButton->setVisible(canManage);
    if (!canManage)
        m->body->setCurrentWidget(m->deniedPage);
    else if (!m->failure.isEmpty())
        m->body->setCurrentWidget(m->failurePage);
    else
        m->body->setCurrentWidget(m->loaded ? m->listPage : m->loadingPage);
}

void UserListScreen::rebuildRows()
{
    while (QLayoutItem *item = m->rows->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    const auto &me = m->auth.currentUser().user();
    bool first = true;
    for (const AppUser &user : m->users) {
        if (!first) {
            auto *divider = new QFrame(m->rows->parentWidget());
            divider->setFrameShape(QFrame::HLine);
            divider->setFrameShadow(QFrame::Plain);
            divider->setStyleSheet(QStringLiteral("color: %1;").arg(palette().color(QPalette::Mid).name()));
            m->rows->addWidget(divider);
        }
        first = false;
        m->rows->addWidget(makeRow(user, me && me->id == user.id));
    }
    m->rows->addStretch();
}

QWidget *UserListScreen::makeRow(const AppUser &user, bool isSelf)
{
    auto *row = new ClickableCard(
        [this, user] {
            if (allowed() && m->openForm)
                m->openForm(user);
        },
        m->rows->parentWidget());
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
