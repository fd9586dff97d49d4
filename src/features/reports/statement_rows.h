#pragma once

#include <QByteArray>
#include <QFrame>
#include <QFuture>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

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
    ~AmountRow() override;
    QString amountText() const;
    bool isBold() const;
    bool isTappable() const;
    void activate();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Parts;
    std::unique_ptr<Parts> m;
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
    ~StatusCard() override;

    void setStatus(Tone tone, const QString &title, const QString &subtitle, const QString &amount = {});
    Tone tone() const;
    QString title() const;
    QString subtitle() const;
    QString amount() const;

private:
    struct Parts;
    std::unique_ptr<Parts> m;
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
    ~PdfPrintButton() override;

    bool isBusy() const;
    void press();

signals:
    // A press has ended: the preview was left, nothing opened, or the build failed.
    void finished();

private:
    void setBusy(bool busy);

    struct Parts;
    std::unique_ptr<Parts> m;
};
