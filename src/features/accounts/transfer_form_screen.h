#pragma once

#include "core/accounting/manual_entry.h"
#include "core/accounting/records.h"
#include "features/common/form_page.h"

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CompanyContext;
struct TransferChoices;

// "Transfer between accounts": money moved between two of the business's own money accounts, optionally with
// a bank charge lost on the way, saved as one manual journal entry of two or three lines. After a save it
// emits `saved` with the entry's id and closes.
class TransferFormScreen : public FormPage
{
    Q_OBJECT
public:
    // `now` is the date the transfer starts with.
    TransferFormScreen(CompanyContext &context, std::function<void()> close = {}, QWidget *parent = nullptr);
    ~TransferFormScreen() override;

    bool isLoaded() const;
    const QDateTime &date() const;
    // What the form holds now, as the save reads it.
    TransferDraft draft() const;
    void submit() override;

signals:
    void saved(qint64 id);

private:
    void buildForm();
    void _load(const TransferChoices &choices);
    void updateCharge();
    void pickDate();
    QString _accountName(std::optional<int64_t> id) const;

    struct Parts;
    std::unique_ptr<Parts> m;
};
