/*
 * Gives a form its scrolled column, its save button, its keys and the display of a refused save. A
 * form puts its fields into the column and names the first one; ready() then shows the content,
 * marks the edits clean and moves the focus to that field. While the save button is busy the page
 * cannot be left through leave(), and saveFailed lifts that state again.
 */
#include "features/common/form_page.h"

#include "features/common/busy_button.h"
#include "features/common/centred_column.h"
#include "features/common/field_error.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/common/scroll_follow.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

QLabel *makeFieldCaption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setWeight(QFont::DemiBold);
    label->setFont(bold);
    return label;
}

QLineEdit *makeTextField(QWidget *parent, const QString &objectName, int maxLength)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    // Zero or a negative length leaves the field at QLineEdit's own limit.
    if (maxLength > 0)
        field->setMaxLength(maxLength);
    return field;
}

QLabel *makeFieldNote(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text keeps characters such as < and & as written instead of reading them as markup.
    label->setTextFormat(Qt::PlainText);
    label->setProperty("role", "secondary");
    QFont small = label->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    label->setFont(small);
    label->setWordWrap(true);
    return label;
}

FormPage::FormPage(const QString &title, std::function<void()> close, QWidget *parent, int columnWidth)
    : Page(title, std::move(close), parent)
{
    new EscapeOverride(this, [this] { leave(); });
    // The column, centred and no wider than `columnWidth`, scrolled when the window is short; Tab never moves
    // into a field out of view.
    auto *host = new QWidget(this);
    auto *hostLayout = new QVBoxLayout(host);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    const CentredColumn centred = centredColumn(host, hostLayout, {columnWidth, 6, QMargins(24, 20, 24, 24)});
    centred.scroll->setObjectName(QStringLiteral("formScroll"));
    followFocus(centred.scroll);
    m_form = centred.column;
    m_form->setObjectName(QStringLiteral("formColumn"));
    m_column = centred.body;
    setContent(host);
}

BusyButton *FormPage::addSaveButton(const QString &text, bool withIcon, const QString &busyText)
{
    m_column->addSpacing(16);
    m_saveButton = new BusyButton(text, busyText, m_form);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setProperty("filled", true);
    // Enter is handled by keyPressEvent, so the button does not also offer itself as a dialog's
    // default.
    m_saveButton->setAutoDefault(false);
    if (withIcon)
        setGlyphIcon(m_saveButton, Glyph::check, 18, QPalette::HighlightedText);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { submit(); });
    m_column->addWidget(m_saveButton);
    // The stretch takes the spare height below the button. Fields added to the column after this
    // call would land beneath it, so the button comes last.
    m_column->addStretch();
    return m_saveButton;
}

bool FormPage::isBusy() const
{
    return m_saveButton && m_saveButton->isBusy();
}

void FormPage::setBusy(bool busy)
{
    if (m_saveButton)
        m_saveButton->setBusy(busy);
}

void FormPage::setFirstField(QWidget *field)
{
    // The focus a field takes before the page is put in the window is forgotten when the page is reparented;
    // the page hands its focus on instead.
    setFocusProxy(field);
    field->setFocus();
}

void FormPage::ready()
{
    // Call this once the fields hold their loaded values: markClean makes the present state the
    // clean one, so filling in a record does not count as an edit.
    showContent();
    m_edits.markClean();
    if (QWidget *first = focusProxy())
        first->setFocus();
}

void FormPage::saveFailed(std::exception_ptr error, const QHash<QString, FieldError *> &fields,
                          const QHash<QString, QString> &captions)
{
    setBusy(false);
    // Without error lines to fill, the list stays empty and the message bar below gets the full
    // description from errorText.
    const QList<FieldMessage> messages = fields.isEmpty() ? QList<FieldMessage>{} : fieldMessages(error, captions);
    FieldError *first = nullptr;
    for (const FieldMessage &message : messages) {
        FieldError *beside = fields.value(message.field, nullptr);
        // A message with no line on this form is passed over here, but it can still appear in the
        // bar if it is the first of the list.
        if (!beside)
            continue;
        beside->show(message.text);
        // Keeps the earliest line that was filled, so the focus goes to the first faulty field in
        // the order of the messages.
        first = first ? first : beside;
    }
    if (first)
        first->field()->setFocus();
    // The bar names just the first broken rule, for example "Could not save: Name: 60 characters
    // at most"; the others stand beside their fields.
    showMessage(this, messages.isEmpty() ? errorText(FailedAction::save, error)
                                         : failurePrefix(FailedAction::save) + messages.first().text);
}

void FormPage::leave()
{
    // Leaving during a save would close the page before its outcome is known, and a closed page
    // must not finish twice.
    if (isBusy() || isClosed())
        return;
    m_edits.leave(this, [this] { finish(); });
}

void FormPage::keyPressEvent(QKeyEvent *event)
{
    // The key gets here when the focused widget has not used it up. Outside the content state,
    // such as before ready() has shown the fields, Enter goes on to the base class and submits
    // nothing.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() == State::content) {
        submit();
        return;
    }
    Page::keyPressEvent(event);
}
