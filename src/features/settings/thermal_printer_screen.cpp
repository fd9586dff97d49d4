/*
 * Lets the user pick one of the computer's paired Bluetooth devices as the receipt printer, set
 * the paper width, send a test ticket and forget the printer. The stored settings decide what is
 * shown: choosing, forgetting and changing the width only write to the database, and the settings
 * watch then brings the new map to showSettings(). scan() fills the device list separately, with
 * its own progress and error state. Both paths end in showState(), which sets the cards, spinners
 * and list from the fields in Parts, so a handler changes the fields first and then calls it.
 */
#include "features/settings/thermal_printer_screen.h"
#include "features/common/company_context.h"
#include "features/common/screen_parts.h"

#include "core/printing/escpos_encoder.h"
#include "core/printing/thermal_ticket.h"
#include "data/database/store/settings_queries.h"
#include "data/database/vouchers/printer_queries.h"
#include "features/common/error_text.h"
#include "features/common/icon_button.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/common/painted_rows.h"
#include "features/common/segment_button.h"
#include "features/common/spinner.h"
#include "features/common/title_bar.h"
#include "features/common/two_line_row.h"
#include "features/common/when_done.h"
#include "services/printing/thermal_printer_service.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The address and name are only read under these keys here; rememberThermalPrinter() and
// forgetThermalPrinter() do the writing, so the keys must match theirs. The paper width is both
// read and written in this screen.
const QString _macKey = QStringLiteral("thermal_printer_mac");
const QString _nameKey = QStringLiteral("thermal_printer_name");
const QString _paperKey = QStringLiteral("thermal_paper_width");

// The tints the printer screen names: a light green card for the remembered printer with a green icon, a light
// orange card for a problem. Their texts are dark in both themes, since the cards stay light.
const QColor _rememberedTint(0xE8, 0xF5, 0xE9);
const QColor _problemTint(0xFF, 0xF3, 0xE0);
const QColor _green(0x2E, 0x7D, 0x32);
const QColor _cardText(0x1B, 0x1B, 0x1B);

enum DeviceRole
{
    // Qt keeps the roles below UserRole for itself, so these start just above it: UserRole is 256,
    // which makes them 257, 258 and 259.
    addressRole = Qt::UserRole + 1,
    nameRole,
    rememberedRole,
};

// One paired device: a Bluetooth icon, the name (or the address) over the address, and a green check at the
// end on the remembered printer.
class _DeviceDelegate : public PaintedRowDelegate
{
public:
    using PaintedRowDelegate::PaintedRowDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        // Two lines of text plus 22 pixels of space: a font 16 pixels high gives a row of 54.
        return {200, option.fontMetrics.height() * 2 + 22};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto [selected, text, secondary] = paintBackground(painter, option, index, Backdrop::panelAndFocus);
        painter->save();
        // The display text already falls back to the address when the device has no name, as
        // showDevices() sets it, so the first line needs no check here.
        TwoLineRowContent content{Glyph::bluetooth, 24, index.data(Qt::DisplayRole).toString(),
                                  index.data(addressRole).toString()};
        if (index.data(rememberedRole).toBool()) {
            content.mark = Glyph::checkCircle;
            content.markColour = _green;
        }
        paintTwoLineRow(painter, option, selected, text, secondary, content);
        painter->restore();
    }
};

// The style names the card by its object name because QLabel is itself a QFrame: a plain QFrame
// rule would give each label in the card the background and round corners too. For "errorCard" the
// first rule becomes "QFrame#errorCard { background: #fff3e0; … }". The name must therefore work
// as a style sheet id.
QFrame *_tintedCard(const QString &name, const QColor &tint, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(name);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 8px; }"
                                       "QFrame#%1 QLabel { color: %3; background: transparent; }")
                            .arg(name, tint.name(), _cardText.name()));
    return card;
}

} // namespace

