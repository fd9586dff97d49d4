/*
 * Wraps a combo box of GST states with a caption, optional help and an error line. The state code
 * is stored as item data, so code() and setCode() work on codes while the user reads names.
 * validate() shows or hides the error, and errorText() reports it.
 */
#include "features/common/state_dropdown.h"

#include "core/gst/gst_states.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

StateDropdown::StateDropdown(const QString &label, const QString &helper, bool required, QWidget *parent)
    : QWidget(parent), m_required(required), m_combo(new QComboBox(this)), m_error(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto *caption = new QLabel(required ? label + QStringLiteral(" *") : label, this);
    caption->setProperty("role", "secondary");
    layout->addWidget(caption);

    m_combo->setObjectName(QStringLiteral("stateDropdown"));
    m_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_combo->setPlaceholderText(QStringLiteral("Select state"));
    for (const GstState &state : gstStates())
        m_combo->addItem(state.name + QStringLiteral(" (") + state.code + QLatin1Char(')'), state.code);
    // With no current item the placeholder shows and code() returns nothing.
    m_combo->setCurrentIndex(-1);
    caption->setBuddy(m_combo);
    layout->addWidget(m_combo);

    if (!helper.isEmpty()) {
        auto *help = new QLabel(helper, this);
        help->setWordWrap(true);
        help->setProperty("role", "secondary");
        // Limits the help to about two lines of text.
        help->setMaximumHeight(help->fontMetrics().lineSpacing() * 2 + 2);
        layout->addWidget(help);
    }
    m_error->setProperty("role", "error");
    m_error->hide();
    layout->addWidget(m_error);

    // `activated` fires only for a choice by the user, so setCode() does not emit codeChosen.
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        m_error->hide();
        emit codeChosen(m_combo->itemData(index).toString());
    });
}

std::optional<QString> StateDropdown::code() const
{
    if (m_combo->currentIndex() < 0)
        return std::nullopt;
    return m_combo->currentData().toString();
}

void StateDropdown::setCode(const std::optional<QString> &code)
{
    // findData() gives -1 for an unknown code, which clears the choice.
    m_combo->setCurrentIndex(code ? m_combo->findData(*code) : -1);
}

bool StateDropdown::validate()
{
    const bool valid = !m_required || code().has_value();
    m_error->setText(valid ? QString() : QStringLiteral("Select your state"));
    m_error->setVisible(!valid);
    return valid;
}

// isHidden() looks at the label's own flag, so the error is reported even while the window is not
// shown.
QString StateDropdown::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }
