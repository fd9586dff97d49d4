#pragma once

#include "services/export/export_service.h"

#include <QFuture>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QToolButton;
class QStackedWidget;
class Workbook;

// The pair of buttons with which a report leaves the program as a workbook: the first saves it in the
// exports folder and hands it to the share sheet ("Saved as <name>"), the second saves it there too and
// copies it into a folder the user names ("Saved to <path>"). The workbook is built afresh on every press.
// While an export runs both buttons give way to a small progress ring, so it cannot be started twice; a
// failure shows "Export failed: " and what went wrong. A button closed while it works finishes writing the
// file silently.
class ExportButton : public QWidget
{
    Q_OBJECT
public:
    // Builds the workbook of the report as it is now; called on every press, on the window's thread.
    using BuildWorkbook = std::function<QFuture<std::shared_ptr<Workbook>>()>;
    // Asks for a folder and copies the file there: the copy's path, or none when cancelled or failed.
    using SaveToFolder = std::function<std::optional<QString>(QWidget *parent, const QString &file, const QString &what)>;

    // What the export buttons of one window share.
    struct Setup
    {
        ExportService service;
        // The business name at the moment of the press (exportBusinessName of the settings).
        std::function<QString()> businessName = {};
        // saveFileToFolder when empty.
        SaveToFolder saveToFolder = {};
    };

    ExportButton(Setup setup, BuildWorkbook buildWorkbook, QString fileTitle, std::optional<QString> subject,
                 QString tooltip, QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }
    const QString &fileTitle() const { return m_fileTitle; }
    const std::optional<QString> &subject() const { return m_subject; }
    // A report whose file name follows what it shows (a month, a voucher type) names it again.
    void setFileTitle(QString fileTitle, std::optional<QString> subject)
    {
        m_fileTitle = std::move(fileTitle);
        m_subject = std::move(subject);
    }

    // What the two buttons do.
    void share();
    void saveToFolder();

signals:
    // An export ended, whatever its outcome.
    void finished();

private:
    void setBusy(bool busy);
    void end();
    QFuture<QString> buildAndSave();
    // Builds and saves the file, hands it to `use`, shows any failure and ends the export.
    void saveThen(std::function<void(const QString &file)> use);

    Setup m_setup;
    BuildWorkbook m_build;
    QString m_fileTitle;
    std::optional<QString> m_subject;
    bool m_busy = false;
    QStackedWidget *m_stack = nullptr;
    QToolButton *m_shareButton = nullptr;
    QToolButton *m_folderButton = nullptr;
};