struct ThermalPrinterScreen::Parts
{
    AppDatabase &db;
    ThermalPrinterService &printer;
    sql::WatchHandle watch{};
    // The map last shown. The remembered address, the test ticket and the way back after a refused
    // save all read it.
    SettingsMap settings{};
    // The result of the last search that succeeded. A new search does not clear it, so after a
    // failed refresh the earlier devices come back below the error card.
    QList<ThermalPrinterDevice> devices{};
    // Starts true so that the state drawn in the constructor, before scan() runs, shows the
    // spinner and not the text about finding no devices.
    bool scanning = true;
    std::optional<QString> error{};
    // True while a test ticket is on its way; it swaps the test button for the spinner and holds
    // back a second ticket.
    bool testing = false;
    QToolButton *refresh{};
    QButtonGroup *paperGroup{};
    QPushButton *paper58{};
    QPushButton *paper80{};
    QFrame *rememberedCard{};
    QLabel *rememberedTitle{};
    QToolButton *testButton{};
    Spinner *testSpinner{};
    QToolButton *forgetButton{};
    QFrame *errorCard{};
    QLabel *errorText{};
    QWidget *scanBox{};
    Spinner *scanSpinner{};
    QLabel *emptyText{};
    QListWidget *deviceList{};
};

// Builds the widgets first, then shows the settings at hand, then starts the watch and the first
// search. showSettings() and scan() both reach showState(), which uses nearly every widget, so
// none of them may run before the layout is complete.
ThermalPrinterScreen::ThermalPrinterScreen(CompanyContext &context, QWidget *parent)
    : ColumnPage(QStringLiteral("Receipt Printer"), [this] { emit backRequested(); }, {720, 0}, parent),
      m(new Parts{.db = context.database(), .printer = context.printer()})
{
    setObjectName(QStringLiteral("thermalPrinterScreen"));
    TitleBar *titleBar = this->titleBar();
    QWidget *column = columnWidget();
    QVBoxLayout *body = this->column();
    scroll()->setObjectName(QStringLiteral("printerScroll"));
    m->refresh = iconButton(QStringLiteral("refreshButton"), QStringLiteral("Refresh"), titleBar);
    setGlyphIcon(m->refresh, Glyph::refresh, 22);
    connect(m->refresh, &QToolButton::clicked, this, &ThermalPrinterScreen::scan);
    titleBar->addTrailing(m->refresh);

    auto *intro =
        new QLabel(QStringLiteral("For a 58mm/80mm Bluetooth \"billing machine\" style receipt printer — pair "
                                  "it in this computer's Bluetooth settings first, then pick it below."),
                   column);
    intro->setObjectName(QStringLiteral("introText"));
    intro->setWordWrap(true);
    body->addWidget(intro);
    body->addSpacing(16);

    auto *paperRow = new QHBoxLayout;
    paperRow->setSpacing(0);
    paperRow->addWidget(new QLabel(QStringLiteral("Paper width"), column));
    paperRow->addSpacing(12);
    // The group allows one checked segment at a time, and showSettings() has to lift that rule for
    // a moment when neither fits.
    m->paperGroup = new QButtonGroup(this);
    m->paperGroup->setExclusive(true);
    m->paper58 = new SegmentButton(QStringLiteral("58mm"), column);
    m->paper58->setObjectName(QStringLiteral("paper58Button"));
    m->paper80 = new SegmentButton(QStringLiteral("80mm"), column);
    m->paper80->setObjectName(QStringLiteral("paper80Button"));
    for (QPushButton *segment : {m->paper58, m->paper80}) {
        segment->setAutoDefault(false);
        segment->setMinimumWidth(72);
        m->paperGroup->addButton(segment);
        paperRow->addWidget(segment);
    }
    // clicked comes from the user's click and not from setChecked(), so showing a stored width
    // does not write it back.
    connect(m->paper58, &QPushButton::clicked, this, [this] { choosePaperWidth(QStringLiteral("58")); });
    connect(m->paper80, &QPushButton::clicked, this, [this] { choosePaperWidth(QStringLiteral("80")); });
    paperRow->addStretch();
    body->addLayout(paperRow);
    body->addSpacing(16);

    m->rememberedCard = _tintedCard(QStringLiteral("rememberedCard"), _rememberedTint, column);
    auto *cardRow = new QHBoxLayout(m->rememberedCard);
    cardRow->setContentsMargins(16, 10, 8, 10);
    cardRow->setSpacing(16);
    auto *printerIcon = new QLabel(m->rememberedCard);
    printerIcon->setPixmap(glyphIcon(Glyph::printer, _green, 24).pixmap(24, 24));
    cardRow->addWidget(printerIcon);
    auto *cardTexts = new QVBoxLayout;
    cardTexts->setSpacing(2);
    m->rememberedTitle = new QLabel(m->rememberedCard);
    m->rememberedTitle->setObjectName(QStringLiteral("rememberedTitle"));
    // The name comes from the device, and as plain text any markup in it is shown as it stands.
    m->rememberedTitle->setTextFormat(Qt::PlainText);
    QFont titleFont = m->rememberedTitle->font();
    titleFont.setWeight(QFont::DemiBold);
    m->rememberedTitle->setFont(titleFont);
    cardTexts->addWidget(m->rememberedTitle);
    cardTexts->addWidget(new QLabel(QStringLiteral("Remembered as this shop's printer"), m->rememberedCard));
    cardRow->addLayout(cardTexts, 1);
    m->testButton = iconButton(QStringLiteral("testPrintButton"), QStringLiteral("Test print"), m->rememberedCard);
    m->testButton->setIcon(glyphIcon(Glyph::bluetoothAudio, _cardText, 22));
    connect(m->testButton, &QToolButton::clicked, this, &ThermalPrinterScreen::sendTestTicket);
    cardRow->addWidget(m->testButton);
    // Sits beside the test button in the same row; showState() shows one of the two, so the
    // spinner appears where the button was.
    m->testSpinner = new Spinner(18, m->rememberedCard);
    m->testSpinner->setObjectName(QStringLiteral("testSpinner"));
    m->testSpinner->hide();
    cardRow->addWidget(m->testSpinner);
    m->forgetButton = iconButton(QStringLiteral("forgetButton"), QStringLiteral("Forget"), m->rememberedCard);
    m->forgetButton->setIcon(glyphIcon(Glyph::close, _cardText, 22));
    connect(m->forgetButton, &QToolButton::clicked, this, &ThermalPrinterScreen::forgetPrinter);
    cardRow->addWidget(m->forgetButton);
    body->addWidget(m->rememberedCard);
    body->addSpacing(8);

    m->errorCard = _tintedCard(QStringLiteral("errorCard"), _problemTint, column);
    auto *errorRow = new QVBoxLayout(m->errorCard);
    errorRow->setContentsMargins(12, 12, 12, 12);
    m->errorText = new QLabel(m->errorCard);
    m->errorText->setObjectName(QStringLiteral("errorText"));
    m->errorText->setTextFormat(Qt::PlainText);
    m->errorText->setWordWrap(true);
    errorRow->addWidget(m->errorText);
    body->addWidget(m->errorCard);

    m->scanBox = new QWidget(column);
    auto *spinnerRow = new QHBoxLayout(m->scanBox);
    spinnerRow->setContentsMargins(24, 24, 24, 24);
    m->scanSpinner = new Spinner(32, m->scanBox);
    m->scanSpinner->setObjectName(QStringLiteral("scanSpinner"));
    spinnerRow->addStretch();
    spinnerRow->addWidget(m->scanSpinner);
    spinnerRow->addStretch();
    body->addWidget(m->scanBox);

    m->emptyText = new QLabel(QStringLiteral("No paired Bluetooth devices found. Pair the printer in this computer's "
                                             "Bluetooth settings, then click refresh."),
                              column);
    m->emptyText->setObjectName(QStringLiteral("emptyText"));
    m->emptyText->setAlignment(Qt::AlignCenter);
    m->emptyText->setWordWrap(true);
    m->emptyText->setContentsMargins(24, 24, 24, 24);
    m->emptyText->setProperty("role", "secondary");
    body->addWidget(m->emptyText);

    m->deviceList = new QListWidget(column);
    m->deviceList->setObjectName(QStringLiteral("deviceList"));
    m->deviceList->setItemDelegate(new _DeviceDelegate(m->deviceList));
    m->deviceList->setFrameShape(QFrame::NoFrame);
    m->deviceList->setMinimumHeight(240);
    // Sends the list's key presses through eventFilter(), which makes Enter choose a device.
    m->deviceList->installEventFilter(this);
    connect(m->deviceList, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // The name is taken from its own role, not from the row's text. For a device without a
        // name the text is the address, which would otherwise be stored as its name.
        chooseDevice({item->data(nameRole).toString(), item->data(addressRole).toString()});
    });
    body->addWidget(m->deviceList, 1);
    body->addStretch();

    // Focus given to the page goes on to the list, so the arrow keys and Enter work on the
    // devices.
    setFocusProxy(m->deviceList);
    showSettings(context.settings());
    showState();
    // Later changes to the settings arrive here, including those this screen makes, which is why
    // the save, choose and forget handlers do not redraw after a success.
    m->watch = watchSettings(m->db, this, [this](const SettingsMap &map) { showSettings(map); });
    scan();
}

