#pragma once

#include <QObject>
#include <QString>

#include <optional>

// What a company window knows of its daily automatic copy: why the last try failed, until a try succeeds.
// The gate writes it when the window opens; the home screen and Backup & Restore show it. Nothing of it is
// stored: a failed copy leaves the time of the last good one unchanged, so the next opening tries again.
class DailyCopyStatus : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Why the copy could not be made ("the disk is full"); none when it was made or not yet tried.
    const std::optional<QString> &failure() const { return m_failure; }
    void setFailure(const std::optional<QString> &reason);
    // "The daily copy could not be made: " and the reason; empty without a failure.
    QString failureText() const;

signals:
    void changed();

private:
    std::optional<QString> m_failure;
};
