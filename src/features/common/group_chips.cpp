/*
 * Builds the row of filter chips inside a sideways scroll area and reports clicks through one
 * callback. setGroups empties the row, adds a button for each value and then checks the chosen
 * one. m_values pairs the buttons with their values, so checking goes by value and not by
 * position.
 */
#include "features/common/group_chips.h"

#include "features/common/segment_button.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

#include <algorithm>

GroupChips::GroupChips(const QMargins &margins, int spacing, QWidget *parent) : SidewaysScroll(parent)
{
    setObjectName(QStringLiteral("groupChips"));
    m_row = new QWidget(this);
    m_layout = new QHBoxLayout(m_row);
    m_layout->setContentsMargins(margins);
    m_layout->setSpacing(spacing);
    setWidget(m_row);
    m_buttons = new QButtonGroup(this);
    m_buttons->setExclusive(true);
}

void GroupChips::clear()
{
    // buttons() returns a list of its own, so taking chips out of the group does not disturb the
    // loop.
    for (QAbstractButton *b : m_buttons->buttons()) {
        m_buttons->removeButton(b);
        // Hidden at once, since deleteLater leaves the chip alive until the event loop runs.
        b->hide();
        b->deleteLater();
    }
    m_values.clear();
    // Frees the layout items only, the trailing stretch among them; the chips belong to m_row.
    while (QLayoutItem *item = m_layout->takeAt(0))
        delete item;
}

void GroupChips::setGroups(const std::vector<ItemGroup> &groups, const std::optional<QString> &chosen)
{
    clear();
    const auto addChip = [this](const QString &objectName, const QString &label, const std::optional<QString> &value) {
        // A lone ampersand would mark a shortcut key: "R&D" is passed as "R&&D" and shows as
        // "R&D".
        auto *chip = new SegmentButton(QString(label).replace(QLatin1Char('&'), QStringLiteral("&&")), m_row);
        chip->setObjectName(objectName);
        chip->setProperty("chip", true);
        chip->setAutoDefault(false);
        m_buttons->addButton(chip);
        m_layout->addWidget(chip);
        m_values.emplace_back(chip, value);
        connect(chip, &QPushButton::clicked, this, [this, chip, value] {
            chip->setChecked(true);
            if (m_choose)
                m_choose(value);
        });
    };
    addChip(QStringLiteral("chipAll"), QStringLiteral("All"), std::nullopt);
    for (size_t i = 0; i < groups.size(); ++i)
        addChip(QStringLiteral("chipGroup%1").arg(i), groups[i].name, groups[i].id);
    addChip(QStringLiteral("chipNoGroup"), QStringLiteral("No group"), QString());
    m_layout->addStretch();
    check(chosen);
}

void GroupChips::check(const std::optional<QString> &chosen)
{
    // An unset value equals only another unset one, so "All" and the empty id of "No group" stay
    // apart.
    for (const auto &[chip, value] : m_values)
        chip->setChecked(value == chosen);
}

void GroupChips::fitHeight()
{
    int height = 0;
    for (QAbstractButton *b : m_buttons->buttons()) {
        // Without this the size hint could be taken before the style is applied.
        b->ensurePolished();
        height = std::max(height, b->sizeHint().height());
    }
    SidewaysScroll::fitHeight(height);
}
