#pragma once

#include <QToolButton>

#include <cstdint>

class CompanyContext;
class PageStack;
class QDialog;

// The title-row button of the invoice and receipt previews that prints the open voucher's ticket on the
// shop's remembered receipt printer. A preview puts it among its title row's actions:
//     titleBar->addTrailing(new ThermalPrintButton(context, pages, voucherId, titleBar));
// Without a remembered printer it offers to set one up (the printer screen needs the manageSettings right);
// printing itself is open to every role. While a ticket is on its way the button is disabled, so a second
// press cannot start another.
class ThermalPrintButton : public QToolButton
{
    Q_OBJECT
public:
    ThermalPrintButton(CompanyContext &context, PageStack &pages, int64_t voucherId, QWidget *parent = nullptr);

    int64_t voucherId() const { return m_voucherId; }
    bool isPrinting() const { return m_printing; }

    // What a press does.
    void print();

private:
    void askToSetUp();
    void openSetUp();
    void setPrinting(bool printing);

    CompanyContext &m_context;
    PageStack &m_pages;
    int64_t m_voucherId;
    bool m_printing = false;
};
