#pragma once

#include "core/accounting/financial_year.h"
#include "core/settings/settings_map.h"
#include "data/database/ledger_queries.h"
#include "data/sql/watch_hub.h"

#include <QByteArray>
#include <QWidget>

#include <functional>
#include <optional>

class AppDatabase;
class DocumentPrinter;
class QBuffer;
class QLabel;
class QPdfDocument;
class QPdfView;
class QPushButton;
class QStackedWidget;
class ShareSheet;

// "<title> — Ledger": the PDF of one ledger (A4 portrait) with print and share; the copy is offered as
// "ledger_<title>.pdf". The document is built off the user-interface thread and again whenever the settings
// (the switches, the letterhead) change; a failed build is said in place of the pages.
class LedgerPdfPreviewScreen : public QWidget
{
    Q_OBJECT
public:
    LedgerPdfPreviewScreen(AppDatabase &db, AccountLedger ledger, QString title, std::optional<QString> groupPath,
                           DateRange period, DocumentPrinter &printer, ShareSheet &share,
                           std::function<void()> close = {}, QWidget *parent = nullptr);
    ~LedgerPdfPreviewScreen() override;

    QString fileName() const;
    // The bytes of the document shown; empty until the first build has finished.
    const QByteArray &pdf() const { return m_pdf; }
    bool isReady() const { return !m_pdf.isEmpty(); }

    void print();
    void share();

signals:
    void built();

private:
    void rebuild(const SettingsMap &settings);

    AppDatabase &m_db;
    AccountLedger m_ledger;
    QString m_title;
    std::optional<QString> m_groupPath;
    DateRange m_period;
    DocumentPrinter &m_printer;
    ShareSheet &m_share;
    sql::WatchHandle m_settingsWatch;
    quint64 m_generation = 0;
    QByteArray m_pdf;
    QBuffer *m_buffer = nullptr;
    QPdfDocument *m_document = nullptr;
    QPdfView *m_view = nullptr;
    QStackedWidget *m_body = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_printButton = nullptr;
    QPushButton *m_shareButton = nullptr;
};
