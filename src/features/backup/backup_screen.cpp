/*
 * Makes, hands out and restores copies of the company database, and warns when none was saved
 * elsewhere lately. New copies go through makeManualBackup, which passes the finished file to the
 * share or folder step; when that step succeeds, markManualCopy stores the time, and the settings
 * watch brings it back to showWarning. The list of copies is read by refresh and drawn by
 * showList. A restore, from the list or from a picked file, goes through confirmRestore, which
 * checks the file, asks, and ends the program once the database has been closed.
 */
#include "features/backup/backup_screen.h"
#include "core/platform/future_steps.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/format/format.h"
#include "core/platform/app_lifecycle.h"
#include "core/platform/clock.h"
#include "core/platform/share_sheet.h"
#include "core/platform/url_launcher.h"
#include "core/settings/settings_readers.h"
#include "core/theme/app_theme.h"
#include "data/database/store/database_state.h"
#include "data/database/store/settings_queries.h"
#include "features/common/daily_copy_notice.h"
#include "features/common/clickable_card.h"
#include "features/common/dialogs.h"
#include "features/common/error_text.h"
#include "features/common/file_pickers.h"
#include "features/common/glyph_row.h"
#include "features/common/icons.h"
#include "features/common/labels.h"
#include "features/common/layout_items.h"
#include "features/common/message_bar.h"
#include "features/common/title_bar.h"
#include "features/common/when_done.h"
#include "services/backup/daily_copy_status.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Written by markManualCopy and read by showWarning; renaming it would make earlier copies look as
// if they were never saved.
const QString _lastManualKey = QStringLiteral("last_manual_backup_at");

bool _confirmRestore(QWidget *parent, const QString &label)
{
    return confirm(
        parent, QStringLiteral("Replace everything?"),
        QStringLiteral("Restoring \"") + label +
            QStringLiteral("\" will replace all invoices, parties, items and logins currently on this "
                           "computer.\n\nA copy of the current data is saved first, so this can be undone.\n\n"
                           "The app will close afterwards — open it again to continue."),
        QStringLiteral("Restore"));
}

// A dialog with one filled button; `dismissable` says whether Esc or the window's close button leave it.
void _oneButtonDialog(QWidget *parent, const QString &name, const QString &title, const QString &text,
                      const QString &button, bool dismissable)
{
    BlockingDialog dialog(parent);
    dialog.dismissable = dismissable;
    dialog.setObjectName(name);
    dialog.setWindowTitle(title);
    dialog.setModal(true);
    dialog.setMinimumWidth(420);
    // The dialog is told to ignore dismissal and the close button is taken off the window too.
    // This is done before exec, since changing window flags hides a window already shown.
    if (!dismissable)
        dialog.setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto *layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(24, 20, 24, 16);
    auto *heading = wrappedLabel(title, &dialog, "heading");
    layout->addWidget(heading);
    layout->addWidget(wrappedLabel(text, &dialog));
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *ok = new QPushButton(button, &dialog);
    ok->setObjectName(QStringLiteral("confirmButton"));
    ok->setProperty("filled", true);
    ok->setDefault(true);
    row->addWidget(ok);
    layout->addSpacing(12);
    layout->addLayout(row);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    // Blocks until the dialog ends. The restore dialogs rely on this, because the program is told
    // to exit as soon as they return.
    dialog.exec();
}

} // namespace

struct BackupScreen::Parts
{
    // The references belong to the caller and must outlive the screen; a running restore goes on
    // using db and lifecycle after the screen is gone.
    AppDatabase &db;
    const Clock &clock;
    ShareSheet &share;
    UrlLauncher &launcher;
    AppLifecycle &lifecycle;
    // The constructor fills the dialog and file actions left empty, so later code calls them
    // untested. `close` goes to the base class.
    Actions actions;
    BackupService service;
    // Goes null by itself if the status object is destroyed, so showList tests it before use.
    QPointer<DailyCopyStatus> dailyCopy;
    sql::WatchHandle watch{};
    SettingsMap settings{};
    QStringList files{};
    bool busy = false;
    QFrame *warning{};
    QLabel *warningTitle{};
    QList<ClickableCard *> actionRows{};
    QWidget *listHost{};
    QVBoxLayout *list{};
};

