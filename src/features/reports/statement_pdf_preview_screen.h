#pragma once

#include "features/common/pdf_preview_page.h"

// A finished statement PDF (the trial balance, the balance sheet) under its title: every page, scrolled
// down, with print and share. The document is shown and printed as it was built; the copy is offered under
// the given file name ("trial_balance.pdf").
class StatementPdfPreviewScreen : public PdfPreviewPage
{
    Q_OBJECT
public:
    StatementPdfPreviewScreen(const QString &title, const QByteArray &bytes, QString fileName, DocumentPrinter &printer,
                              ShareSheet &share, std::function<void()> close = {}, QWidget *parent = nullptr);

    const QString &title() const { return m_title; }
    QString fileName() const override { return m_fileName; }

private:
    QString m_title;
    QString m_fileName;
};
