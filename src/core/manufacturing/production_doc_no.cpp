/*
 * A document number of only spaces counts as none: run 7 gives MFG-7.
 */
#include "core/manufacturing/production_doc_no.h"

QString productionDocNo(int64_t number, const std::optional<QString> &docNo)
{
    if (docNo && !docNo->trimmed().isEmpty())
        return docNo->trimmed();
    return QStringLiteral("MFG-") + QString::number(number);
}
