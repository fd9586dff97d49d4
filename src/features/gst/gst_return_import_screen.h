#pragma once

#include "core/files/picked_file.h"
#include "core/import/gst/gst_return_parser.h"
#include "data/database/gst/gst_import_queries.h"
#include "features/common/card_parts.h"
#include "features/common/page.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class CompanyContext;

// "Import from GSTR-1 / GSTR-2A": a GST return workbook's B2B invoices into the book as sales or purchases.
// The kind is chosen first; the file is read away from the window (with a card that can cancel it) and
// previewed; "Import" writes one voucher per invoice and shows what happened in the "Import finished" dialog.
class GstReturnImportScreen : public Page
{
    Q_OBJECT
public:
    struct Actions
    {
        // Asks for the file (`what` names it in the dialog); chooseFile when not set.
        std::function<std::optional<PickedFile>(QWidget *, const QString &what)> pickFile;
        std::function<void()> close;
    };

    GstReturnImportScreen(CompanyContext &context, Actions actions, QWidget *parent = nullptr);
    ~GstReturnImportScreen() override;
    // A read still running is abandoned.

    gstimport::GstReturnKind kind() const;
    void setKind(gstimport::GstReturnKind kind);
    // Reads `file` as if it had been chosen: away from the window, the reading card shown until it is read.
    void openFile(const PickedFile &file);
    // Abandons the running read ("Cancel" on the reading card); no file is chosen then.
    void cancelReading();
    bool isReading() const;
    QString errorMessage() const;
    const std::optional<gstimport::GstParseResult> &result() const;
    bool isBusy() const;

    // The preview's line about rows left out and about the sheets not read; empty when there is none.
    static QString leftOutText(const gstimport::GstParseResult &result);
    static QString otherSheetsText(const gstimport::GstParseResult &result);

signals:
    void changed();
    // The summary dialog was opened (for tests).
    void summaryShown(QDialog *dialog);

private:
    void _pick();
    void render();
    QWidget *previewCard();
    void _import();
    void showSummary(const GstImportSummary &summary);

    struct Parts;
    std::unique_ptr<Parts> m;
};

// The "Import finished" dialog of one import.
class GstImportSummaryDialog : public QDialog
{
    Q_OBJECT
public:
    GstImportSummaryDialog(const GstImportSummary &summary, QWidget *parent = nullptr);
    // Its lines as shown, for tests.
    QStringList lines() const;
};
