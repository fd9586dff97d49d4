/*
 * Builds a dialog that waits for a message text, lets the user edit it and hands it to a send
 * action, with an optional second action for a PDF. The constructor stacks three pages, spinner,
 * editor and failure, and the result of the message future decides which one replaces the spinner.
 * send() and sendPdf() share one busy flag through setBusy(), so neither starts while the other
 * runs. Each runs a callback from the request and then checks that the sheet still exists before
 * touching its state.
 */
#include "features/common/send_sheet.h"
#include "features/common/screen_parts.h"

#include "features/common/busy_button.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/common/spinner.h"
#include "features/common/when_done.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

struct SendSheet::Parts
{
    SendAction send;
    PdfAction sendPdf;
    // Becomes true when the text arrives and is never reset; after a failed load it stays false,
    // which keeps send() closed.
    bool prepared = false;
    bool busy = false;
    bool sentOnce = false;
    QStackedWidget *body{};
    QPlainTextEdit *message{};
    QLabel *failure{};
    BusyButton *sendButton{};
    // Null when the request has no PDF action.
    BusyButton *pdfButton{};
};

SendSheet::SendSheet(Request request, QWidget *parent)
    : QDialog(parent), m(new Parts{.send = std::move(request.send), .sendPdf = std::move(request.sendPdf)})
{
    // The initialiser list has already moved both actions out of `request`, so only the title,
    // phone and message are read from it here. The references hold until the constructor returns.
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

    // A phone of spaces only counts as no number, while a real one is shown exactly as stored,
    // untrimmed.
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

    m->body = new QStackedWidget(this);
    auto *waiting = new QWidget(m->body);
    auto *waitingColumn = new QVBoxLayout(waiting);
    waitingColumn->setContentsMargins(0, 40, 0, 40);
    waitingColumn->addWidget(new Spinner(32, waiting), 0, Qt::AlignCenter);
    m->body->addWidget(waiting);

    auto *ready = new QWidget(m->body);
    auto *readyColumn = new QVBoxLayout(ready);
    readyColumn->setContentsMargins(0, 0, 0, 0);
    readyColumn->setSpacing(2);
    auto *label = new QLabel(QStringLiteral("Message"), ready);
    readyColumn->addWidget(label);
    m->message = new QPlainTextEdit(ready);
    m->message->setObjectName(QStringLiteral("messageField"));
    // Tab moves to the next control instead of typing a tab character into the message.
    m->message->setTabChangesFocus(true);
    m->message->setMinimumHeight(180);
    label->setBuddy(m->message);
    readyColumn->addWidget(m->message, 1);
    auto *help = new QLabel(QStringLiteral("Edit it if you like before sending"), ready);
    help->setProperty("role", "secondary");
    readyColumn->addWidget(help);
    m->body->addWidget(ready);

    m->failure = new QLabel(m->body);
    m->failure->setObjectName(QStringLiteral("messageFailure"));
    m->failure->setTextFormat(Qt::PlainText);
    m->failure->setWordWrap(true);
    m->failure->setAlignment(Qt::AlignCenter);
    m->failure->setProperty("role", "error");
    m->body->addWidget(m->failure);
    column->addWidget(m->body, 1);
    column->addSpacing(16);

    m->sendButton = new BusyButton(QStringLiteral("Send on WhatsApp"), QStringLiteral("Sending\u2026"), this);
    m->sendButton->setObjectName(QStringLiteral("sendButton"));
    m->sendButton->setProperty("filled", true);
    // Push buttons in a QDialog are auto-default unless told otherwise, so Enter could trigger a
    // send by accident.
    m->sendButton->setAutoDefault(false);
    setGlyphIcon(m->sendButton, Glyph::send, 18, QPalette::ButtonText);
    m->sendButton->setEnabled(false);
    column->addWidget(m->sendButton);
    connect(m->sendButton, &QPushButton::clicked, this, &SendSheet::send);
    if (m->sendPdf) {
        column->addSpacing(8);
        m->pdfButton =
            new BusyButton(QStringLiteral("Also send the PDF"), QStringLiteral("Preparing the PDF\u2026"), this);
        m->pdfButton->setObjectName(QStringLiteral("sendPdfButton"));
        m->pdfButton->setAutoDefault(false);
        setGlyphIcon(m->pdfButton, Glyph::pdf, 18, QPalette::ButtonText);
        column->addWidget(m->pdfButton);
        connect(m->pdfButton, &QPushButton::clicked, this, &SendSheet::sendPdf);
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
    resize(480, m->sendPdf ? 600 : 520);

    // Comes after all widgets are built, because both callbacks use them.
    onResult(
        message, this,
        [this](const QString &text) {
            m->message->setPlainText(text);
            m->prepared = true;
            // Index 1 is the editor and depends on the order of the addWidget() calls above: 0
            // spinner, 1 editor, 2 failure.
            m->body->setCurrentIndex(1);
            // A PDF send may already be running when the text arrives; setBusy(false) then enables
            // this button at its end, as `prepared` is set by that time.
            m->sendButton->setEnabled(!m->busy);
            m->message->setFocus();
        },
        [this](std::exception_ptr error) {
            m->failure->setText(errorText(FailedAction::load, error));
            m->body->setCurrentWidget(m->failure);
        });
}

SendSheet::~SendSheet()
{
    // Runs while `m` is still alive. Members are destroyed before the QWidget base deletes its
    // children, so a child left until then could signal into code that reads a freed Parts.
    deleteChildrenFirst(this);
}

QString SendSheet::text() const
{
    return m->message->toPlainText();
}

void SendSheet::setBusy(bool busy)
{
    m->busy = busy;
    m->sendButton->setEnabled(m->prepared && !busy);
    // The PDF does not need the text, so its button follows `busy` alone and ignores `prepared`.
    if (m->pdfButton)
        m->pdfButton->setEnabled(!busy);
}

void SendSheet::send()
{
    // Checked here as well as through the button state, since send() is public and can be called
    // without a click. Calling an empty std::function would throw.
    if (!m->prepared || m->busy || !m->send)
        return;
    setBusy(true);
    m->sendButton->setBusy(true);
    // The action may end up destroying the sheet, for example if it runs an event loop in which
    // the sheet is closed. The pointer then turns null and no member may be touched.
    const QPointer<SendSheet> alive(this);
    const SendOutcome outcome = m->send(text());
    if (!alive)
        return;
    m->sentOnce = true;
    m->sendButton->setBusy(false);
    setBusy(false);
    m->sendButton->setText(QStringLiteral("Send Again"));
    const QString said = sendOutcomeMessage(outcome);
    // An outcome with no text shows nothing. The message goes to the parent when there is one, so
    // it can outlive the sheet.
    if (!said.isEmpty())
        showMessage(parentWidget() ? parentWidget() : this, said);
    // Emitted last, so a receiver finds the sheet idle again and may even delete it.
    emit sent(outcome);
}

void SendSheet::sendPdf()
{
    if (!m->sendPdf || m->busy)
        return;
    setBusy(true);
    m->pdfButton->setBusy(true);
    const QPointer<SendSheet> alive(this);
    QFuture<void> done = m->sendPdf();
    if (!alive)
        return;
    // A document that cannot be sent ends the action without a word.
    const auto finish = [this] {
        m->pdfButton->setBusy(false);
        setBusy(false);
        emit pdfSent();
    };
    // Success and failure both run `finish`, so the buttons come back either way.
    onResult(done, this, finish, [finish](std::exception_ptr) { finish(); });
}

SendSheet *showSendSheet(QWidget *parent, SendSheet::Request request)
{
    // The returned pointer dangles once the sheet has closed, so a caller that keeps it needs a
    // QPointer. open() does not block, which leaves the caller time to connect to the signals.
    auto *sheet = new SendSheet(std::move(request), parent);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

bool SendSheet::isPrepared() const { return m->prepared; }
bool SendSheet::isBusy() const { return m->busy; }