ThermalPrinterScreen::~ThermalPrinterScreen()
{
    // The watch ends before the widgets go, so that no settings change can call showSettings() on
    // a page being taken down.
    m->watch.cancel();
    deleteChildrenFirst(this);
}

// Empty when no printer is remembered; callers test for that and need no separate flag.
QString ThermalPrinterScreen::rememberedAddress() const
{
    return m->settings.value(_macKey);
}

// Clears the last error, shows the spinner and asks for the paired devices without blocking the
// page. showState() disables the refresh button while scanning is set, so each way out of here
// must clear it again.
void ThermalPrinterScreen::scan()
{
    m->scanning = true;
    m->error.reset();
    showState();
    // Shared by the three ways a search can fail: an exception on starting it, one carried by the
    // future, and a search that ends with no result. The later callback keeps its own copy, since
    // scan() has returned by then.
    const auto failed = [this](const QString &text) {
        m->error = QStringLiteral("Could not read paired devices: ") + text;
        m->scanning = false;
        showState();
    };
    try {
        // Asked inside the try block, so an exception from this check is shown like a failed
        // search. Bluetooth being off gets its own advice and no search is started.
        if (!m->printer.isBluetoothOn()) {
            m->error = QStringLiteral("Turn on Bluetooth, then reopen this screen.");
            m->scanning = false;
            showState();
            return;
        }
        whenDone(m->printer.pairedDevices(), this, [this, failed](QFuture<QList<ThermalPrinterDevice>> done) {
            try {
                // Reading a failed search throws its exception.
                done.waitForFinished();
            } catch (...) {
                failed(describeFailure(std::current_exception()));
                return;
            }
            // result() needs at least one result to read, and a cancelled future may have none, so
            // this is tested first. An empty list of devices is still one result and goes on to
            // the normal path.
            if (done.isCanceled() || done.resultCount() == 0) {
                failed(QStringLiteral("the search was stopped"));
                return;
            }
            m->devices = done.result();
            m->scanning = false;
            showState();
        });
    } catch (...) {
        failed(describeFailure(std::current_exception()));
    }
}

