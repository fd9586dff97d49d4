// The invoice form's returns against an invoice, applied sales returns, supplier bills and the colour × size
// grid: the parts of VoucherFormScreen that reach beyond entering lines by hand.
#include "features/vouchers/voucher_form_screen.h"

#include "core/files/attachment_store.h"
#include "core/format/format.h"
#include "core/platform/clock.h"
#include "data/database/invoice_extras_queries.h"
#include "data/database/invoice_form_queries.h"
#include "data/database/kpi_queries.h"
#include "features/common/company_context.h"
#include "features/common/error_text.h"
#include "features/common/icons.h"
#include "features/common/message_bar.h"
#include "features/common/routes.h"
#include "services/vouchers/invoice_extras.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <memory>

namespace {

// How many vouchers the source picker lists: the newest, enough for any return a shop makes by hand.
constexpr int kSourcePage = 500;

} // namespace

// ----- a return copied from its source invoice -----

void VoucherFormScreen::pickSourceInvoice()
{
    if (!m_form.isReturn() || m_form.isEdit())
        return;
    const std::optional<int64_t> partyId = m_form.party ? std::optional<int64_t>(m_form.party->id) : std::nullopt;
    invoiceform::sourceInvoices(m_context.database(), sourceTypeOf(m_form), partyId, kSourcePage)
        .then(this,
              [this](const invoiceform::SourceInvoiceList &list) {
                  SearchSheetOptions options;
                  options.hint = sourcePickerHint(m_form);
                  for (const Voucher &v : list.vouchers) {
                      options.labels << printedNumberOf(v);
                      options.subtitles << sourceSubtitle(v, list.partyNames);
                  }
                  options.noneLabel = QStringLiteral("No source invoice");
                  m_dialogs.search(this, options, [this, vouchers = list.vouchers](const SearchAnswer &answer) {
                      if (const auto *chosen = std::get_if<SearchChosen>(&answer))
                          applySourceInvoice(vouchers.at(size_t(chosen->index)));
                  });
              })
        .onFailed(this, [this](const std::exception &e) { showMessage(this, errorText(FailedAction::load, e)); });
}

void VoucherFormScreen::applySourceInvoice(const Voucher &source)
{
    if (!m_form.lines.empty() &&
        !m_dialogs.extras.confirm(this, QStringLiteral("Replace current lines?"),
                                  replaceLinesText(printedNumberOf(source), m_form), QStringLiteral("Replace")))
        return;
    invoiceform::loadSavedInvoice(m_context.database(), source.id)
        .then(this,
              [this](const std::optional<invoiceform::SavedInvoice> &loaded) {
                  if (!loaded)
                      return;
                  const auto take = [this, loaded](const std::vector<int> &chosen) {
                      applySource(m_form, *loaded, linesFromSource(loaded->lines, chosen));
                      m_outstanding.reset();
                      loadOutstanding();
                      refresh(true);
                  };
                  if (loaded->lines.empty()) {
                      take({});
                      return;
                  }
                  std::vector<ChecklistOption> options;
                  for (const invoiceform::SavedInvoiceLine &line : loaded->lines)
                      options.push_back({checklistTitle(line), checklistSubtitle(line)});
                  m_dialogs.extras.checklist(this, QStringLiteral("Select items to return"), options, take);
              })
        .onFailed(this, [this](const std::exception &e) { showMessage(this, errorText(FailedAction::load, e)); });
}

void VoucherFormScreen::loadOutstanding()
{
    if (!m_form.isReturn() || !m_form.sourceVoucherId)
        return;
    const int64_t sourceId = *m_form.sourceVoucherId;
    invoiceOutstanding(m_context.database(), sourceId, m_context.clock().now())
        .then(this,
              [this, sourceId](const std::optional<double> &due) {
                  if (m_form.sourceVoucherId != sourceId)
                      return;
                  m_outstanding = due;
                  refresh();
              })
        .onFailed(this, [](const std::exception &) {
            // Only an information line: nothing is shown without it.
        });
}

// ----- a sales return's credit applied to a sale -----

