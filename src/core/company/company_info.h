#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// One registered company: its id (also its folder's name), the name shown everywhere, when it was made,
// where its database file lives, and for a book made by a year split the company it continues.
struct CompanyInfo {
    QString id;
    QString name;
    QDateTime createdAt;
    QString dbPath;
    std::optional<QString> previousCompanyId;
    std::optional<QString> fyLabel;

    bool operator==(const CompanyInfo &) const = default;
};
