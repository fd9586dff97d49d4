#pragma once

#include "features/common/page.h"

#include <exception>
#include <functional>

class AppDatabase;
class CompanyContext;
class QLabel;
class QPushButton;
namespace auth {
class CurrentUser;
}

// What the item master's list pages (items, item groups, units) share: the add button in the title row and the
// note over the list for a user who may not manage items (the list is then read-only), both following the
// signed-in user; reads by watches, which a failure ends and Retry starts again; and the first showing of the
// rows, which hands the keyboard to the list.
class ItemMasterPage : public Page
{
    Q_OBJECT
public:
    ItemMasterPage(const QString &title, std::function<void()> close, CompanyContext &context,
                   QWidget *parent = nullptr);

signals:
    // After the rows on screen were brought up to date.
    void shown();

protected:
    AppDatabase &database() const { return m_db; }
    auth::CurrentUser &user() const { return m_user; }
    bool allowed() const;
    // True when the user may manage items; else the refusal is said.
    bool mayChange();

    // The filled add button named `objectName` in the title row, for a user who may manage items.
    QPushButton *addButton(const QString &text, const QString &objectName, const QString &tip);
    // The read-only note ("readOnlyNote"), for a user who may not.
    QLabel *readOnlyNote(QWidget *parent);
    // After the button and the note have followed a change of the signed-in user.
    virtual void rightsChanged() {}

    // Starts the reads with `watch` (and again on Retry, after `stop`).
    void watchWith(std::function<void()> watch, std::function<void()> stop);
    // What a watch calls on a failure: every read stops and the page says why, with Retry.
    std::function<void(std::exception_ptr)> readFailed();
    // Shows the content the first time, `first` taking the keyboard when the page holds it (a hidden widget
    // cannot) and whenever the page comes on top later.
    void showFirstContent(QWidget *first);

private:
    void applyRights();

    AppDatabase &m_db;
    auth::CurrentUser &m_user;
    QPushButton *m_add = nullptr;
    QLabel *m_note = nullptr;
    std::function<void()> m_stop;
};
