#include "features/common/error_text.h"

#include "data/database/store/storage_errors.h"
#include "services/company/opening_recovery.h"

#include <QException>
#include <QRegularExpression>

#include <sqlite3.h>

#include <optional>

// The data layer's own sentence for a busy database, so the two never drift apart.
const QString kBusyBooksText = QString::fromUtf8(sql::DatabaseBusy::kMessage);

namespace {

const QString _unexpected = QStringLiteral("Something unexpected went wrong.");
constexpr qsizetype _maxLength = 300;

// "displayName" → "Display name", for fields a form gave no caption.
QString _captionFromField(const QString &field)
{
    QString out;
    for (const QChar c : field) {
        if (c.isUpper() && !out.isEmpty())
            out += QLatin1Char(' ') + c.toLower();
        else
            out += out.isEmpty() ? c.toUpper() : c;
    }
    return out;
}

QString _fieldText(const sql::ValidationFailure &failure, const QString &caption)
{
    using Rule = sql::ValidationFailure::Rule;
    switch (failure.rule) {
    case Rule::tooLong:
        return QStringLiteral("%1: %2 characters at most").arg(caption).arg(failure.limit);
    case Rule::tooShort:
        if (failure.limit > 1)
            return QStringLiteral("%1: %2 characters at least").arg(caption).arg(failure.limit);
        [[fallthrough]];
    case Rule::notNull:
    case Rule::required:
        return QStringLiteral("%1: required").arg(caption);
    case Rule::other:
        break;
    }
    return QStringLiteral("%1: not accepted").arg(caption);
}

// Whether a storage failure is the books' totals refusing an amount, in SQLite's words for a sum past 64 bits or
// the kept totals' own, however it was carried (the data layer throws it typed, as sql::TotalTooLarge).
bool _isTotalTooLarge(const sql::SqlError &error)
{
    const QString what = QString::fromUtf8(error.what());
    return what.startsWith(QLatin1String("integer overflow")) ||
           what.startsWith(QString::fromUtf8(sql::TotalTooLarge::kMessage));
}

// `writing`: the failure met a write to books that were open (a save, a delete, a cancel). The file is open then,
// so a file that cannot be opened is one beside it (the journal SQLite keeps in the company's folder).
QString _sqlText(const sql::SqlError &error, bool writing)
{
    if (_isTotalTooLarge(error))
        return QString::fromUtf8(sql::TotalTooLarge::kMessage);
    const QString folderReadOnly = QStringLiteral("The company's folder can no longer be written to.");
    if (error.code() == SQLITE_READONLY_DIRECTORY)
        return folderReadOnly;
    switch (openingFailureOfCode(error.code())) {
    case OpeningFailure::busy:
        return kBusyBooksText;
    case OpeningFailure::diskFull:
        return QStringLiteral("The disk is full.");
    case OpeningFailure::readOnly:
        return QStringLiteral("The company file cannot be written to.");
    case OpeningFailure::damaged:
        return QStringLiteral("The company file is damaged.");
    case OpeningFailure::newerVersion:
    case OpeningFailure::amountsTooLarge:
    case OpeningFailure::other:
        break;
    }
    switch (error.code() & 0xff) {
    case SQLITE_CANTOPEN:
        return writing ? folderReadOnly : QStringLiteral("The company file could not be opened.");
    case SQLITE_IOERR:
        return QStringLiteral("The disk could not be read or written.");
    case SQLITE_CONSTRAINT:
        if (error.code() == SQLITE_CONSTRAINT_FOREIGNKEY)
            return QStringLiteral("Other records still refer to this one.");
        if (error.code() == SQLITE_CONSTRAINT_UNIQUE || error.code() == SQLITE_CONSTRAINT_PRIMARYKEY)
            return QStringLiteral("A record with the same details already exists.");
        return QStringLiteral("The books' rules refused this change.");
    default:
        break;
    }
    return QStringLiteral("The company's books refused this (code %1).").arg(error.code());
}

// A text from elsewhere is shown only when nothing in it looks like program data: a record or change
// set ("UsersChanges(id: …"), a stored value ("Value(…)"), a password hash or SQL.
bool _readsAsSentence(const QString &text)
{
    static const QRegularExpression data(QStringLiteral(
        R"([A-Za-z_]\w*\(\s*\w+\s*: |Value\(|Value\.absent|pbkdf2|\$[A-Za-z0-9+/=.]{16,}|while running:|)"
        R"(\b(SELECT|INSERT INTO|INSERT OR|DELETE FROM|CREATE TABLE|CREATE INDEX|ALTER TABLE|PRAGMA|BEGIN IMMEDIATE)\b|)"
        R"(\bUPDATE \S+ SET\b)"));
    return !text.trimmed().isEmpty() && !data.match(text).hasMatch();
}

QString _safeText(const char *what)
{
    QString text = QString::fromUtf8(what).trimmed();
    if (!_readsAsSentence(text))
        return _unexpected;
    text = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (text.size() > _maxLength)
        text = text.left(_maxLength - 1) + QChar(0x2026);
    return text;
}

// The failure as an `E` when it is one, under the wrappers `unwrappedFailure` takes off.
template <typename E> std::optional<E> _caught(std::exception_ptr error)
{
    error = unwrappedFailure(error);
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const E &caught) {
        return caught;
    } catch (...) {
    }
    return std::nullopt;
}

