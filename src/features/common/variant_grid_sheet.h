#pragma once

#include "services/vouchers/invoice_extras.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <map>
#include <utility>

class QBoxLayout;
class QLineEdit;

// Sheets take 70 % of the height of the window they open over.
void fitSheetHeight(QDialog *dialog, QWidget *over);

// The foot of the invoice form's small dialogs: the flat "Cancel" (`cancelName`), which closes `dialog`, and the
// filled default button `acceptText` (`acceptName`), which runs `accepted` and closes it.
void addDialogFoot(QDialog *dialog, QBoxLayout *layout, const QString &cancelName, const QString &acceptText,
                   const QString &acceptName, std::function<void()> accepted = {});

// The colour × size quantity grid of an item: the price for the whole grid and a quantity per cell, each
// cell showing its stock. "Add to bill" answers with the price text and the cells' texts. Without a price
// (`priced` false, for goods lines that carry none) the price field is left out and `addText` names the button.
struct VariantGridAnswer
{
    QString priceText;
    std::map<std::pair<QString, QString>, QString> cellTexts;
};
class VariantGridSheet : public QDialog
{
    Q_OBJECT
public:
    explicit VariantGridSheet(const VariantGrid &grid, QWidget *parent = nullptr, bool priced = true,
                              const QString &addText = QStringLiteral("Add to bill"));

signals:
    void added(const VariantGridAnswer &answer);

private:
    QLineEdit *m_price;
    std::map<std::pair<QString, QString>, QLineEdit *> m_cells;
};
