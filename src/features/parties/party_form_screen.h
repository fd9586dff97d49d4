#pragma once

#include "core/parties/records.h"
#include "core/platform/watch_handle.h"
#include "core/settings/settings_map.h"
#include "features/common/form_page.h"
#include "features/common/routes.h"

#include <QMetaType>

#include <functional>
#include <memory>
#include <optional>

class CompanyContext;

// What the party form opens with: its route.
using PartyFormInputs = route::PartyForm;
Q_DECLARE_METATYPE(PartyFormInputs)

// "Add Party" / "Edit Party": name, phone, type, GSTIN, state, billing address and opening balance. A GSTIN
// whose first two digits name a state sets the state, whether typed or preset; otherwise a new party starts
// in the company's own state. Saving writes the party and its opening entry in one transaction, emits
// `saved` with the party's id and closes; the button is busy meanwhile, so a second click saves nothing more.
class PartyFormScreen : public FormPage
{
    Q_OBJECT
public:
    PartyFormScreen(CompanyContext &context, PartyFormInputs inputs, std::function<void()> close = {},
                    QWidget *parent = nullptr);
    ~PartyFormScreen() override;

    bool isReady() const;
    std::optional<QString> stateCode() const;
    QString type() const;
    void save();
    void submit() override { save(); }

signals:
    void saved(qint64 id);
    // The party as stored, for callers that want the whole row.
    void savedParty(const Party &party);

private:
    void buildForm();
    void applyValues();
    void settingsArrived(const SettingsMap &settings);
    void gstinEdited(const QString &text);

    struct Parts;
    std::unique_ptr<Parts> m;
};

// The state a GSTIN names: its first two characters, trimmed, when both are digits and the code is in the
// state table; otherwise none.
std::optional<QString> stateFromGstin(const QString &gstin);
