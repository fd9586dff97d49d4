#pragma once

#include "core/import/pdf_text.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The objects of a PDF file, read from its bytes: the cross-reference tables and streams (following /Prev
// through incremental updates), object streams, and when the cross-reference is missing, wrong or cut off,
// a scan of the bytes for "N G obj" so that every object present is still found. Streams are decoded through
// their filters and decrypted (pdf_crypt). The pages come in order from the page tree, each with the
// resources it inherits. Everything is bounded: objects, nesting, chains of references and of updates, and
// the bytes streams decode to (PdfLimits).

struct PdfRef
{
    int number = 0;
    int generation = 0;

    bool operator==(const PdfRef &) const = default;
};

inline size_t qHash(const PdfRef &ref, size_t seed = 0)
{
    return ::qHash((quint64(quint32(ref.number)) << 16) ^ quint64(quint32(ref.generation)), seed);
}

class PdfObject;
using PdfArray = std::vector<PdfObject>;
using PdfDict = std::vector<std::pair<QByteArray, PdfObject>>;

// One value of the format: null, a boolean, a number, a string (its bytes), a name (without its "/", #xx
// escapes decoded), an array, a dictionary, a reference or a stream (its dictionary and where its data lies).
class PdfObject
{
public:
    enum class Kind : quint8
    {
        null,
        boolean,
        number,
        string,
        name,
        array,
        dictionary,
        reference,
        stream,
    };

    PdfObject() = default;
    static PdfObject boolean(bool value);
    static PdfObject number(double value, bool integer);
    static PdfObject string(QByteArray bytes, bool hex = false);
    static PdfObject name(QByteArray name);
    static PdfObject array(PdfArray items);
    static PdfObject dictionary(PdfDict entries);
    static PdfObject reference(PdfRef ref);
    // A stream: its dictionary, and its data at [start, start + length) of the file that holds it.
    static PdfObject stream(PdfDict entries, qsizetype start, qsizetype length, bool cut);

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::null; }
    bool isNumber() const { return m_kind == Kind::number; }
    bool isInteger() const { return m_kind == Kind::number && m_integer; }
    bool isString() const { return m_kind == Kind::string; }
    bool isName() const { return m_kind == Kind::name; }
    bool isName(QByteArrayView name) const { return m_kind == Kind::name && m_bytes == name; }
    bool isArray() const { return m_kind == Kind::array; }
    // A dictionary or a stream's dictionary.
    bool isDictionary() const { return m_kind == Kind::dictionary || m_kind == Kind::stream; }
    bool isReference() const { return m_kind == Kind::reference; }
    bool isStream() const { return m_kind == Kind::stream; }
    bool isHexString() const { return m_kind == Kind::string && m_integer; }

    bool boolValue() const { return m_kind == Kind::boolean && m_number != 0; }
    double numberValue(double fallback = 0) const { return m_kind == Kind::number ? m_number : fallback; }
    // The number rounded toward zero into int's range; the fallback when it is no number.
    int intValue(int fallback = 0) const;
    // The same into the range of a 64-bit offset.
    qint64 offsetValue(qint64 fallback = 0) const;
    // A string's bytes or a name.
    const QByteArray &bytes() const { return m_bytes; }
    PdfRef ref() const { return m_ref; }
    const PdfArray &items() const;
    const PdfDict &entries() const;
    // The entry's value as written (a reference is not followed); null when there is none.
    const PdfObject &get(QByteArrayView key) const;
    bool has(QByteArrayView key) const { return !get(key).isNull(); }

    qsizetype streamStart() const { return m_start; }
    qsizetype streamLength() const { return m_length; }
    // The stream's data ran to the end of the file without its end keyword.
    bool streamCut() const { return m_cut; }
    // The object a stream was read as, for its decryption.
    PdfRef owner() const { return m_ref; }
    void setOwner(PdfRef ref) { m_ref = ref; }

    // What tells an array or dictionary apart from every other one alive (copies share it); null for the rest.
    const void *identity() const { return m_dict ? static_cast<const void *>(m_dict.get()) : m_array.get(); }

    // A copy with every string replaced by what `change` makes of it (for decryption).
    PdfObject withStrings(const std::function<QByteArray(const QByteArray &)> &change) const;

private:
    Kind m_kind = Kind::null;
    bool m_integer = false; // a number that is an integer; a string written in hex
    bool m_cut = false;
    double m_number = 0;
    QByteArray m_bytes;
    PdfRef m_ref;
    std::shared_ptr<const PdfArray> m_array;
    std::shared_ptr<const PdfDict> m_dict;
    qsizetype m_start = 0;
    qsizetype m_length = 0;
};

// The tokens of the format, for objects and content streams alike.
class PdfLexer
{
public:
    enum class Type
    {
        end,
        number,
        string,
        hexString,
        name,
        arrayOpen,
        arrayClose,
        dictOpen,
        dictClose,
        keyword, // anything else of regular characters (operators, true, obj, R…)
    };
    struct Token
    {
        Type type = Type::end;
        QByteArray text; // a string's bytes, a name, a keyword
        double number = 0;
        bool integer = false;
        bool cut = false;      // a string longer than the lexer keeps
        bool unclosed = false; // a string that runs to the end of the data
        qsizetype start = 0;
    };

    explicit PdfLexer(QByteArrayView data, qsizetype pos = 0) : m_data(data), m_pos(pos) {}
    // Strings keep at most this many bytes (the rest is read past and the token marked cut).
    void setMaxStringBytes(qsizetype max) { m_maxString = max; }

