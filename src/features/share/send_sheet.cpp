/*
 * Builds the send dialog and drives its two actions. The constructor lays out the pages, then
 * hooks onto the message future, whose result swaps the visible page and unlocks the send button.
 * send() runs its action synchronously, while sendPdf() finishes when a future does. Both hold
 * m_busy meanwhile, so one cannot start during the other.
 */
#include "features/share/send_sheet.h"

#include "features/common/busy_button.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/common/spinner.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

SendSheet::SendSheet(Request request, QWidget *parent)
    : QDialog(parent), m_send(std::move(request.send)), m_sendPdf(std::move(request.sendPdf))
{
    // The initializer list moved only the two actions out of `request`, so the title, phone and
    // message are still intact here. From now on the PDF action must be tested through m_sendPdf,
    // not through `request`.
    const QString &title = request.title;
    const std::optional<QString> &phone = request.phone;
    QFuture<QString> message = std::move(request.message);
    setObjectName(QStringLiteral("sendSheet"));
    setWindowTitle(title);
    setModal(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(4);

    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("sendSheetTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignCenter);
    QFont big = heading->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    heading->setFont(big);
    column->addWidget(heading);

    // A stored phone of only spaces counts as no number, but a real one is shown exactly as
    // stored, untrimmed.
    const bool hasPhone = phone && !phone->trimmed().isEmpty();
    auto *to = new QLabel(hasPhone ? QStringLiteral("To ") + *phone
                                   : QStringLiteral("No number saved \u2014 you will pick the contact in WhatsApp"),
                          this);
    to->setObjectName(QStringLiteral("sendSheetRecipient"));
    to->setTextFormat(Qt::PlainText);
    to->setAlignment(Qt::AlignCenter);
    to->setProperty("role", "secondary");
    to->setWordWrap(true);
    column->addWidget(to);
    column->addSpacing(12);

    // Pages are added in the order waiting (0), ready (1), failure (2). The message handler
    // selects the ready page by index 1, so a page inserted before it would break that.
    m_body = new QStackedWidget(this);
    auto *waiting = new QWidget(m_body);
    auto *waitingColumn = new QVBoxLayout(waiting);
    waitingColumn->setContentsMargins(0, 40, 0, 40);
    waitingColumn->addWidget(new Spinner(32, waiting), 0, Qt::AlignCenter);
    m_body->addWidget(waiting);

    auto *ready = new QWidget(m_body);
    auto *readyColumn = new QVBoxLayout(ready);
    readyColumn->setContentsMargins(0, 0, 0, 0);
    readyColumn->setSpacing(2);
    auto *label = new QLabel(QStringLiteral("Message"), ready);
    readyColumn->addWidget(label);
    m_message = new QPlainTextEdit(ready);
    m_message->setObjectName(QStringLiteral("messageField"));
    m_message->setTabChangesFocus(true);
    m_message->setMinimumHeight(180);
    label->setBuddy(m_message);
    readyColumn->addWidget(m_message, 1);
    auto *help = new QLabel(QStringLiteral("Edit it if you like before sending"), ready);
    help->setProperty("role", "secondary");
    readyColumn->addWidget(help);
    m_body->addWidget(ready);

    m_failure = new QLabel(m_body);
    m_failure->setObjectName(QStringLiteral("messageFailure"));
    m_failure->setTextFormat(Qt::PlainText);
    m_failure->setWordWrap(true);
    m_failure->setAlignment(Qt::AlignCenter);
    m_failure->setProperty("role", "error");
    m_body->addWidget(m_failure);
    column->addWidget(m_body, 1);
    column->addSpacing(16);

    m_sendButton = new BusyButton(QStringLiteral("Send on WhatsApp"), QStringLiteral("Sending\u2026"), this);
    m_sendButton->setObjectName(QStringLiteral("sendButton"));
    m_sendButton->setProperty("filled", true);
    // Push buttons in a dialog are auto-default unless told otherwise, so Enter could trigger a
    // send by accident.
    m_sendButton->setAutoDefault(false);
    setGlyphIcon(m_sendButton, Glyph::send, 18, QPalette::ButtonText);
    m_sendButton->setEnabled(false);
    column->addWidget(m_sendButton);
    connect(m_sendButton, &QPushButton::clicked, this, &SendSheet::send);
    // Without a PDF action m_pdfButton stays null, which is why setBusy() checks it.
    if (m_sendPdf) {
        column->addSpacing(8);
        m_pdfButton = new BusyButton(QStringLiteral("Also send the PDF"), QStringLiteral("Preparing the PDF\u2026"), this);
        m_pdfButton->setObjectName(QStringLiteral("sendPdfButton"));
        m_pdfButton->setAutoDefault(false);
        setGlyphIcon(m_pdfButton, Glyph::pdf, 18, QPalette::ButtonText);
        column->addWidget(m_pdfButton);
        connect(m_pdfButton, &QPushButton::clicked, this, &SendSheet::sendPdf);
        column->addSpacing(4);
        auto *note = new QLabel(QStringLiteral("WhatsApp only accepts the text or the file at a time, so the PDF goes "
                                               "as a second message."),
                                this);
        note->setObjectName(QStringLiteral("sendPdfNote"));
        note->setWordWrap(true);
        note->setAlignment(Qt::AlignCenter);
        note->setProperty("role", "secondary");
        column->addWidget(note);
    }
    resize(480, m_sendPdf ? 600 : 520);

    // Passing `this` as context runs the handlers in the sheet's thread and drops them if the
    // sheet is destroyed first.
    message
        .then(this,
              [this](const QString &text) {
                  m_message->setPlainText(text);
                  m_prepared = true;
                  m_body->setCurrentIndex(1);
                  // A PDF send may already be running when the text arrives. The button then stays
                  // disabled, and setBusy(false) enables it later because m_prepared is set by
                  // then.
                  m_sendButton->setEnabled(!m_busy);
                  m_message->setFocus();
              })
        .onFailed(this, [this](const std::exception &error) {
            m_failure->setText(errorText(FailedAction::load, error));
            m_body->setCurrentWidget(m_failure);
        });
}

QString SendSheet::text() const
{
    return m_message->toPlainText();
}

void SendSheet::setBusy(bool busy)
{
    m_busy = busy;
    m_sendButton->setEnabled(m_prepared && !busy);
    if (m_pdfButton)
        m_pdfButton->setEnabled(!busy);
}

void SendSheet::send()
{
    // Callers can reach this without the button, so the button's disabled state is checked again
    // here.
    if (!m_prepared || m_busy || !m_send)
        return;
    setBusy(true);
    m_sendButton->setBusy(true);
    // The action may let events run, and the sheet can be closed and deleted during them. The
    // guarded pointer turns null in that case, and no member may be touched afterwards.
    const QPointer<SendSheet> alive(this);
    const SendOutcome outcome = m_send(text());
    if (!alive)
        return;
    m_sentOnce = true;
    m_sendButton->setBusy(false);
    setBusy(false);
    m_sendButton->setText(QStringLiteral("Send Again"));
    const QString said = sendOutcomeMessage(outcome);
    if (!said.isEmpty())
        showMessage(parentWidget() ? parentWidget() : this, said);
    // Emitted last, once the busy state is cleared, so a slot sees an idle sheet and may even
    // close it.
    emit sent(outcome);
}

void SendSheet::sendPdf()
{
    if (!m_sendPdf || m_busy)
        return;
    setBusy(true);
    m_pdfButton->setBusy(true);
    const QPointer<SendSheet> alive(this);
    QFuture<void> done = m_sendPdf();
    if (!alive)
        return;
    // A document that cannot be sent ends the action without a word.
    const auto finish = [this] {
        m_pdfButton->setBusy(false);
        setBusy(false);
        emit pdfSent();
    };
    // Success and failure share one handler, so a failed document also frees the buttons and emits
    // pdfSent().
    done.then(this, finish).onFailed(this, finish);
}

SendSheet *showSendSheet(QWidget *parent, SendSheet::Request request)
{
    auto *sheet = new SendSheet(std::move(request), parent);
    // The returned pointer dangles once the sheet is closed, so a caller that keeps it needs a
    // QPointer.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}
