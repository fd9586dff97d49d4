/*
 * Turns a signed balance into debit, credit or nil by the account type's sign, then into words.
 */
#include "core/accounting/balance_side.h"

int ledgerSign(AccountType type)
{
    return type == AccountType::asset || type == AccountType::expense ? 1 : -1;
}

BalanceSide balanceSide(AccountType type, double signedBalance)
{
    if (signedBalance == 0)
        return BalanceSide::nil;
    // Matching signs mean debit: −50 on a liability compares false with false, so debit; +50 gives
    // credit.
    return (signedBalance > 0) == (ledgerSign(type) > 0) ? BalanceSide::debit : BalanceSide::credit;
}

QString balanceSideText(AccountType type, double signedBalance, BalanceWording wording)
{
    // Nil, debit, credit.
    static const char *const kWords[3][3] = {
        {"Nil", "Debit balance", "Credit balance"},
        {"", "Dr", "Cr"},
        {"Nil", "You will receive", "You will pay"},
    };
    // Both enums serve as indexes, so their order must match the table's.
    return QString::fromLatin1(kWords[int(wording)][int(balanceSide(type, signedBalance))]);
}
