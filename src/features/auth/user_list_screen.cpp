/*
 * Shows the company's logins as rows and keeps them in step with the database and with the
 * signed-in user. The watch delivers lists to showUsers, which stores them and rebuilds the rows;
 * a failed read is stored instead. Both paths, and a change of the signed-in user, end in
 * showCurrentPage, which picks between the denied note, the list, the loading state and the error
 * from what is stored. Opening a row looks the user up by row number in the same list the rows
 * were built from.
 */
#include "features/auth/user_list_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/format/format.h"
#include "data/database/auth/user_queries.h"
#include "features/auth/auth_widgets.h"
#include "features/common/clickable_card.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/list_page.h"
#include "features/common/title_bar.h"
#include "services/auth/auth_service.h"
#include "services/auth/current_user.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The one colour fills both places of %1, so border and text match.
QLabel *_chip(const QString &text, const QColor &color, QWidget *parent)
{
    auto *chip = new QLabel(text, parent);
    chip->setTextFormat(Qt::PlainText);
    chip->setStyleSheet(QStringLiteral("border: 1px solid %1; color: %1; border-radius: 8px; padding: 0px 6px; "
                                       "font-size: 8pt;")
                            .arg(color.name()));
    return chip;
}

} // namespace

struct UserListScreen::Parts
{
    auth::AuthService &auth;
    OpenForm openForm;
    sql::WatchHandle watch{};
    // Row numbers index this list, so the rows must be rebuilt whenever it is replaced.
    std::vector<AppUser> users{};
    // Turns true with the first list and stays so; until then an empty `users` means not read yet,
    // not that there are none.
    bool loaded = false;
    std::exception_ptr failure{};
    QPushButton *addButton{};
    QStackedWidget *body{};
    QLabel *deniedPage{};
    RowList *list{};
};

// `close` is copied, not moved, into the base because bool(close) reads it in the same argument
// list, where the order of evaluation is not fixed.
UserListScreen::UserListScreen(CompanyContext &context, OpenForm openForm, std::function<void()> close, QWidget *parent)
    : Page(QStringLiteral("Users & Access"), close, parent, bool(close)),
      m(new Parts{.auth = context.auth(), .openForm = std::move(openForm)})
{
    setObjectName(QStringLiteral("userListScreen"));
    m->addButton = new QPushButton(QStringLiteral("Add User"), titleBar());
    m->addButton->setObjectName(QStringLiteral("addUserButton"));
    m->addButton->setProperty("filled", true);
    m->addButton->setIcon(glyphIcon(Glyph::personAdd, palette().color(QPalette::HighlightedText), 18));
    titleBar()->addTrailing(m->addButton);
    connect(m->addButton, &QPushButton::clicked, this, [this] {
        if (allowed() && m->openForm)
            m->openForm(std::nullopt);
    });

    m->body = new QStackedWidget(this);
    m->deniedPage =
        listNote(QStringLiteral("accessDenied"), QStringLiteral("Only an owner can manage users."), m->body);
    m->body->addWidget(m->deniedPage);
    m->list = new RowList(QStringLiteral("userList"), QString(), m->body);
    m->list->onOpen([this](int row) {
        // Rights are checked at the moment of opening, and the bounds test drops a row number that
        // does not fit the current list.
        if (allowed() && m->openForm && row >= 0 && row < int(m->users.size()))
            m->openForm(m->users[size_t(row)]);
    });
    m->body->addWidget(m->list);
    setContent(m->body);

    // The "you" chip and the access check follow the signed-in user of this window.
    connect(&m->auth.currentUser(), &auth::CurrentUser::changed, this, [this] {
        rebuildRows();
        showCurrentPage();
    });
    // Loading again means starting the watch anew, so the loader and the first call below share
    // one function.
    setLoader([this] { watch(); });
    watch();
    showCurrentPage();
}

UserListScreen::~UserListScreen()
{
    // Stopped first, so no new list is delivered into rows that are being destroyed.
    m->watch.cancel();
    deleteChildrenFirst(this);
}

void UserListScreen::watch()
{
    // Ends the earlier watch before a new one starts, so a retry does not leave two feeding the
    // same rows.
    m->watch.cancel();
    m->failure = nullptr;
    m->watch = watchUsers(
        m->auth.database(), this, [this](const std::vector<AppUser> &users) { showUsers(users); },
        [this](std::exception_ptr error) {
            m->failure = error;
            showCurrentPage();
        });
}

bool UserListScreen::allowed() const
{
    return m->auth.currentUser().can(auth::Permission::manageUsers);
}

void UserListScreen::showUsers(const std::vector<AppUser> &users)
{
    m->users = users;
    m->loaded = true;
    m->failure = nullptr;
    rebuildRows();
    showCurrentPage();
}

// Who may not manage users sees why, whatever the list holds; the rest see the list once it is in, or why it
// could not be read.
void UserListScreen::showCurrentPage()
{
    const bool canManage = allowed();
    m->addButton->setVisible(canManage);
    m->body->setCurrentWidget(canManage ? static_cast<QWidget *>(m->list) : m->deniedPage);
    // The denied note is content in its own right, so it shows even when the read failed. For a
    // manager, a failure after a good read puts the error in place of the old list.
    if (!canManage || (m->loaded && !m->failure))
        showContent();
    else if (m->failure)
        loadFailed(m->failure);
    else
        showLoading();
}

void UserListScreen::rebuildRows()
{
    // Nobody may be signed in, hence the test of `me` before its id is read; no row then gets the
    // chip.
    const auto &me = m->auth.currentUser().user();
    m->list->showRows([&] {
        for (const AppUser &user : m->users)
            m->list->addRow(makeRow(user, me && me->id == user.id), user.id);
    });
}

QWidget *UserListScreen::makeRow(const AppUser &user, bool isSelf)
{
    auto *row = new QWidget;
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
    // Names are free text; plain format keeps characters such as angle brackets from being read as
    // markup.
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
    // A login without a recorded sign-in gets no line at all instead of a blank date.
    if (user.lastLoginAt) {
        auto *lastLogin = authui::makeSecondaryLabel(QStringLiteral("Last login ") + dmy(*user.lastLoginAt), row);
        lastLogin->setObjectName(QStringLiteral("lastLogin"));
        texts->addWidget(lastLogin);
    }
    layout->addLayout(texts, 1);
    layout->addWidget(makeGlyphLabel(Glyph::chevronRight, palette().color(QPalette::PlaceholderText), 20, row));
    return row;
}
