#include "features/settings/thermal_printer_screen.h"

#include "core/printing/escpos_encoder.h"
#include "core/printing/thermal_ticket.h"
#include "data/database/app_database.h"
#include "data/database/printer_queries.h"
#include "data/database/settings_queries.h"
#include "features/common/centred_column.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/common/painted_rows.h"
#include "features/common/two_line_row.h"
#include "features/common/spinner.h"
#include "features/common/title_bar.h"
#include "services/printing/thermal_printer_service.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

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
        return {200, option.fontMetrics.height() * 2 + 22};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto [selected, text, secondary] = paintBackground(painter, option, index, Backdrop::panelAndFocus);
        painter->save();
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

QFrame *_tintedCard(const QString &name, const QColor &tint, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(name);
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 8px; }"
                                       "QFrame#%1 QLabel { color: %3; background: transparent; }")
                            .arg(name, tint.name(), _cardText.name()));
    return card;
}

QString _describe(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

ThermalPrinterScreen::ThermalPrinterScreen(AppDatabase &db, const SettingsMap &settings, ThermalPrinterService &printer,
                                           QWidget *parent)
    : QWidget(parent), m_db(db), m_printer(printer)
{
    setObjectName(QStringLiteral("thermalPrinterScreen"));
    const CentredPage page =
        centredPage(this, QStringLiteral("Receipt Printer"), [this] { emit backRequested(); }, {720, 0});
    TitleBar *titleBar = page.titleBar;
    QWidget *column = page.column;
    QVBoxLayout *body = page.body;
    page.scroll->setObjectName(QStringLiteral("printerScroll"));
    m_refresh = new QToolButton(titleBar);
    m_refresh->setObjectName(QStringLiteral("refreshButton"));
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh"));
    m_refresh->setAutoRaise(true);
    setGlyphIcon(m_refresh, Glyph::refresh, 22);
    connect(m_refresh, &QToolButton::clicked, this, &ThermalPrinterScreen::scan);
    titleBar->addTrailing(m_refresh);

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
    m_paperGroup = new QButtonGroup(this);
    m_paperGroup->setExclusive(true);
    m_paper58 = new QPushButton(QStringLiteral("58mm"), column);
    m_paper58->setObjectName(QStringLiteral("paper58Button"));
    m_paper80 = new QPushButton(QStringLiteral("80mm"), column);
    m_paper80->setObjectName(QStringLiteral("paper80Button"));
    for (QPushButton *segment : {m_paper58, m_paper80}) {
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        segment->setMinimumWidth(72);
        m_paperGroup->addButton(segment);
        paperRow->addWidget(segment);
    }
    connect(m_paper58, &QPushButton::clicked, this, [this] { choosePaperWidth(QStringLiteral("58")); });
    connect(m_paper80, &QPushButton::clicked, this, [this] { choosePaperWidth(QStringLiteral("80")); });
    paperRow->addStretch();
    body->addLayout(paperRow);
    body->addSpacing(16);

    m_rememberedCard = _tintedCard(QStringLiteral("rememberedCard"), _rememberedTint, column);
    auto *cardRow = new QHBoxLayout(m_rememberedCard);
    cardRow->setContentsMargins(16, 10, 8, 10);
    cardRow->setSpacing(16);
    auto *printerIcon = new QLabel(m_rememberedCard);
    printerIcon->setPixmap(glyphIcon(Glyph::printer, _green, 24).pixmap(24, 24));
    cardRow->addWidget(printerIcon);
    auto *cardTexts = new QVBoxLayout;
    cardTexts->setSpacing(2);
    m_rememberedTitle = new QLabel(m_rememberedCard);
    m_rememberedTitle->setObjectName(QStringLiteral("rememberedTitle"));
    m_rememberedTitle->setTextFormat(Qt::PlainText);
    QFont titleFont = m_rememberedTitle->font();
    titleFont.setWeight(QFont::DemiBold);
    m_rememberedTitle->setFont(titleFont);
    cardTexts->addWidget(m_rememberedTitle);
    cardTexts->addWidget(new QLabel(QStringLiteral("Remembered as this shop's printer"), m_rememberedCard));
    cardRow->addLayout(cardTexts, 1);
    m_testButton = new QToolButton(m_rememberedCard);
    m_testButton->setObjectName(QStringLiteral("testPrintButton"));
    m_testButton->setToolTip(QStringLiteral("Test print"));
    m_testButton->setAccessibleName(QStringLiteral("Test print"));
    m_testButton->setAutoRaise(true);
    m_testButton->setIcon(glyphIcon(Glyph::bluetoothAudio, _cardText, 22));
    connect(m_testButton, &QToolButton::clicked, this, &ThermalPrinterScreen::sendTestTicket);
    cardRow->addWidget(m_testButton);
    m_testSpinner = new Spinner(18, m_rememberedCard);
    m_testSpinner->setObjectName(QStringLiteral("testSpinner"));
    m_testSpinner->hide();
    cardRow->addWidget(m_testSpinner);
    m_forgetButton = new QToolButton(m_rememberedCard);
    m_forgetButton->setObjectName(QStringLiteral("forgetButton"));
    m_forgetButton->setToolTip(QStringLiteral("Forget"));
    m_forgetButton->setAccessibleName(QStringLiteral("Forget"));
    m_forgetButton->setAutoRaise(true);
    m_forgetButton->setIcon(glyphIcon(Glyph::close, _cardText, 22));
    connect(m_forgetButton, &QToolButton::clicked, this, &ThermalPrinterScreen::forgetPrinter);
    cardRow->addWidget(m_forgetButton);
    body->addWidget(m_rememberedCard);
    body->addSpacing(8);

    m_errorCard = _tintedCard(QStringLiteral("errorCard"), _problemTint, column);
    auto *errorRow = new QVBoxLayout(m_errorCard);
    errorRow->setContentsMargins(12, 12, 12, 12);
    m_errorText = new QLabel(m_errorCard);
    m_errorText->setObjectName(QStringLiteral("errorText"));
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setWordWrap(true);
    errorRow->addWidget(m_errorText);
    body->addWidget(m_errorCard);

    m_scanBox = new QWidget(column);
    auto *spinnerRow = new QHBoxLayout(m_scanBox);
    spinnerRow->setContentsMargins(24, 24, 24, 24);
    m_scanSpinner = new Spinner(32, m_scanBox);
    m_scanSpinner->setObjectName(QStringLiteral("scanSpinner"));
    spinnerRow->addStretch();
    spinnerRow->addWidget(m_scanSpinner);
    spinnerRow->addStretch();
    body->addWidget(m_scanBox);

    m_emptyText = new QLabel(QStringLiteral("No paired Bluetooth devices found. Pair the printer in this computer's "
                                            "Bluetooth settings, then click refresh."),
                             column);
    m_emptyText->setObjectName(QStringLiteral("emptyText"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    m_emptyText->setContentsMargins(24, 24, 24, 24);
    m_emptyText->setProperty("role", "secondary");
    body->addWidget(m_emptyText);

    m_deviceList = new QListWidget(column);
    m_deviceList->setObjectName(QStringLiteral("deviceList"));
    m_deviceList->setItemDelegate(new _DeviceDelegate(m_deviceList));
    m_deviceList->setFrameShape(QFrame::NoFrame);
    m_deviceList->setMinimumHeight(240);
    m_deviceList->installEventFilter(this);
    connect(m_deviceList, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        chooseDevice({item->data(nameRole).toString(), item->data(addressRole).toString()});
    });
    body->addWidget(m_deviceList, 1);
    body->addStretch();

    setFocusProxy(m_deviceList);
    showSettings(settings);
    showState();
    m_watch = watchSettings(m_db, this, [this](const SettingsMap &map) { showSettings(map); });
    scan();
}

ThermalPrinterScreen::~ThermalPrinterScreen()
{
    m_watch.cancel();
}

QString ThermalPrinterScreen::rememberedAddress() const
{
    return m_settings.value(_macKey);
}

void ThermalPrinterScreen::scan()
{
    m_scanning = true;
    m_error.reset();
    showState();
    const auto failed = [this](const QString &text) {
        m_error = QStringLiteral("Could not read paired devices: ") + text;
        m_scanning = false;
        showState();
    };
    try {
        if (!m_printer.isBluetoothOn()) {
            m_error = QStringLiteral("Turn on Bluetooth, then reopen this screen.");
            m_scanning = false;
            showState();
            return;
        }
        m_printer.pairedDevices()
            .then(this,
                  [this](const QList<ThermalPrinterDevice> &devices) {
                      m_devices = devices;
                      m_scanning = false;
                      showState();
                  })
            .onFailed(this, [failed](const std::exception &error) { failed(_describe(error)); })
            .onCanceled(this, [failed] { failed(QStringLiteral("the search was stopped")); });
    } catch (const std::exception &error) {
        failed(_describe(error));
    }
}

void ThermalPrinterScreen::chooseDevice(const ThermalPrinterDevice &device)
{
    const QString shown = device.name.isEmpty() ? device.address : device.name;
    rememberThermalPrinter(m_db, device.address, device.name)
        .then(this, [this, shown] { showMessage(this, shown + QStringLiteral(" set as this shop's printer")); })
        .onFailed(this, [this](const std::exception &error) {
            showMessage(this, QStringLiteral("Could not save: ") + _describe(error));
        });
}

void ThermalPrinterScreen::choosePaperWidth(const QString &width)
{
    save(_paperKey, width);
}

void ThermalPrinterScreen::forgetPrinter()
{
    forgetThermalPrinter(m_db).onFailed(this, [this](const std::exception &error) {
        showMessage(this, QStringLiteral("Could not save: ") + _describe(error));
    });
}

void ThermalPrinterScreen::sendTestTicket()
{
    const QString address = rememberedAddress();
    if (m_testing || address.isEmpty())
        return;
    m_testing = true;
    showState();
    const auto ended = [this](const QString &message) {
        m_testing = false;
        showState();
        showMessage(this, message);
    };
    QByteArray bytes;
    try {
        bytes = thermalTestTicketBytes(m_settings);
    } catch (const std::exception &error) {
        ended(QStringLiteral("Could not print: ") + _describe(error));
        return;
    }
    m_printer.printTicket(address, bytes)
        .then(this,
              [ended](const std::optional<QString> &result) {
                  ended(result.value_or(QStringLiteral("Test ticket sent — check the printer")));
              })
        .onFailed(this, [ended](const std::exception &error) {
            ended(QStringLiteral("Could not print: ") + _describe(error));
        });
}

void ThermalPrinterScreen::save(const QString &key, const QString &value)
{
    saveSetting(m_db, key, value).onFailed(this, [this](const std::exception &error) {
        showMessage(this, QStringLiteral("Could not save: ") + _describe(error));
    });
}

void ThermalPrinterScreen::showSettings(const SettingsMap &settings)
{
    m_settings = settings;
    const QString paper = settings.value(_paperKey, QStringLiteral("58"));
    m_paper58->setChecked(paper == QLatin1String("58"));
    m_paper80->setChecked(paper == QLatin1String("80"));
    if (paper != QLatin1String("58") && paper != QLatin1String("80")) {
        // A stored width of neither prints on 58 mm paper; no segment is chosen until one is picked.
        m_paperGroup->setExclusive(false);
        m_paper58->setChecked(false);
        m_paper80->setChecked(false);
        m_paperGroup->setExclusive(true);
    }
    // The chosen segment is drawn filled.
    for (QPushButton *segment : {m_paper58, m_paper80}) {
        if (segment->property("filled").toBool() != segment->isChecked()) {
            segment->setProperty("filled", segment->isChecked());
            segment->style()->unpolish(segment);
            segment->style()->polish(segment);
        }
    }
    showState();
}

void ThermalPrinterScreen::showState()
{
    const QString address = rememberedAddress();
    m_rememberedCard->setVisible(!address.isEmpty());
    const QString name = m_settings.value(_nameKey);
    m_rememberedTitle->setText(name.isEmpty() ? address : name);
    m_testButton->setEnabled(!m_testing);
    m_testButton->setVisible(!m_testing);
    m_testSpinner->setVisible(m_testing);

    m_refresh->setEnabled(!m_scanning);
    m_errorCard->setVisible(m_error.has_value());
    m_errorText->setText(m_error.value_or(QString()));
    m_scanBox->setVisible(m_scanning);
    m_emptyText->setVisible(!m_scanning && m_devices.isEmpty() && !m_error);
    m_deviceList->setVisible(!m_scanning && !m_devices.isEmpty());
    showDevices();
}

void ThermalPrinterScreen::showDevices()
{
    const QString remembered = rememberedAddress();
    const int current = m_deviceList->currentRow();
    m_deviceList->clear();
    for (const ThermalPrinterDevice &device : m_devices) {
        auto *item = new QListWidgetItem(device.name.isEmpty() ? device.address : device.name, m_deviceList);
        item->setData(addressRole, device.address);
        item->setData(nameRole, device.name);
        item->setData(rememberedRole, !remembered.isEmpty() && device.address == remembered);
        item->setToolTip(device.address);
    }
    if (current >= 0 && current < m_deviceList->count())
        m_deviceList->setCurrentRow(current);
}

void ThermalPrinterScreen::keyPressEvent(QKeyEvent *event)
{
    QWidget::keyPressEvent(event);
}

bool ThermalPrinterScreen::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on a device chooses it, as a click does.
    if (watched == m_deviceList && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && m_deviceList->currentItem()) {
            QListWidgetItem *item = m_deviceList->currentItem();
            chooseDevice({item->data(nameRole).toString(), item->data(addressRole).toString()});
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