// Stores the device as the shop's printer and reports the outcome. The text for the message is
// worked out now and copied, because the reply comes after this function has returned.
void ThermalPrinterScreen::chooseDevice(const ThermalPrinterDevice &device)
{
    const QString shown = device.name.isEmpty() ? device.address : device.name;
    onResult(
        rememberThermalPrinter(m->db, device.address, device.name), this,
        [this, shown] { showMessage(this, shown + QStringLiteral(" set as this shop's printer")); },
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::save, error)); });
}

// The width is stored as the bare text "58" or "80", the same two values showSettings() compares
// with.
void ThermalPrinterScreen::choosePaperWidth(const QString &width)
{
    save(_paperKey, width);
}

// Says nothing on success: the card hides itself once the watch delivers settings without an
// address.
void ThermalPrinterScreen::forgetPrinter()
{
    onResult(
        forgetThermalPrinter(m->db), this, [](const auto &...) {},
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::save, error)); });
}

void ThermalPrinterScreen::sendTestTicket()
{
    const QString address = rememberedAddress();
    // Without a remembered address there is nowhere to send the ticket, and a second request
    // during a test is ignored.
    if (m->testing || address.isEmpty())
        return;
    m->testing = true;
    showState();
    // Each way out after this point goes through here, so the button always comes back along with
    // a message. The callbacks hold copies, as they outlive this call.
    const auto ended = [this](const QString &message) {
        m->testing = false;
        showState();
        showMessage(this, message);
    };
    QByteArray bytes;
    // The bytes are made before anything is sent. A failure here ends the test at once, without
    // contacting the printer.
    try {
        bytes = thermalTestTicketBytes(m->settings);
    } catch (...) {
        ended(errorText(FailedAction::print, std::current_exception()));
        return;
    }
    onResult(
        m->printer.printTicket(address, bytes), this,
        [ended](const std::optional<QString> &result) {
            // The printer service answers with a text when something went wrong and with nothing
            // when the ticket was sent, so an empty answer gives the success message.
            ended(result.value_or(QStringLiteral("Test ticket sent — check the printer")));
        },
        [ended](std::exception_ptr error) { ended(errorText(FailedAction::print, error)); });
}

// Writes one setting. A success needs no handling here, because the watch shows the new value; on
// failure the segment the user clicked is already checked and has to be put back.
void ThermalPrinterScreen::save(const QString &key, const QString &value)
{
    onResult(
        saveSetting(m->db, key, value), this, [](const auto &...) {},
        [this](std::exception_ptr error) {
            // The segments show what is stored again, not the choice that was refused.
            showSettings(m->settings);
            showMessage(this, errorText(FailedAction::save, error));
        });
}

