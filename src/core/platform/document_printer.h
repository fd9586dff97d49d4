#pragma once

#include <QByteArray>
#include <QString>

// Sends a finished PDF to a printer. The desktop form asks for the printer and its settings first; tests
// record what would have been printed.
class DocumentPrinter
{
public:
    enum class Outcome
    {
        printed,
        cancelled, // the user closed the printer dialog
    };

    virtual ~DocumentPrinter() = default;
    // Prints every page of `pdf`; `jobName` names the print job (and the document in the printer's queue).
    // Throws std::runtime_error with a readable message when the document cannot be read or printed.
    virtual Outcome printPdf(const QByteArray &pdf, const QString &jobName) = 0;
};