// The base is initialised first, so it copies `close` before `actions` is moved into Parts.
BackupScreen::BackupScreen(CompanyContext &context, ShareSheet &share, UrlLauncher &launcher, AppLifecycle &lifecycle,
                           Actions actions, QWidget *parent)
    : ColumnPage(QStringLiteral("Backup & Restore"), actions.close, {720, 12}, parent), m(new Parts{.db = context.database(),
                                   .clock = context.clock(),
                                   .share = share,
                                   .launcher = launcher,
                                   .lifecycle = lifecycle,
                                   .actions = std::move(actions),
                                   .service{context.company(), context.clock()},
                                   .dailyCopy = context.dailyCopy()})
{
    setObjectName(QStringLiteral("backupScreen"));
    // An action supplied by the caller is kept; the defaults below open real dialogs. They take
    // the parent widget as an argument and capture nothing, so they hold no pointer to the screen.
    if (!m->actions.saveToFolder)
        m->actions.saveToFolder = [](QWidget *from, const QString &file) {
            return saveFileToFolder(from, file, QStringLiteral("backup"));
        };
    if (!m->actions.confirmRestore)
        m->actions.confirmRestore = _confirmRestore;
    if (!m->actions.restoreComplete)
        m->actions.restoreComplete = [](QWidget *from) {
            _oneButtonDialog(from, QStringLiteral("restoreCompleteDialog"), QStringLiteral("Restore complete"),
                             QStringLiteral("Your data has been restored. The app needs to close so it can open the "
                                            "restored file.\n\nClick Close App, then open the app again."),
                             QStringLiteral("Close App"), false);
        };
    if (!m->actions.restoreFailed)
        m->actions.restoreFailed = [](QWidget *from, const QString &sentence) {
            _oneButtonDialog(from, QStringLiteral("restoreFailedDialog"), QStringLiteral("Restore failed"),
                             sentence + QStringLiteral("\n\nThe app needs to close. Open it again to continue."),
                             QStringLiteral("Close App"), false);
        };
    if (!m->actions.explainRestore)
        m->actions.explainRestore = [](QWidget *from) {
            _oneButtonDialog(from, QStringLiteral("restoreHelpDialog"), QStringLiteral("Restoring your data"),
                             QStringLiteral("Pick any of the copies listed below and choose \"Restore this\" — that "
                                            "covers a corrupted database or undoing a restore.\n\nA backup file kept "
                                            "elsewhere — in a folder, on a USB drive, or brought from another "
                                            "computer — is restored with \"Restore from a backup file\"."),
                             QStringLiteral("Got it"), true);
        };
    if (!m->actions.chooseBackupFile)
        m->actions.chooseBackupFile = [](QWidget *from) -> std::optional<QString> {
            const std::optional<PickedFile> picked = chooseFile(from, QStringLiteral("backup file"));
            return picked ? std::optional<QString>(picked->path) : std::nullopt;
        };

    QWidget *column = columnWidget();
    QVBoxLayout *body = this->column();

    // A daily copy that failed comes first: the list below has no copy of today.
    body->addWidget(new DailyCopyNotice(m->dailyCopy, {}, column));
    // The card for an empty list quotes the daily copy's failure, so the list is drawn again when
    // that status changes.
    if (m->dailyCopy)
        connect(m->dailyCopy, &DailyCopyStatus::changed, this, &BackupScreen::showList);

    // The warning.
    m->warning = new QFrame(column);
    m->warning->setObjectName(QStringLiteral("staleBackupWarning"));
    m->warning->setProperty("banner", true);
    auto *warningRow = new QHBoxLayout(m->warning);
    warningRow->setContentsMargins(12, 10, 12, 10);
    warningRow->setSpacing(12);
    auto *warningIcon = new QLabel(m->warning);
    warningIcon->setPixmap(glyphIcon(Glyph::warning, currentColorScheme().onBanner, 22).pixmap(22, 22));
    warningRow->addWidget(warningIcon, 0, Qt::AlignTop);
    auto *warningTexts = new QVBoxLayout;
    m->warningTitle = boldLabel({}, m->warning, QStringLiteral("staleBackupTitle"));
    warningTexts->addWidget(m->warningTitle);
    warningTexts->addWidget(
        wrappedLabel(QStringLiteral("The daily copies below live on this computer. If the computer is lost "
                                    "or its disk fails they go with it. Save a backup to a folder or "
                                    "USB drive as well."),
                     m->warning));
    warningRow->addLayout(warningTexts, 1);
    body->addWidget(m->warning);

    // The actions.
    auto *actionCard = new QFrame(column);
    actionCard->setObjectName(QStringLiteral("backupActions"));
    actionCard->setProperty("card", true);
    auto *actionColumn = new QVBoxLayout(actionCard);
    actionColumn->setContentsMargins(0, 4, 0, 4);
    actionColumn->setSpacing(0);
    struct Row
    {
        QString name, title, subtitle;
        Glyph glyph;
        std::function<void()> run;
    };
    // The order here is the order on screen, and the first row also gets the focus when the page
    // opens.
    const Row rows[] = {
        {QStringLiteral("shareBackupRow"), QStringLiteral("Save a backup now"),
         QStringLiteral("Sends the file to WhatsApp, Drive, email, or a folder or USB drive"), Glyph::send,
         [this] { shareBackup(); }},
        {QStringLiteral("saveToFolderRow"), QStringLiteral("Save a copy to a folder on this PC"),
         QStringLiteral(
             "Writes the file straight to a folder you choose — a USB drive, a synced Dropbox/OneDrive folder, "
             "anywhere — no Share sheet involved"),
         Glyph::folder, [this] { saveBackupToFolder(); }},
        {QStringLiteral("restoreRow"), QStringLiteral("Restore a backup"),
         QStringLiteral("Choose one of the copies below. Replaces everything on this computer."), Glyph::restore,
         [this] { explainRestoreOptions(); }},
        {QStringLiteral("restoreFromFileRow"), QStringLiteral("Restore from a backup file"),
         QStringLiteral("A copy kept in a folder or on a USB drive, or brought from another computer. Replaces "
                        "everything on this computer."),
         Glyph::restore, [this] { restoreFromFile(); }},
    };
    bool first = true;
    for (const Row &row : rows) {
        // A line goes before every row but the first, so four rows get three lines and none at the
        // ends.
        if (!first) {
            auto *line = new QFrame(actionCard);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Plain);
            line->setProperty("role", "divider");
            actionColumn->addWidget(line);
        }
        first = false;
        // `run` is copied because `rows` is gone when the constructor ends, before a click can
        // come. The busy test backs up the disabled state set by setBusy.
        auto *item = new ClickableCard(
            [this, run = row.run] {
                if (!m->busy)
                    run();
            },
            actionCard);
        item->setObjectName(row.name);
        item->setFocusPolicy(Qt::StrongFocus);
        glyphRow(item, QMargins(12, 10, 12, 10), row.glyph, palette().color(QPalette::Highlight),
                 boldLabel(row.title, item), wrappedLabel(row.subtitle, item, "secondary"));
        actionColumn->addWidget(item);
        m->actionRows.append(item);
    }
    body->addWidget(actionCard);

    // The copies.
    auto *headingRow = new QHBoxLayout;
    headingRow->addWidget(wrappedLabel(QStringLiteral("Automatic daily copies"), column, "heading"), 1);
    headingRow->addWidget(wrappedLabel(QStringLiteral("kept: 7"), column, "secondary", QStringLiteral("keptText")));
    auto *folderButton = new QToolButton(column);
    folderButton->setObjectName(QStringLiteral("openBackupsFolderButton"));
    folderButton->setToolTip(QStringLiteral("Open backups folder"));
    folderButton->setAccessibleName(QStringLiteral("Open backups folder"));
    folderButton->setAutoRaise(true);
    setGlyphIcon(folderButton, Glyph::folder, 20);
    connect(folderButton, &QToolButton::clicked, this, &BackupScreen::openBackupsFolder);
    headingRow->addWidget(folderButton);
    body->addLayout(headingRow);
    m->listHost = new QWidget(column);
    m->list = new QVBoxLayout(m->listHost);
    m->list->setContentsMargins(0, 0, 0, 0);
    m->list->setSpacing(8);
    body->addWidget(m->listHost);

    auto *about = new QFrame(column);
    about->setObjectName(QStringLiteral("backupContents"));
    about->setProperty("card", true);
    auto *aboutColumn = new QVBoxLayout(about);
    aboutColumn->setContentsMargins(12, 10, 12, 10);
    aboutColumn->addWidget(boldLabel(QStringLiteral("What is in a backup?"), about));
    aboutColumn->addWidget(
        wrappedLabel(QStringLiteral("Everything: invoices, purchases, payments, parties, items and stock, "
                                    "your business profile, and the staff logins with their passwords."
                                    "\n\nBecause logins are included, a backup file is as sensitive as "
                                    "the computer itself. Keep it somewhere private."),
                     about));
    body->addWidget(about);
    body->addStretch();

    // Hidden until the settings arrive; otherwise the page could claim that no backup was ever
    // saved before it knew.
    m->warning->hide();
    showList();
    m->watch = watchSettings(m->db, this, [this](const SettingsMap &settings) {
        m->settings = settings;
        showWarning();
    });
    refresh();
    if (!m->actionRows.isEmpty())
        m->actionRows.first()->setFocus();
}

