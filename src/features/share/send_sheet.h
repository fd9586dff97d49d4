#pragma once

#include "core/share/whatsapp.h"

#include <QDialog>
#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

class BusyButton;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;

// The sheet in which a message to a party is read, edited and sent: the title, who it goes to, the message
// (a progress indicator until it has been prepared) and "Send on WhatsApp" ("Send Again" after a send). The
// send action gets the field's text; what came of it is said in the window's message bar. The sheet stays
// open after a send, so the text can be sent again. With a PDF action, "Also send the PDF" sends the
// document as a second message. A message that cannot be prepared is said in its place and nothing can be
// sent.
class SendSheet : public QDialog
{
    Q_OBJECT
public:
    using SendAction = std::function<SendOutcome(const QString &text)>;
    // Sends the document; the sheet's buttons wait until the future has finished, whatever its result.
    using PdfAction = std::function<QFuture<void>()>;

    struct Request
    {
        QString title;
        std::optional<QString> phone; // the party's phone as stored
        QFuture<QString> message;     // the text, still being prepared
        SendAction send;
        PdfAction sendPdf{}; // none: no PDF button
    };

    explicit SendSheet(Request request, QWidget *parent = nullptr);

    bool isPrepared() const { return m_prepared; }
    bool isBusy() const { return m_busy; }
    QString text() const;
    void send();
    void sendPdf();

signals:
    void sent(SendOutcome outcome);
    void pdfSent();

private:
    void setBusy(bool busy);

    SendAction m_send;
    PdfAction m_sendPdf;
    bool m_prepared = false;
    bool m_busy = false;
    bool m_sentOnce = false;
    QStackedWidget *m_body = nullptr;
    QPlainTextEdit *m_message = nullptr;
    QLabel *m_failure = nullptr;
    BusyButton *m_sendButton = nullptr;
    BusyButton *m_pdfButton = nullptr;
};

// Opens the sheet over `parent` (not waiting for it); it deletes itself when closed.
SendSheet *showSendSheet(QWidget *parent, SendSheet::Request request);
