/*
 * Shows a column of checkboxes that mirror stored settings. A click saves the setting under its
 * key, and the settings watch hands the current map to reflect, which sets the boxes from it. The
 * boxes and the list returned by the states function are matched by position alone, so both must
 * follow the order of the rows.
 */
#include "features/common/display_switches_sheet.h"

#include "data/database/store/settings_queries.h"
#include "features/common/error_text.h"
#include "features/common/message_bar.h"
#include "features/common/when_done.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

DisplaySwitchesSheet::DisplaySwitchesSheet(AppDatabase &db, const QString &objectName, const QString &title,
                                           const QString &line, std::vector<DisplaySwitchRow> rows,
                                           std::function<std::vector<bool>(const SettingsMap &)> states,
                                           QWidget *parent)
    : QDialog(parent), m_db(db), m_states(std::move(states))
{
    setObjectName(objectName);
    setWindowTitle(title);
    setMinimumWidth(420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("configureTitle"));
    heading->setProperty("role", "heading");
    layout->addWidget(heading);
    auto *text = new QLabel(line, this);
    text->setObjectName(QStringLiteral("configureText"));
    text->setProperty("role", "secondary");
    text->setWordWrap(true);
    layout->addWidget(text);

    for (const DisplaySwitchRow &row : rows) {
        const QString key = QString::fromLatin1(row.key);
        // A single "&" in a checkbox title marks a shortcut letter; doubled, "Profit & loss" is
        // shown as written.
        auto *box = new QCheckBox(QString::fromUtf8(row.title).replace(u'&', QStringLiteral("&&")), this);
        box->setObjectName(QStringLiteral("switch_") + key);
        layout->addWidget(box);
        // Looks at the first character, so a row without a subtitle must pass an empty string and
        // not null.
        if (*row.subtitle) {
            auto *sub = new QLabel(QString::fromUtf8(row.subtitle), this);
            sub->setObjectName(QStringLiteral("subtitle_") + key);
            sub->setTextFormat(Qt::PlainText);
            sub->setProperty("role", "secondary");
            sub->setContentsMargins(24, 0, 0, 6);
            layout->addWidget(sub);
        }
        // The key is captured by value because the loop variable is gone by the time the box is
        // toggled.
        connect(box, &QCheckBox::toggled, this, [this, key](bool on) {
            onResult(
                saveSetting(m_db, key, on ? QStringLiteral("1") : QStringLiteral("0")), this, [] {},
                [this](std::exception_ptr error) { showMessage(this, errorText(FailedAction::save, error)); });
        });
        m_switches.push_back(box);
    }
    layout->addStretch();
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    if (!m_switches.empty())
        m_switches.front()->setFocus();

    // Started last, so that every box exists before reflect can be called.
    m_watch = watchSettings(db, this, [this](const SettingsMap &settings) { reflect(settings); });
}

void DisplaySwitchesSheet::reflect(const SettingsMap &settings)
{
    const std::vector<bool> on = m_states(settings);
    // Stops at the shorter of the two lists; boxes beyond the reported states keep their current
    // state.
    for (size_t i = 0; i < m_switches.size() && i < on.size(); ++i) {
        // Without the blocker, setChecked would emit toggled and save the value that was just
        // read.
        const QSignalBlocker block(m_switches[i]);
        m_switches[i]->setChecked(on[i]);
    }
}
