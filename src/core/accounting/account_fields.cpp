/*
 * Offers a code for a new account by walking the type's existing codes up from a fixed base.
 */
#include "core/accounting/account_fields.h"

int64_t accountCodeBase(AccountType type)
{
    switch (type) {
    case AccountType::asset:
        return 1000;
    case AccountType::liability:
        return 2000;
    case AccountType::equity:
        return 3000;
    case AccountType::income:
        return 4000;
    case AccountType::expense:
        return 5000;
    }
    return 5000;
}

int64_t suggestAccountCode(AccountType type, const std::vector<QString> &codesInOrder)
{
    int64_t next = accountCodeBase(type);
    for (const QString &code : codesInOrder) {
        bool ok = false;
        const qlonglong n = code.toLongLong(&ok);
        // For assets, "1000" gives 1010, then "1010" gives 1020; "900" and "A12" leave it at 1020.
        if (ok && n >= next)
            next = n + 10;
    }
    return next;
}
