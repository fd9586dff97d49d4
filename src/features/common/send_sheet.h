#pragma once

#include "core/share/whatsapp.h"

#include <QDialog>
#include <QFuture>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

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
    ~SendSheet() override;

    bool isPrepared() const;
    bool isBusy() const;
    QString text() const;
    void send();
    void sendPdf();

signals:
    void sent(SendOutcome outcome);
    void pdfSent();

private:
    void setBusy(bool busy);

    struct Parts;
    std::unique_ptr<Parts> m;
};

// Opens the sheet over `parent` (not waiting for it); it deletes itself when closed.
SendSheet *showSendSheet(QWidget *parent, SendSheet::Request request);
