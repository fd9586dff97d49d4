#include "features/vouchers/money_form_parts.h"

#include "data/tables/accounts_table.h"
#include "features/common/day_picker.h"
#include "features/common/form_page.h"
#include "features/common/message_bar.h"
#include "services/auth/current_user.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

MoneyFormDialogs::MoneyFormDialogs()
    : pickDate([](QWidget *parent, const QDate &current) { return pickDay(parent, current); })
{
}

AuditUser auditUserOf(const auth::CurrentUser &user)
{
    AuditUser who;
    if (const auto &u = user.user()) {
        who.id = u->id;
        who.name = u->displayName;
    }
    return who;
}

void fillMoneyAccounts(QComboBox *box, const std::vector<Account> &accounts, std::optional<int64_t> chosen)
{
    const QSignalBlocker quiet(box);
    box->clear();
    int index = -1;
    for (const Account &a : accounts) {
        if (chosen && a.id == *chosen)
            index = box->count();
        box->addItem(a.name, QVariant::fromValue<qlonglong>(a.id));
    }
    box->setCurrentIndex(index);
}

QWidget *makeMoneyAccountRow(const QString &caption, int topMargin, QComboBox *&box, QWidget *parent,
                             std::function<void(int64_t)> chosen)
{
    auto *row = new QWidget(parent);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, topMargin, 0, 0);
    column->setSpacing(4);
    column->addWidget(makeFieldCaption(caption, row));
    box = new QComboBox(row);
    box->setObjectName(QStringLiteral("moneyAccountField"));
    column->addWidget(box);
    QComboBox *dropdown = box;
    QObject::connect(box, &QComboBox::currentIndexChanged, row, [dropdown, chosen = std::move(chosen)](int index) {
        if (index >= 0)
            chosen(dropdown->itemData(index).toLongLong());
    });
    return row;
}

std::optional<QString> editReasonFrom(QWidget *form, const auth::CurrentUser &user, const MoneyFormDialogs &dialogs)
{
    if (!user.can(auth::Permission::editVoucher)) {
        showMessage(form, QStringLiteral("Only the owner can edit a saved transaction"), 4000);
        return std::nullopt;
    }
    QPointer<QWidget> alive(form);
    std::optional<QString> reason = dialogs.reason(form->window(), editReasonPrompt());
    if (!alive)
        return std::nullopt;
    return reason;
}
