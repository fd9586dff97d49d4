#pragma once

#include "core/files/picked_file.h"
#include "core/profile/business_profile.h"
#include "data/sql/watch_hub.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

class AppDatabase;
class BusyButton;
class Clock;
class ClickableCard;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class FieldError;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class Spinner;
class StateDropdown;

// "Business Profile": the business's name, GST registration, GSTIN and state, contact details, logo, sale
// invoice numbering, invoice design and terms, payment details for messages, report thresholds and the
// opening-balance date, saved together with "Save Profile"; the logo is stored the moment it is chosen. It is
// also the way to the GST rates, the numbering series, the ledger rebuild and the year split.
class SettingsScreen : public QWidget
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

    SettingsScreen(AppDatabase &db, const Clock &clock, Actions actions, QWidget *parent = nullptr);
    ~SettingsScreen() override;

    void save();
    void uploadLogo();
    void removeLogo();
    void rebuild();
    // What the fields hold now.
    BusinessProfile profileOnScreen() const;
    bool isLoaded() const { return m_loaded; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void load(const SettingsMap &settings);
    void chooseType(GstRegistrationType type);
    void chooseTemplate(InvoiceTemplate layout);
    void showTypeParts();
    void refreshPreview();
    void refreshLogo();
    // Stores the logo (none removes it), then says `done`.
    void writeLogo(const std::optional<QByteArray> &bytes, const QString &done);
    void showOpeningDate();

    AppDatabase &m_db;
    const Clock &m_clock;
    Actions m_actions;
    sql::WatchHandle m_settingsWatch;
    sql::WatchHandle m_seriesWatch;
    bool m_loaded = false;
    bool m_rebuilding = false;
    bool m_hasLogo = false;
    int m_previewToken = 0;
    GstRegistrationType m_type;
    InvoiceTemplate m_template;
    std::optional<QDate> m_openingDate;

    QLineEdit *m_name;
    QList<ClickableCard *> m_typeCards;
    QList<QRadioButton *> m_typeRadios;
    QFrame *m_typeNotice;
    QLabel *m_typeNoticeText;
    QWidget *m_compositionBox;
    QComboBox *m_category;
    QLineEdit *m_rate;
    QPlainTextEdit *m_complianceLine;
    QWidget *m_gstinBox;
    QLineEdit *m_gstin;
    FieldError *m_gstinError = nullptr;
    QLabel *m_gstinCounter;
    StateDropdown *m_state;
    QLabel *m_stateWarning;
    QPlainTextEdit *m_address;
    QLineEdit *m_phone;
    QLabel *m_logoBox;
    QPushButton *m_uploadLogo;
    QPushButton *m_removeLogo;
    QLineEdit *m_prefix;
    QLineEdit *m_start;
    QCheckBox *m_manual;
    QLabel *m_manualNote;
    QCheckBox *m_reset;
    QLabel *m_resetNote;
    QFrame *m_previewCard;
    QLabel *m_previewTitle;
    QLabel *m_previewNote;
    QLabel *m_seriesNote;
    QList<ClickableCard *> m_templateCards;
    QList<QRadioButton *> m_templateRadios;
    QPlainTextEdit *m_terms;
    QLineEdit *m_upi;
    QLineEdit *m_country;
    QLineEdit *m_deadStock;
    QLineEdit *m_ageing[3];
    QPushButton *m_openingButton;
    QToolButton *m_clearOpening;
    BusyButton *m_saveButton;
    ClickableCard *m_rebuildRow;
    QLabel *m_rebuildChevron;
    Spinner *m_rebuildSpinner;
};
