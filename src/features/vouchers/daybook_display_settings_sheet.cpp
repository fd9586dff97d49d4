#include "features/vouchers/daybook_display_settings_sheet.h"

#include "core/export/daybook_display_options.h"
#include "data/database/settings_queries.h"
#include "features/common/error_text.h"
#include "features/common/message_bar.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

DaybookDisplaySettingsSheet::DaybookDisplaySettingsSheet(AppDatabase &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("daybookDisplaySettings"));
    setWindowTitle(QStringLiteral("Configure"));
    setMinimumWidth(420);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    auto *heading = new QLabel(QStringLiteral("Configure"), this);
    heading->setObjectName(QStringLiteral("configureTitle"));
    heading->setProperty("role", "heading");
    layout->addWidget(heading);
    auto *line = new QLabel(QStringLiteral("Extra details to show on each Daybook row."), this);
    line->setObjectName(QStringLiteral("configureText"));
    line->setProperty("role", "secondary");
    layout->addWidget(line);

    for (const DaybookDisplaySwitch &s : kDaybookDisplaySwitches) {
        const QString key = QString::fromLatin1(s.key);
        auto *box = new QCheckBox(QString::fromUtf8(s.title).replace(u'&', QStringLiteral("&&")), this);
        box->setObjectName(QStringLiteral("switch_") + key);
        layout->addWidget(box);
        if (*s.subtitle) {
            auto *sub = new QLabel(QString::fromUtf8(s.subtitle), this);
            sub->setObjectName(QStringLiteral("subtitle_") + key);
            sub->setTextFormat(Qt::PlainText);
            sub->setProperty("role", "secondary");
            sub->setContentsMargins(24, 0, 0, 6);
            layout->addWidget(sub);
        }
        connect(box, &QCheckBox::toggled, this, [this, key](bool on) {
            saveSetting(m_db, key, on ? QStringLiteral("1") : QStringLiteral("0"))
                .onFailed(this, [this](const std::exception &e) {
                    showMessage(this, errorText(FailedAction::save, e));
                });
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

    m_watch = watchSettings(db, this, [this](const SettingsMap &settings) { reflect(settings); });
}

void DaybookDisplaySettingsSheet::reflect(const SettingsMap &settings)
{
    const DaybookDisplayOptions options = DaybookDisplayOptions::fromSettings(settings);
    for (size_t i = 0; i < m_switches.size(); ++i) {
        const QSignalBlocker block(m_switches[i]);
        m_switches[i]->setChecked(options.*(kDaybookDisplaySwitches[i].flag));
    }
}

void showDaybookDisplaySettingsSheet(QWidget *parent, AppDatabase &db)
{
    DaybookDisplaySettingsSheet sheet(db, parent);
    sheet.exec();
}
