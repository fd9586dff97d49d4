#pragma once

#include "core/files/picked_file.h"
#include "core/platform/watch_handle.h"
#include "core/profile/business_profile.h"
#include "features/common/form_page.h"

#include <QDate>

#include <functional>
#include <memory>
#include <optional>

class CompanyContext;
class QLineEdit;

// "Business Profile": the business's name, GST registration, GSTIN and state, contact details, logo, sale
// invoice numbering, invoice design and terms, payment details for messages, report thresholds and the
// opening-balance date, saved together with "Save Profile"; the logo is stored the moment it is chosen. It is
// also the way to the GST rates, the numbering series, the ledger rebuild and the year split. The form shows, and
// saves, only once the stored profile is read (a failed read shows "Could not load: …" with Retry). Leaving it
// with unsaved changes asks "Discard changes?" first.
class SettingsScreen : public FormPage
{
    Q_OBJECT
public:
    struct Actions
    {
        std::function<void()> openRateSlabs;
        std::function<void()> openSeries;
        std::function<void()> openSplit;
        std::function<void()> close;
        // The logo file the user names; none when cancelled. Defaults to the path dialog.
        std::function<std::optional<PickedFile>(QWidget *)> chooseLogo;
        // A day from the calendar; none when cancelled. Defaults to the day picker.
        std::function<std::optional<QDate>(QWidget *, const QDate &current)> pickDate;
    };

    SettingsScreen(CompanyContext &context, Actions actions, QWidget *parent = nullptr);
    ~SettingsScreen() override;

    void save();
    void submit() override { save(); }
    void uploadLogo();
    void removeLogo();
    void rebuild();
    // What the fields hold now.
    BusinessProfile profileOnScreen() const;
    bool isLoaded() const;

private:
    // The page's sections, top to bottom.
    void buildRegistration();
    void buildTaxAndContact();
    void buildLogo();
    void buildNumbering();
    void buildInvoiceAndMessages();
    void buildThresholds();
    void buildFooter();
    void watchProfile();
    void load(const SettingsMap &settings);
    void chooseType(GstRegistrationType type);
    void chooseTemplate(InvoiceTemplate layout);
    void showTypeParts();
    void refreshPreview();
    void showOpeningDate();

    struct Parts;
    std::unique_ptr<Parts> m;
};
