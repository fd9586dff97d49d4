#pragma once

#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;

// The field in which a GST state is chosen by its two-digit code, listed as "Maharashtra (27)". A code set
// from outside (a typed GSTIN) replaces the field's own choice; a required field fails validation with
// "Select your state" until a state is chosen.
class StateDropdown : public QWidget
{
    Q_OBJECT
public:
    StateDropdown(const QString &label, const QString &helper, bool required, QWidget *parent = nullptr);

    std::optional<QString> code() const;
    void setCode(const std::optional<QString> &code);
    // Shows the field's error, if any; true when the field is valid.
    bool validate();
    QString errorText() const;
    QComboBox *comboBox() const { return m_combo; }

signals:
    void codeChosen(const QString &code);

private:
    bool m_required;
    QComboBox *m_combo;
    QLabel *m_error;
};
