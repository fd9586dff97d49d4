#pragma once

#include <QString>
#include <QStringList>

// Hands files to the system: the seam through which screens open or share a file, so tests can record it.
class ShareSheet
{
public:
    virtual ~ShareSheet() = default;
    // Returns false when the system could not take the files.
    virtual bool shareFiles(const QStringList &paths, const QString &subject) = 0;
};

// Opens each file with the program the computer associates with it.
class DesktopShareSheet : public ShareSheet
{
public:
    bool shareFiles(const QStringList &paths, const QString &subject) override;
};