BackupScreen::~BackupScreen()
{
    m->watch.cancel();
    deleteChildrenFirst(this);
}

// Builds the label from the file name alone and falls back to the bare name when the pattern does
// not fit. For manual-YYYYMMDD-0930.db the last two parts give the day and the time, so the label
// starts with "Saved by you" and ends with 09:30.
QString BackupScreen::backupLabel(const QString &file)
{
    const QString base = QFileInfo(file).completeBaseName();
    const QStringList parts = base.split(QLatin1Char('-'));
    if (parts.size() < 2)
        return base;
    // Counted from the end, because the kind can contain a dash: before-restore-YYYYMMDD-0930
    // splits into four parts, and day and time are still the last two.
    const QString day = parts.at(parts.size() - 2);
    const QString time = parts.last();
    if (day.size() != 8 || time.size() != 4)
        return base;
    // The lengths alone would accept a month 13 or an hour 25; the parse rejects those and the
    // bare name is shown.
    const QDateTime at = QDateTime::fromString(day + time, QStringLiteral("yyyyMMddHHmm"));
    if (!at.isValid())
        return base;
    const QString kind = base.startsWith(QLatin1String("before-restore")) ? QStringLiteral("Before restore")
                         : base.startsWith(QLatin1String("manual"))      ? QStringLiteral("Saved by you")
                                                                         : QStringLiteral("Daily copy");
    return kind + QStringLiteral(" · ") + dmy(at.date()) + QLatin1Char(' ') + time.left(2) + QLatin1Char(':') +
           time.mid(2);
}

