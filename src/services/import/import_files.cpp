/*
 * Turns a picked file into the bytes and name the core readers take, and puts a failed open into
 * each import's own result type. GST returns and bills also have a check that needs the name
 * alone, so a caller can run it before anything is read.
 */
#include "services/import/import_files.h"

#include <QFile>

namespace {

// The file's bytes, or the system's sentence why it could not be opened.
struct _Bytes
{
    QByteArray bytes;
    // Tells a failed open from an empty file, which gives empty bytes and no error here.
    std::optional<QString> openError;
};

_Bytes _readWhole(const PickedFile &file)
{
    QFile source(file.path);
    if (!source.open(QIODevice::ReadOnly))
        return {QByteArray(), source.errorString()};
    return {source.readAll(), std::nullopt};
}

} // namespace

StatementRead readStatementFile(const PickedFile &file)
{
    const _Bytes read = _readWhole(file);
    if (read.openError) {
        StatementRead refused;
        refused.error = QStringLiteral("That file could not be opened: ") + *read.openError;
        return refused;
    }
    return readStatement(ImportFile{read.bytes, file.name});
}

std::optional<BankColumnMap> storedLayout(const BankImport &earlier)
{
    if (earlier.columnMap.isEmpty())
        return std::nullopt;
    try {
        return BankColumnMap::fromJson(nlohmann::ordered_json::parse(earlier.columnMap.toStdString()));
    } catch (const nlohmann::json::exception &) {
        // The base of the library's parse and type errors, so text that is not JSON ends here too
        // and does not reach the caller.
        return std::nullopt;
    } catch (const BankColumnMapTypeError &) {
        return std::nullopt;
    }
}

std::optional<GstReturnRead> refuseGstReturnByName(const PickedFile &file)
{
    return readImportByName(gstReturnReaders(), file.name);
}

GstReturnRead readGstReturnFile(const PickedFile &file)
{
    const _Bytes read = _readWhole(file);
    if (read.openError)
        return GstReturnRead{QStringLiteral("Unexpected error reading that file: ") + *read.openError, std::nullopt};
    return readGstReturn(ImportFile{read.bytes, file.name});
}

std::optional<BillRead> refuseBillByName(const PickedFile &file)
{
    return readImportByName(billReaders(), file.name, BillReadContext{});
}

BillRead readBillFile(const PickedFile &file, const BillReadContext &context)
{
    // Asked before the read, so an oversized file is not loaded into memory. QFile gives size 0
    // for a path that does not exist, so a missing file goes on to the open below and gets its
    // notice there.
    if (QFile(file.path).size() > kMaxBillFileBytes)
        return {CapturedBill{}, QStringLiteral("That file is too large to read. It will still be attached.")};
    const _Bytes read = _readWhole(file);
    if (read.openError)
        return {CapturedBill{}, QStringLiteral("That file could not be read (") + *read.openError +
                                    QStringLiteral("). It will still be attached.")};
    return readBill(ImportFile{read.bytes, file.name}, context);
}