QList<FieldMessage> _fieldMessages(const sql::InvalidDataError &invalid, const QHash<QString, QString> &captions)
{
    QList<FieldMessage> out;
    for (const sql::ValidationFailure &failure : invalid.failures()) {
        const QString field = QString::fromStdString(failure.field);
        const QString caption = captions.value(field, _captionFromField(field));
        out.append({field, _fieldText(failure, caption)});
    }
    return out;
}

// The words for a caught failure, read from what it is (never copied as a base class, which would lose the
// sentence a storage failure carries).
QString _describeFailure(std::exception_ptr error, bool writing);

QString _describe(const std::exception &error, bool writing)
{
    if (const auto *invalid = dynamic_cast<const sql::InvalidDataError *>(&error)) {
        QStringList lines;
        for (const FieldMessage &message : _fieldMessages(*invalid, {}))
            lines << message.text;
        return lines.isEmpty() ? _unexpected : lines.join(QStringLiteral("; "));
    }
    // Storage failures that carry a sentence of their own: a busy database, a total past what the books' totals
    // hold, a write this window may not make, a file from a newer program.
    if (dynamic_cast<const sql::DatabaseBusy *>(&error) || dynamic_cast<const sql::TotalTooLarge *>(&error) ||
        dynamic_cast<const sql::WriteRefused *>(&error) || dynamic_cast<const sql::NewerFileVersion *>(&error))
        return QString::fromUtf8(error.what());
    if (const auto *sqlError = dynamic_cast<const sql::SqlError *>(&error))
        return _sqlText(*sqlError, writing);
    if (const auto *wrapped = dynamic_cast<const QUnhandledException *>(&error))
        return _describeFailure(wrapped->exception(), writing);
    return _safeText(error.what());
}

QString _describeFailure(std::exception_ptr error, bool writing)
{
    error = unwrappedFailure(error);
    if (!error)
        return _unexpected;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &caught) {
        return _describe(caught, writing);
    } catch (...) {
        return _unexpected;
    }
}

bool _writes(FailedAction action)
{
    return action == FailedAction::save || action == FailedAction::remove || action == FailedAction::cancel;
}

} // namespace

QString failurePrefix(FailedAction action, const QString &subject)
{
    switch (action) {
    case FailedAction::save:
        return QStringLiteral("Could not save: ");
    case FailedAction::remove:
        return QStringLiteral("Could not delete: ");
    case FailedAction::signIn:
        return QStringLiteral("Could not sign in: ");
    case FailedAction::load:
        return QStringLiteral("Could not load: ");
    case FailedAction::checkKey:
        return QStringLiteral("Could not check the key: ");
    case FailedAction::openCompany:
        return QStringLiteral("Could not open \"%1\": ").arg(subject);
    case FailedAction::createCompany:
        return QStringLiteral("Could not create the company: ");
    case FailedAction::renameCompany:
        return QStringLiteral("Could not rename the company: ");
    case FailedAction::deleteCompany:
        return QStringLiteral("Could not delete the company: ");
    case FailedAction::readCompanies:
        return QStringLiteral("Could not read the list of companies: ");
    case FailedAction::prepareBooks:
        return QStringLiteral("Could not prepare the company's books: ");
    case FailedAction::print:
        return QStringLiteral("Could not print: ");
    case FailedAction::share:
        return QStringLiteral("Could not share: ");
    case FailedAction::cancel:
        return QStringLiteral("Could not cancel: ");
    case FailedAction::exportFile:
        return QStringLiteral("Export failed: ");
    case FailedAction::buildPdf:
        return QStringLiteral("Could not build PDF: ");
    }
    return QStringLiteral("Could not finish: ");
}

QString describeFailure(std::exception_ptr error)
{
    return _describeFailure(error, false);
}

QString errorText(FailedAction action, std::exception_ptr error, const QString &subject)
{
    return failurePrefix(action, subject) + _describeFailure(error, _writes(action));
}

QString errorText(FailedAction action, const std::exception &error, const QString &subject)
{
    return failurePrefix(action, subject) + _describe(error, _writes(action));
}

QList<FieldMessage> fieldMessages(std::exception_ptr error, const QHash<QString, QString> &captions)
{
    const auto invalid = _caught<sql::InvalidDataError>(error);
    return invalid ? _fieldMessages(*invalid, captions) : QList<FieldMessage>{};
}

bool isStillReferenced(std::exception_ptr error)
{
    const auto sqlError = _caught<sql::SqlError>(error);
    return sqlError && sqlError->code() == SQLITE_CONSTRAINT_FOREIGNKEY;
}