// The limit is 604800 seconds, and it has to be exceeded: exactly seven days old is not stale, one
// second more is. A time ahead of `now` gives a negative difference and does not count as stale.
bool BackupScreen::isStale(const QDateTime &time, const QDateTime &now)
{
    return time.secsTo(now) > 7 * 24 * 3600;
}

// No usable stored time counts as stale and selects the never-saved wording; `last` is tested
// first, so isStale is not handed an empty value.
void BackupScreen::showWarning()
{
    const auto last = parseBackupTime(m->settings.value(_lastManualKey));
    const bool stale = !last || isStale(*last, m->clock.now());
    m->warning->setVisible(stale);
    m->warningTitle->setText(last ? QStringLiteral("Last saved backup: ") + dmy(last->date())
                                  : QStringLiteral("You have never saved a backup off this computer"));
}

// The flag is what the row handlers, makeManualBackup and restoreFromFile test; disabling the rows
// makes the same state visible.
void BackupScreen::setBusy(bool busy)
{
    m->busy = busy;
    for (ClickableCard *row : m->actionRows)
        row->setEnabled(!busy);
}

// A folder that cannot be read is shown as having no copies rather than as an error; the list is
// redrawn in either case.
void BackupScreen::refresh()
{
    try {
        m->files = m->service.listBackups();
    } catch (const std::exception &) {
        m->files.clear();
    }
    showList();
}

