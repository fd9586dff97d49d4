#pragma once

#include "core/accounting/financial_year.h"
#include "data/database/accounting/ledger_queries.h"
#include "features/common/pdf_preview_page.h"

#include <memory>
#include <optional>

class CompanyContext;

// "<title> — Ledger": the PDF of one ledger (A4 portrait) with print and share; the copy is offered as
// "ledger_<title>.pdf", or, for a title that keeps no letter or digit, under the ledger's file fallback
// ("Party-12-Ledger.pdf"; an account's ledger knows its own, "Account-3"). The document is built off the user-interface thread and again whenever the settings
// (the switches, the letterhead) change; a failed build is said in place of the pages, with Retry.
class LedgerPdfPreviewScreen : public PdfPreviewPage
{
    Q_OBJECT
public:
    LedgerPdfPreviewScreen(CompanyContext &context, AccountLedger ledger, QString title,
                           std::optional<QString> groupPath, DateRange period, DocumentPrinter &printer,
                           ShareSheet &share, std::function<void()> close = {}, QWidget *parent = nullptr);
    ~LedgerPdfPreviewScreen() override;

    // What names the copy when the title keeps no letter or digit: "Party-12".
    void setFileFallback(const QString &fallback);
    QString fileName() const override;
    bool isReady() const;

private:
    struct Parts;
    std::unique_ptr<Parts> m;
};