void VoucherFormScreen::pickAppliedReturn()
{
    if (!m_form.isSale() || !m_form.party)
        return;
    const std::optional<int64_t> editedSale = m_form.loaded ? std::optional<int64_t>(m_form.loaded->id) : std::nullopt;
    outstandingSalesReturns(m_context.database(), m_form.party->id, editedSale)
        .then(this,
              [this](const std::vector<OutstandingReturnRow> &rows) {
                  SearchSheetOptions options;
                  options.hint = QStringLiteral("Select Sales Return");
                  for (const OutstandingReturnRow &row : rows) {
                      options.labels << row.label;
                      options.subtitles << outstandingReturnSubtitle(row);
                  }
                  options.noneLabel = QStringLiteral("Don't apply a Sales Return");
                  m_dialogs.search(this, options, [this, rows](const SearchAnswer &answer) {
                      if (std::holds_alternative<SearchNone>(answer)) {
                          clearAppliedReturn(m_form);
                          refresh();
                          return;
                      }
                      const auto *chosen = std::get_if<SearchChosen>(&answer);
                      if (!chosen)
                          return;
                      const OutstandingReturnRow row = rows.at(size_t(chosen->index));
                      const double cap = applyReturnCap(m_form.compute(m_settings).grandTotal, row.usable);
                      m_dialogs.extras.applyAmount(this, row.label, row.usable, cap, [this, row, cap](const QString &text) {
                          applyReturn(m_form, row, appliedAmountFrom(text, cap));
                          refresh();
                      });
                  });
              })
        .onFailed(this, [this](const std::exception &e) { showMessage(this, errorText(FailedAction::load, e)); });
}

// ----- a purchase filled from the supplier's bill -----

void VoucherFormScreen::pickBillDate()
{
    const QDate start = (m_form.supplierInvoiceDate ? *m_form.supplierInvoiceDate : m_form.date).date();
    m_dialogs.extras.billDate(this, start, [this](const QDate &day) {
        if (!day.isValid())
            return;
        m_form.supplierInvoiceDate = QDateTime(day, QTime(0, 0));
        refresh();
    });
}

void VoucherFormScreen::captureBill()
{
    if (!m_dialogs.billCapture)
        return;
    m_dialogs.billCapture->capture(this)
        .then(this,
              [this](const std::optional<BillCaptureResult> &result) {
                  if (!result)
                      return;
                  m_billFile = result->file;
                  applyCapturedFields(m_form, *result);
                  m_supplierField->setText(m_form.supplierInvoiceNo);
                  refresh();
                  if (!m_form.party)
                      matchSupplier(*result);
                  if (!result->lines.empty())
                      addCapturedLines(result->lines);
              })
        .onFailed(this, [this](const std::exception &e) { showMessage(this, errorText(FailedAction::load, e)); });
}

void VoucherFormScreen::matchSupplier(const BillCaptureResult &result)
{
    if (!result.gstin) {
        matchSupplierByName(result);
        return;
    }
    invoiceform::partyByGstin(m_context.database(), *result.gstin)
        .then(this,
              [this, result](const std::optional<Party> &party) {
                  if (!party) {
                      matchSupplierByName(result);
                      return;
                  }
                  if (m_form.party)
                      return; // chosen by hand meanwhile
                  m_form.party = party;
                  showMessage(this, QStringLiteral("Supplier matched by GSTIN: ") + party->name);
                  refresh();
              })
        .onFailed(this, [this](const std::exception &e) { showMessage(this, errorText(FailedAction::load, e)); });
}

void VoucherFormScreen::matchSupplierByName(const BillCaptureResult &result)
{
    if (!result.supplierName || result.supplierName->trimmed().isEmpty())
        return;
    const QString name = *result.supplierName;
    invoiceform::partyByName(m_context.database(), name)
        .then(this,
              [this, name, gstin = result.gstin](const std::optional<Party> &party) {
                  if (!party) {
                      offerCreateSupplier(name.trimmed(), gstin);
                      return;
                  }
                  if (m_form.party)
                      return;
                  m_form.party = party;
                  showMessage(this, QStringLiteral("Supplier matched by name: ") + party->name);
                  refresh();
              })
        .onFailed(this, [this](const std::exception &e) { showMessage(this, errorText(FailedAction::load, e)); });
}