// Throws away the old cards and builds new ones from m->files, without listing the folder again;
// call refresh when files may have been added.
void BackupScreen::showList()
{
    clearLayoutItems(m->list);
    if (m->files.isEmpty()) {
        auto *card = new QFrame(m->listHost);
        card->setObjectName(QStringLiteral("noCopiesCard"));
        card->setProperty("card", true);
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(12, 10, 12, 10);
        column->addWidget(boldLabel(QStringLiteral("No copies yet"), card));
        // Tells a failed first copy from one that is simply not due yet. The failure is optional
        // text, tested here before it is read below.
        const bool failed = m->dailyCopy && m->dailyCopy->failure();
        column->addWidget(wrappedLabel(
            failed ? QStringLiteral("The first one could not be made: ") + *m->dailyCopy->failure() +
                         QStringLiteral(". It is tried again the next time you open the app.")
                   : QStringLiteral("The first one is taken automatically when you open the app tomorrow."),
            card, "secondary", QStringLiteral("noCopiesText")));
        m->list->addWidget(card);
        return;
    }
    for (const QString &file : m->files) {
        auto *card = new QFrame(m->listHost);
        card->setObjectName(QStringLiteral("backupCard"));
        card->setProperty("card", true);
        const QFileInfo info(file);
        const bool safety = info.fileName().startsWith(QLatin1String("before-restore"));
        // The size is asked for now, not when the folder was listed, so a file deleted since then
        // still has a card but says so.
        QHBoxLayout *row = glyphRow(
            card, QMargins(12, 8, 6, 8), safety ? Glyph::restore : Glyph::calendar,
            palette().color(QPalette::Highlight), boldLabel(backupLabel(file), card, QStringLiteral("backupLabel")),
            wrappedLabel(info.exists() ? BackupService::formatSize(info.size()) : QStringLiteral("No longer there"),
                         card, "secondary", QStringLiteral("backupSize")));
        auto *menuButton = new QToolButton(card);
        menuButton->setObjectName(QStringLiteral("backupMenuButton"));
        menuButton->setToolTip(QStringLiteral("More"));
        menuButton->setAccessibleName(QStringLiteral("More"));
        menuButton->setAutoRaise(true);
        menuButton->setPopupMode(QToolButton::InstantPopup);
        setGlyphIcon(menuButton, Glyph::more, 20);
        // setMenu does not take ownership; with the button as parent, the menu goes when its card
        // is destroyed.
        auto *menu = new QMenu(menuButton);
        menu->setObjectName(QStringLiteral("backupMenu"));
        QAction *send = menu->addAction(QStringLiteral("Send a copy"));
        send->setData(QStringLiteral("share"));
        QAction *save = menu->addAction(QStringLiteral("Save to a folder"));
        save->setData(QStringLiteral("save"));
        QAction *restore = menu->addAction(QStringLiteral("Restore this"));
        restore->setData(QStringLiteral("restore"));
        // The path is captured by value: refresh replaces m->files, and a reference into it would
        // dangle.
        connect(send, &QAction::triggered, this, [this, file] { shareFile(file); });
        connect(save, &QAction::triggered, this, [this, file] { saveExistingToFolder(file); });
        connect(restore, &QAction::triggered, this, [this, file] { confirmRestore(file); });
        menuButton->setMenu(menu);
        row->addWidget(menuButton);
        m->list->addWidget(card);
    }
}

// Records the current time as that of the last copy kept elsewhere. Success needs no handler,
// because the write reaches the settings watch, which updates the banner.
void BackupScreen::markManualCopy()
{
    onResult(
        saveSetting(m->db, _lastManualKey, m->clock.now().toString(Qt::ISODateWithMs)), this, [] {},
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::save, error)); });
}

// Makes a fresh copy and hands its path to `use`, which is not called when the page is busy, when
// there is nothing to back up, or when the copy fails.
void BackupScreen::makeManualBackup(const std::function<void(const QString &file)> &use)
{
    if (m->busy)
        return;
    setBusy(true);
    onResult(
        m->service.createBackup(m->db, QStringLiteral("manual")), this,
        [this, use](const std::optional<QString> &file) {
            setBusy(false);
            if (!file) {
                showMessage(this, QStringLiteral("Nothing to back up yet"));
                return;
            }
            use(*file);
        },
        [this](std::exception_ptr error) {
            setBusy(false);
            showMessage(this, QStringLiteral("Could not make a backup: ") + describeFailure(error));
        });
}

// True means that the share sheet reported completion. An incomplete hand-over and an exception
// both give false, the latter after a message, so shareBackup leaves the stored time alone.
bool BackupScreen::handOver(const QString &file)
{
    const QString business = sellerName(m->settings);
    try {
        return m->share
            .handOverFile(
                file, QStringLiteral("application/x-sqlite3"), business + QStringLiteral(" — accounts backup"),
                QStringLiteral("Backup of ") + business + QStringLiteral(" taken on ") + dmy(m->clock.now().date()) +
                    QStringLiteral(". Keep this file safe — it contains all your books."))
            .completed;
    } catch (const std::exception &error) {
        showMessage(this, errorText(FailedAction::save, error));
        return false;
    }
}