// Takes over a settings map and shows it. A missing width counts as "58". For "80" the first call
// cannot uncheck a checked 58mm segment, as an exclusive group refuses that, but checking 80mm in
// the next line unchecks it.
void ThermalPrinterScreen::showSettings(const SettingsMap &settings)
{
    m->settings = settings;
    const QString paper = settings.value(_paperKey, QStringLiteral("58"));
    m->paper58->setChecked(paper == QLatin1String("58"));
    m->paper80->setChecked(paper == QLatin1String("80"));
    if (paper != QLatin1String("58") && paper != QLatin1String("80")) {
        // A stored width of neither prints on 58 mm paper; no segment is chosen until one is picked.
        m->paperGroup->setExclusive(false);
        // Works only with the exclusive rule lifted, since the group would otherwise keep its
        // checked button. A stored "76", for example, leaves both segments unchecked.
        m->paper58->setChecked(false);
        m->paper80->setChecked(false);
        m->paperGroup->setExclusive(true);
    }
    // The chosen segment is drawn filled.
    for (QPushButton *segment : {m->paper58, m->paper80}) {
        // A style sheet does not look at a changed property by itself, so the segment is
        // unpolished and polished to have its rules applied again. Comparing first skips that work
        // when nothing changed; a property not yet set reads as false.
        if (segment->property("filled").toBool() != segment->isChecked()) {
            segment->setProperty("filled", segment->isChecked());
            segment->style()->unpolish(segment);
            segment->style()->polish(segment);
        }
    }
    showState();
}

// Sets what is visible from the fields alone, so it can be called at any time and as often as
// needed once the widgets exist.
void ThermalPrinterScreen::showState()
{
    const QString address = rememberedAddress();
    m->rememberedCard->setVisible(!address.isEmpty());
    const QString name = m->settings.value(_nameKey);
    m->rememberedTitle->setText(name.isEmpty() ? address : name);
    m->testButton->setEnabled(!m->testing);
    m->testButton->setVisible(!m->testing);
    m->testSpinner->setVisible(m->testing);

    m->refresh->setEnabled(!m->scanning);
    m->errorCard->setVisible(m->error.has_value());
    m->errorText->setText(m->error.value_or(QString()));
    m->scanBox->setVisible(m->scanning);
    // Needs a finished search without an error. If the first search fails, devices is empty but
    // error is set, so only the error card appears and not the advice to pair a printer.
    m->emptyText->setVisible(!m->scanning && m->devices.isEmpty() && !m->error);
    m->deviceList->setVisible(!m->scanning && !m->devices.isEmpty());
    // The rows are rebuilt on each call, so the check mark follows a change of the remembered
    // printer without a new search.
    showDevices();
}

void ThermalPrinterScreen::showDevices()
{
    const QString remembered = rememberedAddress();
    // Read before clear(), which removes the items and with them the current row.
    const int current = m->deviceList->currentRow();
    m->deviceList->clear();
    for (const ThermalPrinterDevice &device : m->devices) {
        // Giving the list as parent adds the item to its end and makes the list its owner.
        auto *item = new QListWidgetItem(device.name.isEmpty() ? device.address : device.name, m->deviceList);
        item->setData(addressRole, device.address);
        item->setData(nameRole, device.name);
        // The first test keeps a device that reports no address from matching when no printer is
        // remembered.
        item->setData(rememberedRole, !remembered.isEmpty() && device.address == remembered);
        item->setToolTip(device.address);
    }
    // The selection is restored by position, not by device. If row 4 was current and only three
    // devices are left, no row is selected; the same goes for -1, when there was none.
    if (current >= 0 && current < m->deviceList->count())
        m->deviceList->setCurrentRow(current);
}

bool ThermalPrinterScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on a device chooses it, as a click does.
    if (watched == m->deviceList && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m->deviceList->currentItem()) {
            QListWidgetItem *item = m->deviceList->currentItem();
            // The texts are copied out of the item before the call, since showDevices() deletes
            // the items whenever the state is shown again.
            chooseDevice({item->data(nameRole).toString(), item->data(addressRole).toString()});
            // The key press ends here, so the list does not act on it as well; other keys go on to
            // the base class.
            return true;
        }
    }
    return ColumnPage::eventFilter(watched, event);
}
