/*
 * Carries an export from the press to the message at its end: the press marks the button busy, a
 * new workbook is asked for, the pool writes it to a file, and the file's path goes to the step
 * that belongs to the pressed button. Both buttons share this path through saveThen and differ in
 * the function they hand to it. An exception from the build, the writing or that function ends up
 * in the same message, and the busy state is lifted after it.
 */
#include "features/common/export_button.h"

#include "core/export/xlsx_writer.h"
#include "core/platform/future_steps.h"
#include "features/common/error_text.h"
#include "features/common/file_pickers.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/common/spinner.h"
#include "features/common/when_done.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QToolButton>

#include <stdexcept>

ExportButton::ExportButton(Setup setup, BuildWorkbook buildWorkbook, QString fileTitle,
                           std::optional<QString> subject, QString tooltip, QWidget *parent)
    : QWidget(parent), m_setup(std::move(setup)), m_build(std::move(buildWorkbook)), m_fileTitle(std::move(fileTitle)),
      m_subject(std::move(subject))
{
    setObjectName(QStringLiteral("exportButton"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);

    auto *buttons = new QWidget(m_stack);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    m_shareButton = new QToolButton(buttons);
    m_shareButton->setObjectName(QStringLiteral("exportShareButton"));
    m_shareButton->setToolTip(tooltip);
    m_shareButton->setAccessibleName(tooltip);
    setGlyphIcon(m_shareButton, Glyph::spreadsheet, 20, QPalette::Text);
    m_folderButton = new QToolButton(buttons);
    m_folderButton->setObjectName(QStringLiteral("exportFolderButton"));
    m_folderButton->setToolTip(QStringLiteral("Save to a folder"));
    m_folderButton->setAccessibleName(QStringLiteral("Save to a folder"));
    setGlyphIcon(m_folderButton, Glyph::save, 20, QPalette::Text);
    row->addWidget(m_shareButton);
    row->addWidget(m_folderButton);
    // Added first, so the buttons are page 0 of the stack and the ring below is page 1; setBusy
    // switches by these numbers.
    m_stack->addWidget(buttons);

    auto *busy = new QWidget(m_stack);
    auto *busyRow = new QHBoxLayout(busy);
    busyRow->setContentsMargins(0, 0, 0, 0);
    auto *spinner = new Spinner(20, busy);
    spinner->setObjectName(QStringLiteral("exportBusy"));
    busyRow->addStretch(1);
    busyRow->addWidget(spinner);
    busyRow->addStretch(1);
    m_stack->addWidget(busy);
    // The stack keeps the size of the button row, so nothing around it moves when the ring takes
    // its place.
    m_stack->setFixedSize(buttons->sizeHint());

    connect(m_shareButton, &QToolButton::clicked, this, &ExportButton::share);
    connect(m_folderButton, &QToolButton::clicked, this, &ExportButton::saveToFolder);
}

void ExportButton::setBusy(bool busy)
{
    m_busy = busy;
    m_stack->setCurrentIndex(busy ? 1 : 0);
}

void ExportButton::end()
{
    // Busy is lifted before the signal goes out, so a slot of finished() can start the next export
    // at once.
    setBusy(false);
    emit finished();
}

QFuture<QString> ExportButton::buildAndSave()
{
    QFuture<std::shared_ptr<Workbook>> built;
    // The build function may throw before it returns a future. The exception is put into a failed
    // future, so it takes the same way to the catch in saveThen as a failure on the pool.
    try {
        built = m_build();
    } catch (...) {
        return QtFuture::makeExceptionalFuture<QString>(std::current_exception());
    }
    // The file is written on the pool with a copy of the service, so it is finished even if this button goes.
    return futures::nextOnPool(built,
                               [service = m_setup.service, title = m_fileTitle](std::shared_ptr<Workbook> workbook) {
                                   // An empty pointer is turned into an exception here, because
                                   // the next step dereferences it.
                                   if (!workbook)
                                       throw std::runtime_error("The report could not be made into a workbook");
                                   return service.saveWorkbook(*workbook, title);
                               });
}

void ExportButton::share()
{
    // The buttons are out of sight while an export runs, but share() is public and can also be
    // called from code.
    if (m_busy)
        return;
    setBusy(true);
    // Subject and text are fixed before the build starts, so a setFileTitle call during the export
    // does not change them. With the title "Sales" and no businessName function the text is "My
    // Business — Sales".
    const QString subject = m_subject.value_or(m_fileTitle);
    const QString text = (m_setup.businessName ? m_setup.businessName() : QStringLiteral("My Business")) +
                         QStringLiteral(" \u2014 ") + m_fileTitle;
    saveThen([this, subject, text](const QString &file) {
        m_setup.service.shareFile(file, subject, text);
        showMessage(this, QStringLiteral("Saved as ") + QFileInfo(file).fileName());
    });
}

void ExportButton::saveToFolder()
{
    if (m_busy)
        return;
    setBusy(true);
    saveThen([this](const QString &file) {
        // The workbook is already in its file at this point. When no copy comes back, only the
        // message is left out; the export still ends normally.
        const auto copy = m_setup.saveToFolder ? m_setup.saveToFolder(this, file, m_fileTitle)
                                               : saveFileToFolder(this, file, m_fileTitle);
        if (copy)
            showMessage(this, QStringLiteral("Saved to ") + *copy);
    });
}

void ExportButton::saveThen(std::function<void(const QString &file)> use)
{
    // A stopped build ends the export with nothing saved: it becomes an empty name, as whenDone passes on no
    // stopped future.
    whenDone(futures::cancelledAs(buildAndSave(), this, QString()), this,
             [this, use = std::move(use)](QFuture<QString> done) {
                 // result() throws the exception a failed future holds, so build and write
                 // failures reach the catch below together with those of `use`. An empty name
                 // skips `use` and shows nothing.
                 try {
                     if (const QString file = done.result(); !file.isEmpty())
                         use(file);
                 } catch (...) {
                     showMessage(this, errorText(FailedAction::exportFile, std::current_exception()));
                 }
                 // Runs after success, failure and a stopped build alike; without it the ring
                 // would stay and later presses would return early.
                 end();
             });
}
