#pragma once

#include "core/company/company_info.h"
#include "features/common/page.h"

#include <QList>

#include <functional>
#include <memory>

class CompanyManager;
class ProcessLauncher;

// Lists the registered companies and lets the user open one (here or in a new window), create, rename and
// delete companies. It never opens a company itself: the chosen or new company goes to onOpen, which at
// start-up launches it into the window and from a company window switches to it.
class CompanySelectScreen : public Page
{
    Q_OBJECT
public:
    using OpenAction = std::function<void(const CompanyInfo &)>;

    CompanySelectScreen(CompanyManager &manager, ProcessLauncher &launcher, QList<CompanyInfo> companies,
                        OpenAction onOpen, QWidget *parent = nullptr);
    ~CompanySelectScreen() override;

    const QList<CompanyInfo> &companies() const;
    bool isBusy() const;

    void createCompany();
    void renameCompany(const CompanyInfo &company);
    void deleteCompany(const CompanyInfo &company);
    void openInNewWindow(const CompanyInfo &company);
    void refresh();

    // The subtitle of a company's card within `companies`.
    static QString subtitleFor(const CompanyInfo &company, const QList<CompanyInfo> &companies);

signals:
    // A company's name was changed here; a window showing that company retitles itself.
    void renamed(const QString &companyId, const QString &name);

private:
    void setBusy(bool busy);
    void rebuild();
    QWidget *makeCard(const CompanyInfo &company);
    QWidget *makeEmptyState();

    struct Parts;
    std::unique_ptr<Parts> m;
};
