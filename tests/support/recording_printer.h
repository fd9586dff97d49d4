#pragma once

#include "core/platform/document_printer.h"

#include <QList>

#include <stdexcept>
#include <string>

namespace testsupport {

// Records the documents it is asked to print instead of printing them. `outcome` is what the user "chose";
// a set `failure` is thrown instead, as a printer that cannot print would.
class RecordingPrinter : public DocumentPrinter
{
public:
    struct Job {
        QByteArray pdf;
        QString jobName;
    };
    Outcome printPdf(const QByteArray &pdf, const QString &jobName) override
    {
        if (!failure.empty())
            throw std::runtime_error(failure);
        jobs.append({pdf, jobName});
        return outcome;
    }
    QList<Job> jobs;
    Outcome outcome = Outcome::printed;
    std::string failure;
};

} // namespace testsupport
