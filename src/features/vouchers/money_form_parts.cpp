#include "features/vouchers/money_form_parts.h"

#include "data/tables/accounts_table.h"
#include "features/common/day_picker.h"
#include "services/auth/current_user.h"

#include <QComboBox>
#include <QSignalBlocker>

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
