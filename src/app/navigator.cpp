#include "app/navigator.h"

#include "features/common/icons.h"
#include "features/common/page_leave.h"
#include "features/common/title_bar.h"

#include <QLabel>
#include <QPointer>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

Navigator::Navigator(CompanyScope &scope, QStackedWidget *stack, QObject *parent)
    : QObject(parent), m_scope(scope), m_stack(stack)
{
}

void Navigator::registerScreen(const QString &id, Factory factory) { m_factories.insert(id, std::move(factory)); }

QWidget *Navigator::open(const QString &id, const QVariantMap &args)
{
    const auto found = m_factories.constFind(id);
    QWidget *page = found != m_factories.constEnd() ? (*found)(args, *this) : placeholder(screenTitle(id, args));
    if (page->objectName().isEmpty())
        page->setObjectName(id + QStringLiteral("Page"));
    page->setProperty("screenId", id);
    push(page);
    return page;
}

void Navigator::push(QWidget *page)
{
    // The field the screen gave focus while it was built: putting the page into the stack reparents it,
    // which forgets that choice, and showing it would hand focus to its first button (the back arrow).
    QPointer<QWidget> wanted = page->focusWidget();
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    // Esc leaves the page, wherever the focus is inside it: this is its only Esc shortcut, since two equal
    // shortcuts in one window cancel each other. A screen that decides for itself sets an EscapeOverride.
    // The base page (the gate's) has no such way back, so its own Esc handling is left alone.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), page);
    escape->setObjectName(QStringLiteral("navigatorEscape"));
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this, guard = QPointer<QWidget>(page)] {
        if (!guard)
            return;
        if (EscapeOverride *own = escapeOverrideOf(guard))
            own->run();
        else
            close(guard);
    });
    if (wanted && page->isAncestorOf(wanted) && wanted->isEnabled())
        wanted->setFocus();
    else
        page->setFocus();
    emit pagesChanged();
}

// The field a screen gave focus while it was being built (its first field), else the page itself, so
// typing and Esc reach the page that is now on top.
void Navigator::focusPage(QWidget *page)
{
    if (QWidget *wanted = page->focusWidget())
        wanted->setFocus();
    else
        page->setFocus();
}

void Navigator::close(QWidget *page)
{
    const int index = m_stack->indexOf(page);
    // The base page (index 0) belongs to the gate.
    if (index < 1)
        return;
    while (m_stack->count() > index) {
        QWidget *last = m_stack->widget(m_stack->count() - 1);
        m_stack->removeWidget(last);
        last->hide();
        // The page may be inside one of its own handlers.
        last->deleteLater();
    }
    m_stack->setCurrentIndex(m_stack->count() - 1);
    focusPage(m_stack->currentWidget());
    emit pagesChanged();
}

void Navigator::closeAll()
{
    if (m_stack->count() > 1)
        close(m_stack->widget(1));
}

int Navigator::depth() const { return std::max(0, m_stack->count() - 1); }

QWidget *Navigator::top() const { return depth() > 0 ? m_stack->widget(m_stack->count() - 1) : nullptr; }

QWidget *Navigator::framed(const QString &title, QWidget *content)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new TitleBar(title, page, QStringLiteral("pageTitle"));
    bar->addBackButton(
        [this, guard = QPointer<QWidget>(page)] {
            if (guard)
                close(guard);
        },
        QStringLiteral("pageBackButton"));
    layout->addWidget(bar);
    // Moving the content into the page forgets the field it gave focus; the page hands it on instead.
    QWidget *wanted = content->focusWidget();
    content->setParent(page);
    layout->addWidget(content, 1);
    page->setFocusProxy(wanted ? wanted : content);
    return page;
}

QWidget *Navigator::placeholder(const QString &title)
{
    return framed(title, placeholderContent(title));
}

QWidget *Navigator::placeholderContent(const QString &title)
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("placeholderContent"));
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(24, 24, 24, 24);
    auto *text = new QLabel(title + QStringLiteral(" is not available in this version yet."), body);
    text->setObjectName(QStringLiteral("placeholderText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setProperty("role", "secondary");
    layout->addWidget(text, 1);
    return body;
}

QString screenTitle(const QString &id, const QVariantMap &args)
{
    static const QHash<QString, QString> types{
        {QStringLiteral("sale"), QStringLiteral("Sale")},
        {QStringLiteral("purchase"), QStringLiteral("Purchase")},
        {QStringLiteral("expense"), QStringLiteral("Expense")},
        {QStringLiteral("income"), QStringLiteral("Other Income")},
        {QStringLiteral("payment_in"), QStringLiteral("Payment In")},
        {QStringLiteral("payment_out"), QStringLiteral("Payment Out")},
        {QStringLiteral("sales_return"), QStringLiteral("Sales Return")},
        {QStringLiteral("purchase_return"), QStringLiteral("Purchase Return")},
    };
    static const QHash<QString, QString> titles{
        {QStringLiteral("transactions"), QStringLiteral("Daybook")},
        {QStringLiteral("voucher_form"), QStringLiteral("New voucher")},
        {QStringLiteral("payment_form"), QStringLiteral("New payment")},
        {QStringLiteral("expense_form"), QStringLiteral("New expense")},
        {QStringLiteral("parties"), QStringLiteral("Parties")},
        {QStringLiteral("items"), QStringLiteral("Items")},
        {QStringLiteral("reports"), QStringLiteral("Reports")},
        {QStringLiteral("settings"), QStringLiteral("Settings")},
        {QStringLiteral("help"), QStringLiteral("Help")},
        {QStringLiteral("search"), QStringLiteral("Search")},
        {QStringLiteral("users"), QStringLiteral("Users & Access")},
        {QStringLiteral("backup"), QStringLiteral("Backup & Restore")},
        {QStringLiteral("printer"), QStringLiteral("Receipt Printer")},
        {QStringLiteral("change_password"), QStringLiteral("Change Password")},
        {QStringLiteral("appearance"), QStringLiteral("Appearance")},
        {QStringLiteral("bank"), QStringLiteral("Bank")},
        {QStringLiteral("manufacturing"), QStringLiteral("Manufacturing")},
        {QStringLiteral("purchase_orders"), QStringLiteral("Purchase Orders")},
        {QStringLiteral("grn"), QStringLiteral("Goods Received Notes")},
        {QStringLiteral("quotations"), QStringLiteral("Quotations")},
        {QStringLiteral("sales_orders"), QStringLiteral("Sales Orders")},
        {QStringLiteral("delivery_challans"), QStringLiteral("Delivery Challans")},
        {QStringLiteral("gst_import"), QStringLiteral("GST Import")},
        {QStringLiteral("health"), QStringLiteral("Business Health")},
        {QStringLiteral("accounts"), QStringLiteral("Chart of Accounts")},
        {QStringLiteral("account_form"), QStringLiteral("Account")},
        {QStringLiteral("ledger"), QStringLiteral("Ledger")},
        {QStringLiteral("ledger_pdf_preview"), QStringLiteral("Ledger")},
        {QStringLiteral("journal"), QStringLiteral("Journal Entries")},
        {QStringLiteral("journals"), QStringLiteral("Journal Entries")},
        {QStringLiteral("journal_form"), QStringLiteral("Journal Entry")},
        {QStringLiteral("transfer"), QStringLiteral("Transfer")},
    };
    const QString type = args.value(QStringLiteral("type")).toString();
    if (!type.isEmpty() && types.contains(type)) {
        if (id == QStringLiteral("transactions"))
            return QStringLiteral("Daybook — ") + types.value(type);
        return types.value(type);
    }
    return titles.value(id, id);
}
