#pragma once

#include "core/settings/settings_map.h"
#include "data/sql/watch_hub.h"
#include "data/tables/parties_table.h"
#include "features/common/page_leave.h"
#include "features/common/routes.h"

#include <QMetaType>
#include <QWidget>

#include <functional>
#include <optional>

class AmountField;
class AppDatabase;
class BusyButton;
class FieldError;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class StateDropdown;

// What the party form opens with: its route.
using PartyFormInputs = route::PartyForm;
Q_DECLARE_METATYPE(PartyFormInputs)

// "Add Party" / "Edit Party": name, phone, type, GSTIN, state, billing address and opening balance. A GSTIN
// whose first two digits name a state sets the state, whether typed or preset; otherwise a new party starts
// in the company's own state. Saving writes the party and its opening entry in one transaction, emits
// `saved` with the party's id and closes; the button is busy meanwhile, so a second click saves nothing more.
class PartyFormScreen : public QWidget
{
    Q_OBJECT
public:
    PartyFormScreen(AppDatabase &db, PartyFormInputs inputs, std::function<void()> close = {},
                    QWidget *parent = nullptr);

    bool isReady() const { return m_ready; }
    std::optional<QString> stateCode() const;
    QString type() const;
    void save();

signals:
    void saved(qint64 id);
    // The party as stored, for callers that want the whole row.
    void savedParty(const Party &party);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildForm();
    void applyValues();
    void settingsArrived(const SettingsMap &settings);
    void gstinEdited(const QString &text);
    void finish();
    // Leaves, asking "Discard changes?" first when something was typed.
    void leave();

    AppDatabase &m_db;
    PartyFormInputs m_inputs;
    std::function<void()> m_close;
    sql::WatchHandle m_settingsWatch;
    bool m_companyStateFilled = false;
    bool m_ready = false;
    EditGuard m_edits{this};

    QLineEdit *m_name = nullptr;
    FieldError *m_nameError = nullptr;
    QLineEdit *m_phone = nullptr;
    QButtonGroup *m_types = nullptr;
    QLineEdit *m_gstin = nullptr;
    QLabel *m_gstinCounter = nullptr;
    FieldError *m_gstinError = nullptr;
    StateDropdown *m_state = nullptr;
    QPlainTextEdit *m_address = nullptr;
    AmountField *m_opening = nullptr;
    BusyButton *m_saveButton = nullptr;
};

// The state a GSTIN names: its first two characters, trimmed, when both are digits and the code is in the
// state table; otherwise none.
std::optional<QString> stateFromGstin(const QString &gstin);
