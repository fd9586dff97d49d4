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
// open after a send, so the text can be sent again.
class SendSheet : public QDialog
{
    Q_OBJECT
public:
    using SendAction = std::function<SendOutcome(const QString &text)>;

    SendSheet(const QString &title, const std::optional<QString> &phone, QFuture<QString> message, SendAction send,
              QWidget *parent = nullptr);

    bool isPrepared() const { return m_prepared; }
    QString text() const;
    void send();

signals:
    void sent(SendOutcome outcome);

private:
    SendAction m_send;
    bool m_prepared = false;
    bool m_sentOnce = false;
    QStackedWidget *m_body = nullptr;
    QPlainTextEdit *m_message = nullptr;
    QLabel *m_failure = nullptr;
    BusyButton *m_sendButton = nullptr;
};

// Opens the sheet over `parent` (not waiting for it); it deletes itself when closed.
SendSheet *showSendSheet(QWidget *parent, const QString &title, const std::optional<QString> &phone,
                         QFuture<QString> message, SendSheet::SendAction send);
