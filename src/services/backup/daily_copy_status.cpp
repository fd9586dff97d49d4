/*
 * Keeps the last failure reason and emits changed() only when a newly given reason differs from
 * it.
 */
#include "services/backup/daily_copy_status.h"

void DailyCopyStatus::setFailure(const std::optional<QString> &reason)
{
    if (reason == m_failure)
        return;
    m_failure = reason;
    emit changed();
}

QString DailyCopyStatus::failureText() const
{
    return m_failure ? QStringLiteral("The daily copy could not be made: ") + *m_failure : QString();
}