    Token next();
    qsizetype pos() const { return m_pos; }
    void seek(qsizetype pos) { m_pos = pos; }
    QByteArrayView data() const { return m_data; }
    void skipSpace();

private:
    void _literal(Token &token);
    void _hex(Token &token);

    QByteArrayView m_data;
    qsizetype m_pos = 0;
    qsizetype m_maxString = qsizetype(1) << 20;
};

namespace pdfsyntax {

inline bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

inline bool isDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
           c == '%';
}

// Objects nest at most this deep (arrays and dictionaries inside each other).
inline constexpr int kMaxNesting = 64;

// Reads one object from a lexer's tokens: arrays, dictionaries and (when `references` is set) "N G R".
// Nothing at the end of the data or at a token that starts no object (a keyword is returned as itself).
std::optional<PdfObject> parseObject(PdfLexer &lexer, bool references, int depth = 0);

// A number of the file as an integer, rounded toward zero and held within [low, high]; the fallback for NaN.
qint64 clampedInteger(double value, qint64 low, qint64 high, qint64 fallback = 0);

// A text string of the format (UTF-16 with its byte order mark, UTF-8 with its mark, else PDFDocEncoding).
QString textString(const QByteArray &bytes);

} // namespace pdfsyntax

class PdfSecurity;

// One page: its dictionary and the resources it has or inherits.
struct PdfPage
{
    PdfObject dictionary;
    PdfObject resources;
};

// What a stream's data decoded to.
struct PdfStreamData
{
    enum class Status
    {
        ok,
        damaged,     // a filter met bad data; `bytes` holds what came before
        cut,         // the data is cut short (the file ends inside it); `bytes` holds what it gave
        unsupported, // a filter that gives no text (an image's) or that is unknown
        overLimit,   // past what one stream or the whole file may decode to
    };
    Status status = Status::ok;
    QByteArray bytes;
};

class PdfDocument
{
public:
    PdfDocument(const QByteArray &file, const PdfLimits &limits);
    ~PdfDocument();
    PdfDocument(const PdfDocument &) = delete;
    PdfDocument &operator=(const PdfDocument &) = delete;

    const QByteArray &bytes() const { return m_file; }
    const PdfLimits &limits() const { return m_limits; }

    // The object a reference names (null when it is missing), and any value with its references followed.
    PdfObject object(PdfRef ref);
    PdfObject resolve(const PdfObject &value);
    // resolve(dictionary.get(key)).
    PdfObject get(const PdfObject &dictionary, QByteArrayView key);

    const PdfObject &trailer() const { return m_trailer; }
    // The pages in order from the page tree; when the tree cannot be read, the page objects the file holds in
    // the order of their numbers. Empty when there are none.
    QList<PdfPage> pages();
    // A stream's data with its filters applied (and decrypted).
    PdfStreamData streamData(const PdfObject &stream);

    // What the reading met.
    bool encrypted() const;
    bool locked() const;    // encrypted, and the empty user password does not open it
    bool decrypted() const; // encrypted with an owner password only, and opened
    bool cutShort() const { return m_cutShort; }
    bool structureBroken() const { return m_structureBroken; }
    bool xrefRepaired() const { return m_scanned && m_xrefExpected; }

    // Every object number the file defines, in the order the numbers run (after a scan when need be).
    QList<int> objectNumbers();

private:
    struct XrefEntry
    {
        enum class Type : quint8
        {
            offset,
            compressed,
        };
        Type type = Type::offset;
        qsizetype offset = 0; // in the file, or the object stream's number
        int index = 0;        // within the object stream
        int generation = 0;
    };
    struct ObjectStream
    {
        QByteArray data;
        qsizetype first = 0;
        QList<std::pair<int, qsizetype>> offsets;
    };

    void _readXref();
    bool _readXrefSection(qsizetype offset, QList<qsizetype> &pending);
    bool _readXrefTable(qsizetype offset, QList<qsizetype> &pending);
    bool _readXrefStream(qsizetype offset, QList<qsizetype> &pending);
    void _mergeTrailer(const PdfObject &dict);
    void _scan();
    void _scanOffsets();
    void _scanStreams();
    // The first bytes of the index-th object the scan found, up to the next one or `limit`.
    QByteArrayView _scannedHead(qsizetype index, qsizetype limit) const;
    std::optional<PdfObject> _objectAt(qsizetype offset, int number, bool checkNumber);
    PdfObject _load(int number);
    PdfObject _fromObjectStream(int streamNumber, int index, int number);
    const ObjectStream *_objectStream(int number);
    PdfObject _decrypted(const PdfObject &object, PdfRef ref) const;
    void _findPages(const PdfObject &node, const PdfObject &resources, int depth, QSet<int> &seen,
                    QList<PdfPage> &pages);

    QByteArray m_file;
    PdfLimits m_limits;
    qsizetype m_base = 0; // where "%PDF" stands: offsets count from there
    QHash<int, XrefEntry> m_xref;
    QHash<int, PdfObject> m_cache;
    QHash<int, ObjectStream> m_objectStreams;
    QSet<int> m_loading;
    PdfObject m_trailer;
    std::unique_ptr<PdfSecurity> m_security;
    qsizetype m_decodedTotal = 0;
    bool m_scanned = false;
    bool m_streamsScanned = false;
    QList<std::pair<int, qsizetype>> m_scannedOffsets; // objects the scan found, by where they stand
    bool m_xrefExpected = false;
    bool m_cutShort = false;
    bool m_structureBroken = false;
};
