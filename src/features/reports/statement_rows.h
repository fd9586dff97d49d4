#pragma once

#include <QByteArray>
#include <QFrame>
#include <QFuture>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QStackedWidget;
class QToolButton;

// The pieces the statement tabs share: section titles, amount rows, the coloured summary card and the PDF
// button.

// An upper-case section title ("INCOME", "ASSETS") in the highlight colour, close above the rows it heads.
QLabel *makeSectionHeader(const QString &text, QWidget *parent = nullptr);

// One line of a statement: the label (with an optional second line) at the left and its amount in rupees at
// the right. A row with an action reacts to a click, Enter and Space, and shows a pointing hand.
class AmountRow : public QFrame
{
    Q_OBJECT
public:
    struct Options
    {
        bool bold = false;
        std::function<void()> onTap = {};
        std::optional<QString> sub = std::nullopt;
    };
    AmountRow(const QString &label, double amount, Options options, QWidget *parent = nullptr);
    AmountRow(const QString &label, double amount, QWidget *parent = nullptr) : AmountRow(label, amount, {}, parent) {}

    QString label() const;
    QString amountText() const;
    bool isBold() const { return m_bold; }
    bool isTappable() const { return static_cast<bool>(m_onTap); }
    void activate();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_bold;
    std::function<void()> m_onTap;
    QLabel *m_label = nullptr;
    QLabel *m_amount = nullptr;
};

// The card on top of a statement: an icon, a bold title, a second line and optionally an amount at the right.
// Its tone picks the theme's colours: good news (balanced, profit, credit left), bad news (out of balance, a
// loss) or caution (tax to pay).
class StatusCard : public QFrame
{
    Q_OBJECT
public:
    enum class Tone
    {
        positive,
        negative,
        caution,
    };
    explicit StatusCard(QWidget *parent = nullptr);

    void setStatus(Tone tone, const QString &title, const QString &subtitle, const QString &amount = {});
    Tone tone() const { return m_tone; }
    QString title() const;
    QString subtitle() const;
    QString amount() const;

private:
    Tone m_tone = Tone::positive;
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_amount = nullptr;
};

// "Print / view PDF": builds the statement's PDF as it is now and opens it in a preview; a ring takes the
// button's place until the preview is left. Nothing opens when the button is no longer shown by the time
// the document is ready; a failure shows "Could not build PDF: " and what went wrong.
class PdfPrintButton : public QWidget
{
    Q_OBJECT
public:
    using Build = std::function<QFuture<QByteArray>()>;
    // Opens the preview of a finished document and returns its page, which the button watches.
    using Open = std::function<QWidget *(const QString &title, const QByteArray &bytes, const QString &fileName)>;

    PdfPrintButton(QString title, QString fileName, Build build, Open open, QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }
    void press();

signals:
    // A press has ended: the preview was left, nothing opened, or the build failed.
    void finished();

private:
    void setBusy(bool busy);

    QString m_title;
    QString m_fileName;
    Build m_build;
    Open m_open;
    bool m_busy = false;
    QStackedWidget *m_stack = nullptr;
    QToolButton *m_button = nullptr;
};
