/*
 * Shows a company's shortcut tiles in two grids, the chosen ones and a foldable rest, and lets the
 * user change the choice. The constructor decodes the stored setting against the tiles on offer,
 * splits them into the two lists and builds a grid from each. customize() edits a separate set of
 * ids in a modal dialog and, on Save, encodes it and writes the setting. The lists and grids of
 * the existing section are not touched by that, so a new choice appears in a section constructed
 * from the updated settings.
 */
#include "features/dashboard/quick_access_section.h"
#include "features/common/screen_parts.h"

#include "data/database/store/settings_queries.h"
#include "features/common/error_text.h"
#include "features/common/message_bar.h"
#include "features/common/when_done.h"
#include "features/dashboard/dashboard_tiles.h"
#include "features/dashboard/tile_grid.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace {

const QString _settingKey = QStringLiteral("dashboard_quick_access");
const QStringList _defaults{"parties", "items", "daybook", "appearance"};

// Keeps the order of the defaults, not that of the offer. The result has fewer than four ids, or
// none, when the role is not offered them all.
QStringList _defaultsOffered(const QStringList &offered)
{
    QStringList ids;
    for (const QString &id : _defaults) {
        if (offered.contains(id))
            ids.append(id);
    }
    return ids;
}

QStringList _ids(const std::vector<QuickAccessTile> &tiles)
{
    QStringList ids;
    for (const QuickAccessTile &tile : tiles)
        ids.append(tile.id);
    return ids;
}

} // namespace

// Decoding is all or nothing for the format but lenient for the ids: one element that is not a
// string discards the whole choice, while an id that is not offered is just skipped. With parties
// and items offered, ["items","reports","parties"] gives items, parties.
QStringList selectedQuickAccessIds(const QStringList &offered, const std::optional<QString> &stored)
{
    if (!stored || stored->isEmpty())
        return _defaultsOffered(offered);
    // The false argument turns off exceptions: malformed text gives a discarded value, which is
    // not an array and so leads to the defaults below.
    const nlohmann::json value = nlohmann::json::parse(stored->toStdString(), nullptr, false);
    if (!value.is_array())
        return _defaultsOffered(offered);
    QStringList chosen;
    for (const nlohmann::json &element : value) {
        if (!element.is_string())
            return _defaultsOffered(offered);
        const QString id = QString::fromStdString(element.get<std::string>());
        if (offered.contains(id))
            chosen.append(id);
    }
    // A stored "[]" also ends here, so unticking every shortcut brings the defaults back instead
    // of leaving an empty grid.
    return chosen.isEmpty() ? _defaultsOffered(offered) : chosen;
}

QString quickAccessSetting(const QStringList &offered, const QSet<QString> &chosen)
{
    nlohmann::json array = nlohmann::json::array();
    // Walks the offer because a QSet has no dependable order. With a, b, c offered and {c, a}
    // chosen, the result is ["a","c"] whatever the set's own order, and an id outside the offer is
    // not written.
    for (const QString &id : offered) {
        if (chosen.contains(id))
            array.push_back(id.toStdString());
    }
    return QString::fromStdString(array.dump());
}

// selected and rest are filled once by the constructor and together cover the offer. toggle and
// restGrid stay null when rest is empty, so code that uses them must check first.
struct QuickAccessSection::Parts
{
    std::vector<QuickAccessTile> offered;
    AppDatabase &db;
    Open open;
    QStringList selected{};
    QStringList rest{};
    bool unfolded;
    QPushButton *toggle{};
    TileGrid *restGrid{};
};