void VoucherFormScreen::offerCreateSupplier(const QString &name, const std::optional<QString> &gstin)
{
    QPointer<VoucherFormScreen> self(this);
    showMessageAction(
        this, supplierNotFoundText(name), QStringLiteral("Create"),
        [self, name, gstin] {
            if (!self)
                return;
            QWidget *page = self->m_pages.open(
                route::PartyForm{.presetName = name, .presetType = QStringLiteral("supplier"), .presetGstin = gstin});
            if (page && page->metaObject()->indexOfSignal("saved(qint64)") >= 0)
                connect(page, SIGNAL(saved(qint64)), self.data(), SLOT(partySaved(qint64)));
        },
        8000);
}

void VoucherFormScreen::addCapturedLines(const std::vector<CapturedLine> &lines)
{
    invoiceform::itemsForBillLines(m_context.database(), lines)
        .then(this,
              [this](const invoiceform::BillLineItems &items) {
                  std::vector<FormLine> made = linesFromBill(items);
                  const int added = int(made.size());
                  for (FormLine &line : made)
                      m_form.lines.push_back(std::move(line));
                  refresh(true);
                  showMessage(this, capturedLinesMessage(added, items.created));
              })
        .onFailed(this, [this](const std::exception &e) { showMessage(this, errorText(FailedAction::save, e)); });
}

void VoucherFormScreen::refreshBillFields()
{
    m_billDateButton->setText(m_form.supplierInvoiceDate ? dmy(*m_form.supplierInvoiceDate) : QStringLiteral("Bill date"));
    m_uploadButton->setVisible(!m_billFile);
    m_billCard->setVisible(m_billFile.has_value());
    if (!m_billFile)
        return;
    const QColor tint = palette().color(QPalette::Text);
    m_billIcon->setPixmap(glyphIcon(m_billFile->isPdf() ? Glyph::receipt : Glyph::spreadsheet, tint, 24).pixmap(24, 24));
    m_billName->setText(m_billName->fontMetrics().elidedText(m_billFile->name, Qt::ElideRight,
                                                             std::max(420, m_billName->width())));
    m_billName->setToolTip(m_billFile->name);
    m_billSize->setText(m_billFile->sizeText() + QStringLiteral(" · attached when you save"));
}

void VoucherFormScreen::afterSave(int64_t voucherId)
{
    if (!m_billFile || !m_form.isPurchase()) {
        finish(voucherId);
        return;
    }
    const AttachmentStore store(m_context.company(), m_context.clock());
    invoiceform::attachBillFile(m_context.database(), store, voucherId, *m_billFile)
        .then(this, [this, voucherId] { finish(voucherId); })
        .onFailed(this, [this, voucherId](const std::exception &) {
            showMessage(this, QStringLiteral("The purchase was saved, but the bill file could not be attached."));
            finish(voucherId);
        });
}

// ----- the colour × size grid -----

void VoucherFormScreen::pickVariantQuantities(const Item &item)
{
    AppDatabase &db = m_context.database();
    invoiceform::variantGridData(db, item.id)
        .then(this,
              [this, item](const invoiceform::VariantGridData &data) {
                  if (data.colours.isEmpty() && data.sizes.isEmpty()) {
                      showMessage(this, noVariantsText(item));
                      return;
                  }
                  auto grid = std::make_shared<const VariantGrid>(VariantGrid::build(
                      item, m_form.sellSide(), data.colours, data.sizes, data.variants, data.stock));
                  m_dialogs.extras.variantGrid(this, *grid, [this, grid](const VariantGridAnswer &answer) {
                      const double price = grid->priceFrom(answer.priceText);
                      const std::vector<VariantGrid::Cell> cells = grid->cellsToAdd(answer.cellTexts);
                      if (cells.empty())
                          return;
                      std::vector<std::pair<std::optional<QString>, std::optional<QString>>> keys;
                      for (const VariantGrid::Cell &c : cells)
                          keys.emplace_back(c.colour, c.size);
                      invoiceform::variantIdsFor(m_context.database(), grid->item.id, keys)
                          .then(this,
                                [this, grid, cells, price](const std::vector<int64_t> &ids) {
                                    for (size_t i = 0; i < cells.size() && i < ids.size(); ++i)
                                        m_form.lines.push_back(grid->lineFor(cells[i], price, ids[i]));
                                    refresh(true);
                                })
                          .onFailed(this, [this](const std::exception &e) {
                              showMessage(this, errorText(FailedAction::save, e));
                          });
                  });
              })
        .onFailed(this, [this](const std::exception &e) { showMessage(this, errorText(FailedAction::load, e)); });
}
