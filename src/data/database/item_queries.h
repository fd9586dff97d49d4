#pragma once

#include <QFuture>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>

class AppDatabase;
namespace sql {
class Executor;
}

// An item id that names no item; the message is the sentence shown.
class NoSuchItemError : public std::runtime_error
{
public:
    NoSuchItemError() : std::runtime_error("That item no longer exists") {}
};

// Deletes an item that no voucher line names, in one transaction with the clearing of its group and barcode
// entries. Every line counts, of any voucher type or status, so a refused delete (its sentence is returned)
// changes nothing; "That item no longer exists" when there is no such item. The item's colours, sizes and
// variants go with it. A recipe, production or job-work row that names the item makes the database refuse the
// delete: the sql::SqlError is thrown and nothing changes, the map entries included.
std::optional<QString> deleteItem(sql::Executor &ex, const AppDatabase &db, int64_t itemId);

[[nodiscard]] QFuture<std::optional<QString>> deleteItem(AppDatabase &db, int64_t itemId);
