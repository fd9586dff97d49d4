/*
 * Builds a company's plain landing page: a title bar with the name and a button above a card
 * giving the creation date and where the books are kept. Everything is laid out once in the
 * constructor from the scope's company record, and the page's one action leaves it as a signal.
 */
#include "app/company_home_page.h"

#include "app/company_scope.h"
#include "core/format/format.h"
#include "features/common/icons.h"

#include <QDir>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CompanyHomePage::CompanyHomePage(CompanyScope &scope, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("companyHomePage"));
    // Read only while building: the labels hold text made from it, so they stay as built for the
    // life of the page.
    const CompanyInfo &company = scope.company();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *titleBar = new QWidget(this);
    titleBar->setProperty("titleBar", true);
    // Has Qt paint the style sheet's background on this bare container.
    titleBar->setAttribute(Qt::WA_StyledBackground);
    auto *titleRow = new QHBoxLayout(titleBar);
    titleRow->setContentsMargins(24, 12, 16, 12);
    auto *title = new QLabel(company.name, titleBar);
    title->setObjectName(QStringLiteral("companyTitle"));
    title->setProperty("role", "title");
    titleRow->addWidget(title);
    titleRow->addStretch();
    auto *switchButton = new QPushButton(QStringLiteral("Companies"), titleBar);
    switchButton->setObjectName(QStringLiteral("companiesButton"));
    switchButton->setIcon(glyphIcon(Glyph::swap, palette().color(QPalette::Highlight), 18));
    titleRow->addWidget(switchButton);
    layout->addWidget(titleBar);
    // The page only passes the click on; whoever listens decides what to open.
    connect(switchButton, &QPushButton::clicked, this, &CompanyHomePage::companiesRequested);

    auto *body = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(24, 24, 24, 24);
    auto *card = new QFrame(body);
    card->setProperty("card", true);
    card->setMaximumWidth(760);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(20, 18, 20, 18);
    cardLayout->setSpacing(6);
    auto *heading = new QLabel(company.name, card);
    heading->setProperty("role", "heading");
    auto *created = new QLabel(QStringLiteral("Created ") + dmy(company.createdAt), card);
    created->setProperty("role", "secondary");
    auto *path = new QLabel(QStringLiteral("Books kept in ") + QDir::toNativeSeparators(company.dbPath), card);
    // Separators are changed for display only, to backslashes on Windows.
    path->setObjectName(QStringLiteral("companyPath"));
    path->setProperty("role", "secondary");
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    path->setWordWrap(true);
    cardLayout->addWidget(heading);
    cardLayout->addWidget(created);
    cardLayout->addWidget(path);
    // Stretches of 1, 6 and 1 centre the card at six eighths of the width: 752 pixels inside the
    // margins give it about 564, and its maximum of 760 stops it on wide windows.
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(card, 6);
    row->addStretch(1);
    bodyLayout->addLayout(row);
    // Takes up the spare height, keeping the card at the top.
    bodyLayout->addStretch();
    layout->addWidget(body, 1);
}