void BackupScreen::shareBackup()
{
    makeManualBackup([this](const QString &file) {
        // Comes before the hand-over, because the copy exists whether or not it is then sent.
        refresh();
        // Only a copy that left the folder counts as saved elsewhere.
        if (handOver(file))
            markManualCopy();
    });
}

void BackupScreen::saveBackupToFolder()
{
    makeManualBackup([this](const QString &file) {
        // False means no folder copy was reported, so the time is not recorded and the warning
        // keeps counting from the earlier one.
        if (saveExistingToFolder(file)) {
            markManualCopy();
            refresh();
        }
    });
}

void BackupScreen::shareFile(const QString &file)
{
    // The result is not used: sending a copy from the list does not change the stored time of the
    // last saved backup.
    handOver(file);
}

bool BackupScreen::saveExistingToFolder(const QString &file)
{
    // The folder dialog can run its own event loop, in which this screen may be deleted, so the
    // message below is shown after a test of the guard.
    const QPointer<BackupScreen> guard(this);
    const auto copy = m->actions.saveToFolder(this, file);
    if (!copy)
        return false;
    if (guard)
        showMessage(this, QStringLiteral("Saved to ") + *copy);
    // True even if the screen is gone, because the file was written.
    return true;
}

void BackupScreen::openBackupsFolder()
{
    try {
        m->launcher.openUrl(QUrl::fromLocalFile(m->service.backupDirectory()));
    } catch (const std::exception &) {
        // A folder that cannot be made or opened is not worth a message here.
    }
}

void BackupScreen::explainRestoreOptions()
{
    m->actions.explainRestore(this);
}

void BackupScreen::restoreFromFile()
{
    if (m->busy)
        return;
    // A picked file goes through the same checks and the same question as a listed copy.
    if (const std::optional<QString> file = m->actions.chooseBackupFile(this))
        confirmRestore(*file);
}

// Checks the file, asks, then starts the restore. The outcome is read from two things together:
// whether the database is closed and whether a sentence came back. Open with a sentence is a
// refusal, closed with a sentence is a failed restore, closed without one is a success.
void BackupScreen::confirmRestore(const QString &file)
{
    if (!BackupService::looksLikeSqlite(file)) {
        showMessage(this, QStringLiteral("That file is not a backup of this app"));
        return;
    }
    // Refuse before asking: a newer, damaged or foreign file is never offered for confirmation.
    if (const std::optional<QString> refusal = BackupService::restoreRefusal(file)) {
        showMessage(this, *refusal);
        return;
    }
    const QPointer<BackupScreen> guard(this);
    // The guard is tested after the question, since the screen may go while the dialog is open,
    // and `this` is used again from here on.
    if (!m->actions.confirmRestore(this, backupLabel(file)) || !guard)
        return;
    setBusy(true);
    // Plain pointers to objects outside the screen, taken because `m` goes with the screen and the
    // callback may run later than that.
    AppDatabase *db = &m->db;
    AppLifecycle *lifecycle = &m->lifecycle;
    // The swap runs even if this screen goes meanwhile; once the database is closed the program always ends.
    futures::next(m->service.restoreFrom(file, m->db, qApp),
                  [guard, db, lifecycle](const std::optional<QString> &sentence) {
                      const bool closed = isDatabaseClosed(*db);
                      // Without a screen there is no parent for a dialog. A closed database still
                      // ends the program; with it open the app simply goes on.
                      if (!guard) {
                          if (closed)
                              lifecycle->exit(0);
                          return;
                      }
                      guard->setBusy(false);
                      if (!closed) {
                          // Refused before anything changed: the company stays open as it was.
                          if (sentence)
                              showMessage(guard, *sentence);
                          return;
                      }
                      if (sentence)
                          guard->m->actions.restoreFailed(guard, *sentence);
                      else
                          guard->m->actions.restoreComplete(guard);
                      // Reached after either dialog returns, since neither outcome leaves an open
                      // database. It uses the captured pointer, so it works even if the screen
                      // went while the dialog was up.
                      lifecycle->exit(0);
                  });
}

const QStringList &BackupScreen::backups() const { return m->files; }
bool BackupScreen::isBusy() const { return m->busy; }
