/*
 * Gives list pages one shared treatment of rights, reads and keyboard focus. The signed-in user's
 * changed signal and the making of the button or the note all lead to applyRights(), so their
 * visibility follows allowed(). Reads begin in watchWith(), which stores the stop function that
 * readFailed() depends on.
 */
#include "features/items/item_master_page.h"

#include "features/common/company_context.h"
#include "features/common/labels.h"
#include "features/common/list_page.h"
#include "features/common/message_bar.h"
#include "features/common/title_bar.h"
#include "features/items/unit_editor_dialog.h"
#include "services/auth/current_user.h"

#include <QLabel>
#include <QPushButton>

ItemMasterPage::ItemMasterPage(const QString &title, std::function<void()> close, CompanyContext &context,
                               QWidget *parent)
    : Page(title, close, parent, bool(close)), m_db(context.database()), m_user(context.currentUser())
{
    connect(&m_user, &auth::CurrentUser::changed, this, [this] {
        applyRights();
        rightsChanged();
    });
}

bool ItemMasterPage::allowed() const
{
    return m_user.can(auth::Permission::manageItems);
}

bool ItemMasterPage::mayChange()
{
    if (!allowed())
        showMessage(this, manageItemsRefusal());
    return allowed();
}

QPushButton *ItemMasterPage::addButton(const QString &text, const QString &objectName, const QString &tip)
{
    m_add = newButton(text, objectName, Glyph::add, titleBar());
    m_add->setToolTip(tip);
    titleBar()->addTrailing(m_add);
    // Sets the visibility now; otherwise it would wait for the next change of user.
    applyRights();
    return m_add;
}

QLabel *ItemMasterPage::readOnlyNote(QWidget *parent)
{
    m_note = wrappedLabel(manageItemsRefusal() + QLatin1Char('.'), parent, "secondary", QStringLiteral("readOnlyNote"));
    applyRights();
    return m_note;
}

void ItemMasterPage::applyRights()
{
    if (m_add)
        m_add->setVisible(allowed());
    if (m_note)
        m_note->setVisible(!allowed());
}

void ItemMasterPage::watchWith(std::function<void()> watch, std::function<void()> stop)
{
    // Stored before the first watch(), because a failure handler calls m_stop and an empty
    // std::function would throw.
    m_stop = std::move(stop);
    setLoader([this, watch] {
        // A retry stops first, so that no earlier watch runs on beside the new one.
        m_stop();
        watch();
    });
    watch();
}

std::function<void(std::exception_ptr)> ItemMasterPage::readFailed()
{
    return [this](std::exception_ptr error) {
        m_stop();
        loadFailed(error);
    };
}

void ItemMasterPage::showFirstContent(QWidget *first)
{
    if (state() == State::content)
        return;
    // Read before setFocusProxy(), since hasFocus() then answers for the proxy instead of the
    // page.
    const bool focused = hasFocus();
    showContent();
    setFocusProxy(first);
    if (focused)
        first->setFocus();
}
