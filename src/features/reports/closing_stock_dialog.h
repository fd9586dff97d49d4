#pragma once

#include <QDialog>

#include <optional>

class FieldError;
class QLineEdit;
class QPushButton;

// "Closing stock value": the figure of a period's closing stock entered by hand. "Save" keeps the typed
// figure (a blank field goes back to the system figure), "Use system value" (only while a figure is kept)
// drops it, and "Cancel" or Esc changes nothing. A text that is not a number is refused under the field.
class ClosingStockDialog : public QDialog
{
    Q_OBJECT
public:
    enum Answer
    {
        cancelled = 0,
        save = 1,
        reset = 2,
    };

    // `current`: the closing stock in use; `system`: the system figure; `overridden`: a figure is kept.
    ClosingStockDialog(double current, double system, bool overridden, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *resetButton() const { return m_reset; }
    QString errorText() const;
    // The figure to keep: none for a blank field.
    std::optional<double> figure() const;

    // Takes the typed text, or refuses it.
    void trySave();

private:
    QLineEdit *m_field = nullptr;
    FieldError *m_error = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_reset = nullptr;
};