QuickAccessSection::QuickAccessSection(std::vector<QuickAccessTile> offered, const SettingsMap &settings,
                                       AppDatabase &db, Open open, bool unfolded, QWidget *parent)
    : QWidget(parent),
      m(new Parts{.offered = std::move(offered), .db = db, .open = std::move(open), .unfolded = unfolded})
{
    setObjectName(QStringLiteral("quickAccessSection"));
    const QStringList offeredIds = _ids(m->offered);
    const auto stored = settings.contains(_settingKey) ? std::optional<QString>(settings.value(_settingKey))
                                                        : std::nullopt;
    m->selected = selectedQuickAccessIds(offeredIds, stored);
    // Whatever is offered but not chosen goes to the foldable grid, in offered order: 6 offered
    // and 4 chosen leave 2.
    for (const QString &id : offeredIds) {
        if (!m->selected.contains(id))
            m->rest.append(id);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto *title = new QLabel(QStringLiteral("Quick Access"), this);
    title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    auto *subtitle = new QLabel(QStringLiteral("Frequently used features"), this);
    subtitle->setProperty("role", "secondary");
    titles->addWidget(title);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    auto *customizeButton = new QToolButton(this);
    customizeButton->setObjectName(QStringLiteral("customizeQuickAccessButton"));
    customizeButton->setToolTip(QStringLiteral("Customize Quick Access"));
    customizeButton->setAutoRaise(true);
    setGlyphIcon(customizeButton, Glyph::tune, 20, QPalette::WindowText);
    header->addWidget(customizeButton, 0, Qt::AlignTop);
    layout->addLayout(header);
    connect(customizeButton, &QToolButton::clicked, this, &QuickAccessSection::customize);

    layout->addWidget(makeGrid(m->selected));
    if (!m->rest.isEmpty()) {
        m->toggle = new QPushButton(this);
        m->toggle->setObjectName(QStringLiteral("showAllFeaturesButton"));
        m->toggle->setProperty("flat", true);
        layout->addWidget(m->toggle, 0, Qt::AlignLeft);
        m->restGrid = makeGrid(m->rest);
        m->restGrid->setObjectName(QStringLiteral("extraFeaturesGrid"));
        layout->addWidget(m->restGrid);
        connect(m->toggle, &QPushButton::clicked, this, [this] {
            // The signal is sent from the click alone, so applying the initial state further down
            // does not report a change to listeners.
            setUnfolded(!m->unfolded);
            emit unfoldedChanged(m->unfolded);
        });
        setUnfolded(m->unfolded);
    }
}

QuickAccessSection::~QuickAccessSection()
{
    // The children go while m is still alive, because the click handlers of the tiles and the
    // toggle read it.
    deleteChildrenFirst(this);
}

void QuickAccessSection::setUnfolded(bool unfolded)
{
    // Stored ahead of the check, so isUnfolded() returns the requested state even when there is
    // nothing to fold.
    m->unfolded = unfolded;
    if (!m->toggle)
        return;
    m->toggle->setText(unfolded ? QStringLiteral("Hide extra features")
                                : QStringLiteral("Show all features (%1)").arg(m->rest.size()));
    setGlyphIcon(m->toggle, unfolded ? Glyph::expandLess : Glyph::expandMore, 18);
    m->restGrid->setVisible(unfolded);
}

// Each id must come from the offered tiles, as those in selected and rest do: the search result is
// dereferenced without a check, and an unknown id would read past the end.
TileGrid *QuickAccessSection::makeGrid(const QStringList &ids)
{
    auto *grid = new TileGrid(4, 1.0, 0, this);
    grid->setMaximumCellHeight(112);
    for (const QString &id : ids) {
        const auto found = std::find_if(m->offered.begin(), m->offered.end(),
                                        [&](const QuickAccessTile &tile) { return tile.id == id; });
        // A copy, which the click handler then captures by value, so the handler does not depend
        // on this loop's variables.
        const QuickAccessTile tile = *found;
        auto *button =
            new TileButton(QStringLiteral("quick_") + tile.id, tile.label, tile.icon, TileButton::Look::plain, grid);
        connect(button, &TileButton::clicked, this, [this, tile] { m->open(tile); });
        grid->addTile(button);
    }
    return grid;
}

void QuickAccessSection::customize()
{
    // The dialog changes this copy, so Cancel leaves the current selection as it was. If the
    // defaults are in use, they start out ticked.
    QSet<QString> working(m->selected.begin(), m->selected.end());
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("customizeQuickAccessDialog"));
    dialog.setWindowTitle(QStringLiteral("Customize Quick Access"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *title = new QLabel(QStringLiteral("Customize Quick Access"), &dialog);
    title->setProperty("role", "heading");
    layout->addWidget(title);
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("quickAccessList"));
    list->setFixedWidth(360);
    list->setIconSize(QSize(28, 28));
    for (const QuickAccessTile &tile : m->offered) {
        auto *item =
            new QListWidgetItem(glyphBadge(tile.icon, palette().color(QPalette::Highlight), 28), tile.label, list);
        item->setData(Qt::UserRole, tile.id);
        // Leaving out the selectable flag means a row can be ticked but not highlighted as a
        // selection.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(working.contains(tile.id) ? Qt::Checked : Qt::Unchecked);
    }
    // Reserves 30 px a row for at most 10 rows: 6 tiles give 180 px, while 25 give 300 px and the
    // list scrolls if it gets no more.
    list->setMinimumHeight(std::min(int(m->offered.size()), 10) * 30);
    layout->addWidget(list);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("flat", true);
    auto *save = new QPushButton(QStringLiteral("Save"), &dialog);
    save->setObjectName(QStringLiteral("saveButton"));
    save->setProperty("filled", true);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    connect(save, &QPushButton::clicked, &dialog, &QDialog::accept);
    // Connected after the rows are filled, so setting their initial check states does not run this
    // handler. Capturing working by reference holds because it is declared before the dialog and
    // so outlives it.
    connect(list, &QListWidget::itemChanged, &dialog, [&working](QListWidgetItem *item) {
        const QString id = item->data(Qt::UserRole).toString();
        if (item->checkState() == Qt::Checked)
            working.insert(id);
        else
            working.remove(id);
    });
    // exec() blocks until the dialog closes; closing it by Escape counts as a rejection too, and
    // nothing is saved.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Success needs no action here, hence the empty callback; a failed save is reported in a
    // message and leaves the section unchanged.
    onResult(
        saveSetting(m->db, _settingKey, quickAccessSetting(_ids(m->offered), working)), this, [] {},
        [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::save, error)); });
}

QStringList QuickAccessSection::selectedIds() const { return m->selected; }
bool QuickAccessSection::isUnfolded() const { return m->unfolded; }
