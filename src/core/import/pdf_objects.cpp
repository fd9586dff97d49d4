/*
 * Reads the object layer of a PDF: bytes become tokens in PdfLexer, tokens become PdfObject values
 * in parseObject, and PdfDocument finds, decrypts and caches numbered objects on demand. The
 * constructor follows the cross-reference from the newest section back and fills m_xref and
 * m_trailer, in both of which the first answer for a key stands. Where that fails, or an object is
 * not where it should be, the whole file is searched for "n g obj" and the results are folded into
 * the same tables. The security handler comes after the trailer, so what was read before it
 * existed is dropped and read again. Stream objects hold only a place in the file; streamData
 * decrypts and unfilters their bytes when asked.
 */
#include "core/import/pdf_objects.h"

#include "core/import/import_cancel.h"
#include "core/import/pdf_crypt.h"
#include "core/import/pdf_filters.h"
#include "core/import/pdf_font_tables.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Bounds on what one file may make the reader do.
constexpr int kMaxXrefSections = 256;      // updates followed through /Prev
// Also caps what a scan of the file collects and how many objects the cache keeps. A
// cross-reference subsection that reaches beyond it makes its whole section count as unreadable.
constexpr qsizetype kMaxObjects = 4000000; // object numbers a cross-reference may define
// Four times this, 128, is also how many objects may be in the middle of loading at once in
// object().
constexpr int kMaxReferenceChain = 32;     // references that lead to references
constexpr int kMaxObjectStreamObjects = 100000;
// Bounds the walk down through /Kids and, when the tree is unusable, the walk up through /Parent.
constexpr int kMaxPageTreeDepth = 64;
constexpr qsizetype kMaxPages = 200000;
// How far from the start a file's header is looked for.
constexpr qsizetype kHeaderBytes = 1024;

// The empty values are statics because the accessors return references: a caller can loop over
// items() or chain get() on an object of another kind and meet nothing, with no check first and no
// reference to a dead temporary.
const PdfArray &_emptyArray()
{
    static const PdfArray empty;
    return empty;
}

const PdfDict &_emptyDict()
{
    static const PdfDict empty;
    return empty;
}

const PdfObject &_nullObject()
{
    static const PdfObject null;
    return null;
}

bool _isRegular(char c)
{
    return !pdfsyntax::isSpace(c) && !pdfsyntax::isDelimiter(c);
}

bool _isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool _isHex(char c)
{
    return _isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Expects a digit that _isHex has accepted. Setting bit 0x20 folds capitals onto small letters:
// 'B' is 0x42, becomes 0x62, and 0x62 - 0x61 + 10 gives 11.
int _hexValue(char c)
{
    if (_isDigit(c))
        return c - '0';
    return (c | 0x20) - 'a' + 10;
}

// Returns nothing for a word that is not wholly a number, which makes next() hand it out as a
// keyword. `integer` depends on the point alone, so "5." is a number but not an integer and cannot
// begin a reference.
std::optional<double> _number(QByteArrayView text, bool &integer)
{
    if (text.isEmpty())
        return std::nullopt;
    QByteArrayView body = text;
    // std::from_chars takes a leading minus but no leading plus.
    if (body.startsWith('+'))
        body = body.sliced(1);
    if (body.isEmpty() || body == "-" || body == "." || body == "-.")
        return std::nullopt;
    // Keeps out forms that from_chars would accept but PDF does not have, such as "1e5", "inf" and
    // "nan". A minus is allowed only in front, so "5-3" is no number.
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (!(_isDigit(c) || c == '.' || (c == '-' && i == 0)))
            return std::nullopt;
    }
    integer = !body.contains('.');
    double value = 0;
    const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (error != std::errc() || end != body.data() + body.size() || !std::isfinite(value)) {
        // "5." and "-.5" read as numbers everywhere; from_chars wants a digit on each side of the point.
        QByteArray padded = body.toByteArray();
        if (padded.endsWith('.'))
            padded += '0';
        // The zero goes in just before the point, after any sign: "-.5" has its point at index 1
        // and becomes "-0.5". A word with two points, such as "1.2.3", still stops early and is
        // refused.
        if (padded.startsWith('.') || padded.startsWith("-."))
            padded.insert(padded.indexOf('.'), '0');
        const auto [end2, error2] = std::from_chars(padded.constData(), padded.constData() + padded.size(), value);
        if (error2 != std::errc() || end2 != padded.constData() + padded.size() || !std::isfinite(value))
            return std::nullopt;
    }
    return value;
}

// A keyword that ends an object or a section: an array or dictionary left open stops before it.
bool _isStructureKeyword(QByteArrayView word)
{
    return word == "endobj" || word == "stream" || word == "endstream" || word == "obj" || word == "xref" ||
           word == "trailer" || word == "startxref";
}

// A field of a cross-reference stream's row, held within what a signed offset can say.
qint64 _bigEndian(QByteArrayView bytes, qsizetype at, int width)
{
    // The caller makes sure that `width` bytes are there and that it is at most 8, what 64 bits
    // hold. The bytes 01 2C give 1 × 256 + 44 = 300, and a width of 0 gives 0. Eight bytes with
    // the top bit set would turn negative as a signed number, hence the cap.
    quint64 value = 0;
    for (int k = 0; k < width; ++k)
        value = (value << 8) | quint8(bytes[at + k]);
    return value > quint64(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max() : qint64(value);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Objects

PdfObject PdfObject::boolean(bool value)
{
    PdfObject o;
    o.m_kind = Kind::boolean;
    o.m_number = value ? 1 : 0;
    return o;
}

PdfObject PdfObject::number(double value, bool integer)
{
    PdfObject o;
    o.m_kind = Kind::number;
    o.m_number = value;
    o.m_integer = integer;
    return o;
}

PdfObject PdfObject::string(QByteArray bytes, bool hex)
{
    PdfObject o;
    o.m_kind = Kind::string;
    o.m_bytes = std::move(bytes);
    // For a string this flag says that it was written in hex, not that it is a whole number, so
    // m_integer means something only together with m_kind.
    o.m_integer = hex;
    return o;
}

PdfObject PdfObject::name(QByteArray name)
{
    PdfObject o;
    o.m_kind = Kind::name;
    o.m_bytes = std::move(name);
    return o;
}

PdfObject PdfObject::array(PdfArray items)
{
    PdfObject o;
    o.m_kind = Kind::array;
    // Copies of an object share one constant list. Nothing may change it in place; withStrings
    // builds a new list instead.
    o.m_array = std::make_shared<const PdfArray>(std::move(items));
    return o;
}

PdfObject PdfObject::dictionary(PdfDict entries)
{
    PdfObject o;
    o.m_kind = Kind::dictionary;
    o.m_dict = std::make_shared<const PdfDict>(std::move(entries));
    return o;
}

PdfObject PdfObject::reference(PdfRef ref)
{
    PdfObject o;
    o.m_kind = Kind::reference;
    o.m_ref = ref;
    return o;
}

// Keeps the dictionary and where the data lies in the file, not the data. `cut` marks data that
// ran to the end of the file without an "endstream", which streamData later reports as its status.
PdfObject PdfObject::stream(PdfDict entries, qsizetype start, qsizetype length, bool cut)
{
    PdfObject o;
    o.m_kind = Kind::stream;
    o.m_dict = std::make_shared<const PdfDict>(std::move(entries));
    o.m_start = start;
    o.m_length = length;
    o.m_cut = cut;
    return o;
}

// Values beyond the range of int stop at its ends, since converting such a double is undefined in
// C++. Fractions are dropped toward zero, so 3.9 gives 3, and anything but a finite number gives
// the fallback.
int PdfObject::intValue(int fallback) const
{
    if (m_kind != Kind::number || !std::isfinite(m_number))
        return fallback;
    if (m_number >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (m_number <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(m_number);
}

qint64 PdfObject::offsetValue(qint64 fallback) const
{
    if (m_kind != Kind::number)
        return fallback;
    // Half the range is enough for any file position and leaves room to add to the result:
    // _readXref adds m_base to offsets that came from /Prev, and a huge value there must not
    // overflow.
    return pdfsyntax::clampedInteger(m_number, std::numeric_limits<qint64>::min() / 2,
                                     std::numeric_limits<qint64>::max() / 2, fallback);
}

const PdfArray &PdfObject::items() const
{
    return m_kind == Kind::array && m_array ? *m_array : _emptyArray();
}

const PdfDict &PdfObject::entries() const
{
    return isDictionary() && m_dict ? *m_dict : _emptyDict();
}

// A linear search that returns the first match. A missing key gives the same null object as an
// entry written as null, so callers cannot tell the two apart and need no separate test.
const PdfObject &PdfObject::get(QByteArrayView key) const
{
    for (const auto &[name, value] : entries()) {
        if (name == key)
            return value;
    }
    return _nullObject();
}

// Builds a copy in which each string, at any depth, has gone through `change`; _decrypted uses it
// this way. Names, dictionary keys and numbers stay as they are, and so do references: the object
// one points to is changed when it is loaded itself.
PdfObject PdfObject::withStrings(const std::function<QByteArray(const QByteArray &)> &change) const
{
    switch (m_kind) {
    case Kind::string: {
        PdfObject o = *this;
        o.m_bytes = change(m_bytes);
        return o;
    }
    case Kind::array: {
        PdfArray items;
        items.reserve(this->items().size());
        for (const PdfObject &item : this->items())
            items.push_back(item.withStrings(change));
        PdfObject o = *this;
        o.m_array = std::make_shared<const PdfArray>(std::move(items));
        return o;
    }
    case Kind::dictionary:
    case Kind::stream: {
        PdfDict entries;
        entries.reserve(this->entries().size());
        for (const auto &[key, value] : this->entries())
            entries.emplace_back(key, value.withStrings(change));
        // Copying the whole object first keeps a stream's position, length, cut mark and owner;
        // only its dictionary is exchanged.
        PdfObject o = *this;
        o.m_dict = std::make_shared<const PdfDict>(std::move(entries));
        return o;
    }
    default:
        return *this;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Tokens

void PdfLexer::skipSpace()
{
    const qsizetype n = m_data.size();
    while (m_pos < n) {
        const char c = m_data[m_pos];
        if (pdfsyntax::isSpace(c)) {
            ++m_pos;
        } else if (c == '%') {
            // Stops on the line end itself, which the next round of the outer loop passes over as
            // white space.
            while (m_pos < n && m_data[m_pos] != '\n' && m_data[m_pos] != '\r')
                ++m_pos;
        } else {
            break;
        }
    }
}

// Starts just after the opening parenthesis and ends after the one that matches it. Inner pairs
// belong to the text: (a(b)c) gives a(b)c, with depth going 1, 2, 1. Past m_maxString bytes
// nothing more is stored but reading goes on, so the lexer still lands behind the string and `cut`
// tells of the loss.
void PdfLexer::_literal(Token &token)
{
    QByteArray &out = token.text;
    int depth = 1; // inside the "(" that opened it
    const qsizetype n = m_data.size();
    const auto put = [&](char c) {
        if (out.size() < m_maxString)
            out += c;
        else
            token.cut = true;
    };
    while (m_pos < n) {
        const char c = m_data[m_pos];
        if (c == '(') {
            if (++depth >= 2)
                put('(');
            ++m_pos;
        } else if (c == ')') {
            ++m_pos;
            if (depth <= 1)
                return;
            put(')');
            --depth;
        } else if (c == '\\') {
            // A backslash as the very last byte has nothing to escape, and reading the byte after
            // it would leave the data.
            if (m_pos + 1 >= n) {
                m_pos = n;
                token.unclosed = true;
                return;
            }
            const char e = m_data[m_pos + 1];
            m_pos += 2;
            switch (e) {
            case 'n':
                put('\n');
                break;
            case 'r':
                put('\r');
                break;
            case 't':
                put('\t');
                break;
            case 'b':
                put('\b');
                break;
            case 'f':
                put('\f');
                break;
            // A backslash before a line end joins the two lines and adds nothing. Carriage return
            // and line feed count as one line end; otherwise the line feed would slip into the
            // text.
            case '\r':
                if (m_pos < n && m_data[m_pos] == '\n')
                    ++m_pos;
                break; // line continuation
            case '\n':
                break;
            default:
                if (e >= '0' && e <= '7') {
                    int code = e - '0';
                    // Takes at most three octal digits, the first one included: \053 gives 0, 5,
                    // then 5 × 8 + 3 = 43, a plus sign, and a fourth digit would be plain text.
                    // Values above 255, such as \777, keep their low eight bits.
                    for (int digits = 1; digits < 3 && m_pos < n && m_data[m_pos] >= '0' && m_data[m_pos] <= '7';
                         ++digits, ++m_pos)
                        code = code * 8 + (m_data[m_pos] - '0');
                    put(char(code & 0xFF));
                } else {
                    put(e);
                }
            }
        } else if (c == '\r') {
            // An end of line inside a string is one line feed, however it is written.
            put('\n');
            ++m_pos;
            if (m_pos < n && m_data[m_pos] == '\n')
                ++m_pos;
        } else {
            // Copy the run of plain bytes at once.
            qsizetype j = m_pos;
            while (j < n && m_data[j] != '(' && m_data[j] != ')' && m_data[j] != '\\' && m_data[j] != '\r')
                ++j;
            // Only what still fits is copied, but the position moves past the whole run. The run
            // stops at a carriage return because line ends are rewritten in the branch above.
            const qsizetype room = std::max<qsizetype>(0, m_maxString - out.size());
            if (j - m_pos > room)
                token.cut = true;
            out.append(m_data.sliced(m_pos, std::min(room, j - m_pos)));
            m_pos = j;
        }
    }
    token.unclosed = true;
}

// Starts just after "<". Bytes that are no hex digits are passed over, and a last digit without a
// partner counts as if a 0 followed: <901FA> gives 90, 1F, A0. Without a closing ">" no bytes are
// kept and the lexer goes to the end of the data.
void PdfLexer::_hex(Token &token)
{
    const qsizetype close = m_data.indexOf('>', m_pos);
    if (close < 0) {
        token.unclosed = true;
        m_pos = m_data.size();
        return;
    }
    QByteArray &out = token.text;
    int high = -1;
    for (qsizetype i = m_pos; i < close; ++i) {
        const char c = m_data[i];
        if (!_isHex(c))
            continue;
        if (high < 0) {
            high = _hexValue(c);
            continue;
        }
        if (out.size() < m_maxString)
            out += char(high * 16 + _hexValue(c));
        else
            token.cut = true;
        high = -1;
    }
    if (high >= 0 && out.size() < m_maxString)
        out += char(high * 16);
    m_pos = close + 1;
}

// Skips white space and comments, then looks at one byte to choose the token. Each call moves
// forward by at least one byte until the data ends, and the loops in parseObject count on that to
// finish.
PdfLexer::Token PdfLexer::next()
{
    Token token;
    skipSpace();
    const qsizetype n = m_data.size();
    token.start = m_pos;
    if (m_pos >= n)
        return token;
    const char c = m_data[m_pos];
    switch (c) {
    case '(':
        token.type = Type::string;
        ++m_pos;
        _literal(token);
        return token;
    case '<':
        if (m_pos + 1 < n && m_data[m_pos + 1] == '<') {
            token.type = Type::dictOpen;
            m_pos += 2;
            return token;
        }
        token.type = Type::hexString;
        ++m_pos;
        _hex(token);
        return token;
    case '>':
        if (m_pos + 1 < n && m_data[m_pos + 1] == '>') {
            token.type = Type::dictClose;
            m_pos += 2;
            return token;
        }
        // A single ">" goes on to the stray delimiter case below.
        break;
    case '[':
        token.type = Type::arrayOpen;
        ++m_pos;
        return token;
    case ']':
        token.type = Type::arrayClose;
        ++m_pos;
        return token;
    case '/': {
        token.type = Type::name;
        qsizetype j = m_pos + 1;
        while (j < n && _isRegular(m_data[j]))
            ++j;
        const QByteArrayView raw = m_data.sliced(m_pos + 1, j - m_pos - 1);
        if (raw.contains('#')) {
            for (qsizetype i = 0; i < raw.size(); ++i) {
                // "#" and two hex digits stand for one byte, so /A#20B is the name "A B". A "#"
                // without two hex digits after it stays as written.
                if (raw[i] == '#' && i + 2 < raw.size() && _isHex(raw[i + 1]) && _isHex(raw[i + 2])) {
                    token.text += char(_hexValue(raw[i + 1]) * 16 + _hexValue(raw[i + 2]));
                    i += 2;
                } else {
                    token.text += raw[i];
                }
            }
        } else {
            token.text = raw.toByteArray();
        }
        m_pos = j;
        return token;
    }
    default:
        break;
    }
    if (!_isRegular(c)) {
        // A stray delimiter: ")", ">", "{" or "}" stands as a keyword of its own.
        token.type = Type::keyword;
        token.text = QByteArray(1, c);
        ++m_pos;
        return token;
    }
    qsizetype j = m_pos;
    while (j < n && _isRegular(m_data[j]))
        ++j;
    const QByteArrayView word = m_data.sliced(m_pos, j - m_pos);
    m_pos = j;
    const char first = word[0];
    if (_isDigit(first) || first == '-' || first == '+' || first == '.') {
        bool integer = false;
        if (const auto value = _number(word, integer)) {
            token.type = Type::number;
            token.number = *value;
            token.integer = integer;
            return token;
        }
    }
    token.type = Type::keyword;
    token.text = word.toByteArray();
    return token;
}

// ---------------------------------------------------------------------------------------------------------
// Syntax

namespace pdfsyntax {

// Reads one value, calling itself for the items of arrays and dictionaries. Nothing comes back at
// the end of the data, for a stray closing bracket or for an unknown keyword. That token is used
// up all the same, which lets the loops below step over words they do not know.
std::optional<PdfObject> parseObject(PdfLexer &lexer, bool references, int depth)
{
    using Type = PdfLexer::Type;
    const PdfLexer::Token token = lexer.next();
    switch (token.type) {
    case Type::end:
        return std::nullopt;
    case Type::number:
        // Only the third token tells a reference from a plain number. "12 0 R" becomes a
        // reference; in "12 0 5" the lexer goes back to just after 12, so that 0 and 5 are read as
        // values of their own.
        if (references && token.integer && token.number >= 0) {
            const qsizetype after = lexer.pos();
            const PdfLexer::Token generation = lexer.next();
            if (generation.type == Type::number && generation.integer && generation.number >= 0) {
                const PdfLexer::Token r = lexer.next();
                if (r.type == Type::keyword && r.text == "R" &&
                    token.number <= double(std::numeric_limits<int>::max()) && generation.number <= 65535)
                    return PdfObject::reference({int(token.number), int(generation.number)});
            }
            lexer.seek(after);
        }
        return PdfObject::number(token.number, token.integer);
    case Type::string:
        return PdfObject::string(token.text, false);
    case Type::hexString:
        return PdfObject::string(token.text, true);
    case Type::name:
        return PdfObject::name(token.text);
    case Type::arrayOpen: {
        PdfArray items;
        // Each level of nesting is a call, so the limit keeps deeply nested input from exhausting
        // the stack. What the bracket holds is left unread.
        if (depth >= kMaxNesting)
            return PdfObject::array({});
        while (true) {
            const qsizetype at = lexer.pos();
            const PdfLexer::Token peek = lexer.next();
            if (peek.type == Type::end || peek.type == Type::arrayClose)
                break;
            if (peek.type == Type::keyword && (_isStructureKeyword(peek.text) || peek.text == ">>")) {
                lexer.seek(at);
                break;
            }
            // An array left open inside a dictionary ends here. Going back leaves ">>" for the
            // dictionary: << /A [1 2 >> gives /A the array 1 2 and still closes properly.
            if (peek.type == Type::dictClose) {
                lexer.seek(at);
                break;
            }
            lexer.seek(at);
            if (std::optional<PdfObject> item = parseObject(lexer, references, depth + 1))
                items.push_back(std::move(*item));
        }
        return PdfObject::array(std::move(items));
    }
    case Type::dictOpen: {
        PdfDict entries;
        if (depth >= kMaxNesting)
            return PdfObject::dictionary({});
        while (true) {
            const qsizetype at = lexer.pos();
            const PdfLexer::Token key = lexer.next();
            if (key.type == Type::end || key.type == Type::dictClose)
                break;
            // The word must remain unread: _objectAt looks for "stream" right after the
            // dictionary, and finds it even when the closing ">>" is missing.
            if (key.type == Type::keyword && _isStructureKeyword(key.text)) {
                lexer.seek(at);
                break;
            }
            if (key.type == Type::arrayClose)
                continue;
            if (key.type != Type::name)
                continue; // a key that is no name is passed over
            // Looks one token ahead before reading the value. A key directly before ">>" gets
            // null; before a structure keyword the key is dropped and the keyword is left for the
            // caller.
            const qsizetype valueAt = lexer.pos();
            const PdfLexer::Token peek = lexer.next();
            if (peek.type == Type::dictClose || peek.type == Type::end) {
                entries.emplace_back(key.text, PdfObject());
                break;
            }
            if (peek.type == Type::keyword && _isStructureKeyword(peek.text)) {
                lexer.seek(valueAt);
                break;
            }
            lexer.seek(valueAt);
            // An unknown word in the place of a value is used up and the key gets null, so in "/A
            // foo /B 1" the key /B is still read as a key.
            std::optional<PdfObject> value = parseObject(lexer, references, depth + 1);
            // A later entry of the same key replaces the first, as readers take the last.
            const auto same = std::find_if(entries.begin(), entries.end(),
                                           [&](const auto &entry) { return entry.first == key.text; });
            if (same != entries.end())
                same->second = value.value_or(PdfObject());
            else
                entries.emplace_back(key.text, value.value_or(PdfObject()));
        }
        return PdfObject::dictionary(std::move(entries));
    }
    case Type::keyword:
        if (token.text == "true")
            return PdfObject::boolean(true);
        if (token.text == "false")
            return PdfObject::boolean(false);
        if (token.text == "null")
            return PdfObject();
        return std::nullopt;
    case Type::arrayClose:
    case Type::dictClose:
        return std::nullopt;
    }
    return std::nullopt;
}

// Tests the bounds before converting, as a double outside the range of qint64 has no defined
// conversion. The comparisons include the bounds because the largest qint64 rounds up to 2^63 as a
// double, which no longer fits. Infinities end at the bounds; only NaN gives the fallback.
qint64 clampedInteger(double value, qint64 low, qint64 high, qint64 fallback)
{
    if (std::isnan(value))
        return fallback;
    if (value <= double(low))
        return low;
    if (value >= double(high))
        return high;
    return qint64(value);
}

// The first bytes choose the encoding: FE FF is UTF-16 with the high byte first, FF FE with the
// low byte first, EF BB BF is UTF-8, and anything else goes byte by byte through PDFDocEncoding.
// FE FF 20 AC gives the one character U+20AC. An odd last byte of UTF-16 is dropped.
QString textString(const QByteArray &bytes)
{
    if (bytes.size() >= 2 && quint8(bytes[0]) == 0xFE && quint8(bytes[1]) == 0xFF) {
        QString out;
        out.reserve((bytes.size() - 2) / 2);
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2)
            out += QChar(char16_t((quint8(bytes[i]) << 8) | quint8(bytes[i + 1])));
        return out;
    }
    if (bytes.size() >= 2 && quint8(bytes[0]) == 0xFF && quint8(bytes[1]) == 0xFE) {
        QString out;
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2)
            out += QChar(char16_t((quint8(bytes[i + 1]) << 8) | quint8(bytes[i])));
        return out;
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.sliced(3));
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        // A negative entry means that the table has no glyph for the byte. Printable bytes, line
        // ends and tabs then stand for the character of the same number, and other control bytes
        // are dropped.
        const int index = pdffonttables::kPdfDocEncoding[quint8(c)];
        if (index >= 0)
            out += QChar(pdffonttables::kGlyphNames[index].unicode);
        else if (quint8(c) >= 0x20 || c == '\n' || c == '\r' || c == '\t')
            out += QChar(char16_t(quint8(c)));
    }
    return out;
}

} // namespace pdfsyntax

// ---------------------------------------------------------------------------------------------------------
// The document

PdfDocument::PdfDocument(const QByteArray &file, const PdfLimits &limits) : m_file(file), m_limits(limits)
{
    const qsizetype header = QByteArrayView(m_file).first(std::min(kHeaderBytes, m_file.size())).indexOf("%PDF");
    // Offsets in a file count from its header, so with 10 stray bytes in front an offset of 100
    // means position 110. Without a header in the searched part indexOf gives -1 and the base is
    // 0.
    m_base = std::max<qsizetype>(header, 0);
    _readXref();
    // Only the offsets are scanned at this point, not the object streams: those may be encrypted
    // and can be read only once the handler below exists.
    if (m_cutShort || !m_trailer.get("Root").isReference())
        _scanOffsets(); // a cut file's later definitions, or a trailer found elsewhere

    // The security handler, from the trailer's /Encrypt and the first part of its /ID.
    const PdfObject encrypt = m_trailer.get("Encrypt");
    if (!encrypt.isNull()) {
        // The encryption dictionary's own strings are never encrypted: it is read before the handler exists.
        const PdfObject dict = encrypt.isReference() ? object(encrypt.ref()) : encrypt;
        const PdfObject id = resolve(m_trailer.get("ID"));
        const QByteArray firstId = !id.items().empty() ? resolve(id.items().front()).bytes() : QByteArray();
        // The object number lets _decrypted leave the encryption dictionary alone when it is
        // loaded later. A dictionary written directly in the trailer has no number, and -1 matches
        // no object.
        m_security = std::make_unique<PdfSecurity>(dict, firstId, encrypt.isReference() ? encrypt.ref().number : -1);
        // Objects read before the handler existed were read as they stand: they are read again through it.
        m_cache.clear();
        m_objectStreams.clear();
        // _readXref may already have scanned the object streams without a handler. Resetting the
        // mark makes the call below go through them again, this time decrypted.
        m_streamsScanned = false;
    }
    if (m_scanned)
        _scanStreams();
}

// Stands here, where pdf_crypt.h is included, because destroying the handler needs the complete
// PdfSecurity type.
PdfDocument::~PdfDocument() = default;

bool PdfDocument::encrypted() const
{
    return m_security != nullptr;
}

// Encrypted, but the handler could not be opened. Strings and streams then stay encrypted, and
// pages() returns an empty list.
bool PdfDocument::locked() const
{
    return m_security && !m_security->opened();
}

bool PdfDocument::decrypted() const
{
    return m_security && m_security->opened();
}

// Goes from the section "startxref" names back through the older ones. Entries are added only for
// numbers not yet known, so the newest definition wins and the order of reading matters. If the
// start or the first section cannot be read, the whole file is scanned instead.
void PdfDocument::_readXref()
{
    const QByteArrayView file(m_file);
    // Cut short: no end-of-file mark, or objects after the last one (an update that lost its end).
    const qsizetype eof = file.lastIndexOf("%%EOF");
    if (eof < 0 || file.indexOf("endobj", eof) >= 0 || file.indexOf("endstream", eof) >= 0)
        m_cutShort = true;
    const qsizetype startxref = file.lastIndexOf("startxref");
    if (startxref < 0) {
        _scan();
        return;
    }
    m_xrefExpected = true;
    PdfLexer lexer(file, startxref + 9);
    const PdfLexer::Token offsetToken = lexer.next();
    if (offsetToken.type != PdfLexer::Type::number || offsetToken.number < 0) {
        _scan();
        return;
    }
    // Compared as a double, before the conversion below, since the number in the file may be
    // larger than a qsizetype holds.
    if (offsetToken.number >= double(file.size())) {
        m_cutShort = true; // the cross-reference lies past the end that is left
        _scan();
        return;
    }
    QList<qsizetype> pending{qsizetype(offsetToken.number)}; // below the file size, checked above
    // A /Prev that leads back to a section already read would otherwise go round without end.
    QSet<qsizetype> seen;
    bool first = true;
    while (!pending.isEmpty() && seen.size() < kMaxXrefSections) {
        checkImportCancelled();
        const qsizetype offset = pending.takeFirst();
        if (seen.contains(offset))
            continue;
        seen.insert(offset);
        // The offset is tried as a position in the file first and then as counted from the header,
        // as writers differ when bytes precede it. A failed attempt adds nothing to `pending`.
        bool read = _readXrefSection(offset, pending);
        if (!read && m_base > 0)
            read = _readXrefSection(offset + m_base, pending);
        if (!read) {
            if (first) {
                _scan();
                return;
            }
            break; // an older update that cannot be read: what the newer ones say stands, the scan fills in
        }
        first = false;
    }
    for (auto it = m_xref.cbegin(); it != m_xref.cend(); ++it) {
        if (it->type == XrefEntry::Type::offset && it->offset >= file.size())
            m_cutShort = true; // objects the cross-reference places past the end that is left
    }
}

// Tells the two forms apart by their first token: the word "xref" begins a table, a number begins
// the "n g obj" of a cross-reference stream. False means that no section could be read there, and
// the caller may try another position.
bool PdfDocument::_readXrefSection(qsizetype offset, QList<qsizetype> &pending)
{
    if (offset < 0 || offset >= m_file.size())
        return false;
    PdfLexer lexer(m_file, offset);
    const PdfLexer::Token token = lexer.next();
    if (token.type == PdfLexer::Type::keyword && token.text == "xref")
        return _readXrefTable(lexer.pos(), pending);
    if (token.type == PdfLexer::Type::number)
        return _readXrefStream(offset, pending);
    return false;
}

// Reads subsections of "first count" and then `count` rows, by tokens, so the exact width of a row
// does not matter. With "0 2" and the rows "0000000000 65535 f" and "0000000017 00000 n", object 1
// is placed at 17 plus m_base. At the end of the data the type checks fail, which ends the loop.
bool PdfDocument::_readXrefTable(qsizetype offset, QList<qsizetype> &pending)
{
    using Type = PdfLexer::Type;
    PdfLexer lexer(m_file, offset);
    while (true) {
        checkImportCancelled();
        const PdfLexer::Token start = lexer.next();
        if (start.type == Type::keyword && start.text == "trailer")
            break;
        const PdfLexer::Token count = lexer.next();
        // The sum is checked while still a double, so the conversions to int and the numbers first
        // + k below cannot overflow.
        if (start.type != Type::number || count.type != Type::number || start.number < 0 || count.number < 0 ||
            start.number + count.number > double(kMaxObjects))
            return false;
        const int first = int(start.number);
        const int entries = int(count.number);
        for (int k = 0; k < entries; ++k) {
            const PdfLexer::Token where = lexer.next();
            const PdfLexer::Token generation = lexer.next();
            const PdfLexer::Token kind = lexer.next();
            if (where.type != Type::number || generation.type != Type::number || kind.type != Type::keyword)
                return false;
            if (kind.text != "n" || where.number <= 0)
                continue;
            const int number = first + k;
            if (!m_xref.contains(number))
                m_xref.insert(number, {XrefEntry::Type::offset,
                                       pdfsyntax::clampedInteger(where.number, 0, m_file.size()) + m_base, 0,
                                       int(pdfsyntax::clampedInteger(generation.number, 0, 65535))});
        }
    }
    const std::optional<PdfObject> trailer = pdfsyntax::parseObject(lexer, true);
    if (!trailer || !trailer->isDictionary())
        return false;
    _mergeTrailer(*trailer);
    const PdfObject stream = trailer->get("XRefStm");
    // In a file that has both forms, the stream belongs to this same section. It goes to the front
    // so that its entries are in place before those of the older /Prev section, which would
    // otherwise win.
    if (stream.isInteger())
        pending.prepend(stream.offsetValue());
    const PdfObject previous = trailer->get("Prev");
    if (previous.isNumber())
        pending.append(previous.offsetValue());
    return true;
}

// Reads the rows of a cross-reference stream, three big-endian fields whose widths /W gives. With
// widths 1, 2, 1 the row 01 01 2C 00 says type 1, offset 300, generation 0.
bool PdfDocument::_readXrefStream(qsizetype offset, QList<qsizetype> &pending)
{
    const std::optional<PdfObject> found = _objectAt(offset, -1, false);
    // The object's number is not known here, so it is not checked; the /Type test below makes sure
    // of what was found.
    if (!found || !found->isStream() || !found->get("Type").isName("XRef"))
        return false;
    const PdfObject &xref = *found;
    const PdfStreamData data = streamData(xref);
    // Data that was cut still begins with whole rows, and the row loop stops where the bytes end.
    // Other faults make the section unreadable.
    if (data.status != PdfStreamData::Status::ok && data.status != PdfStreamData::Status::cut)
        return false;
    const PdfArray &w = resolve(xref.get("W")).items();
    if (w.size() < 3)
        return false;
    int widths[3];
    for (int k = 0; k < 3; ++k) {
        widths[k] = resolve(w[size_t(k)]).intValue(-1);
        if (widths[k] < 0 || widths[k] > 8)
            return false;
    }
    const int rowBytes = widths[0] + widths[1] + widths[2];
    if (rowBytes == 0)
        return false;
    QList<std::pair<qint64, qint64>> ranges;
    const PdfArray &index = resolve(xref.get("Index")).items();
    // /Index lists pairs of first number and count; without it the rows run from object 0 up to
    // /Size.
    if (index.size() >= 2) {
        for (size_t k = 0; k + 1 < index.size(); k += 2)
            ranges.append({resolve(index[k]).intValue(-1), resolve(index[k + 1]).intValue(-1)});
    } else {
        ranges.append({0, resolve(xref.get("Size")).intValue(-1)});
    }
    const QByteArrayView bytes(data.bytes);
    qsizetype at = 0;
    for (const auto &[first, count] : ranges) {
        if (first < 0 || count < 0 || first + count > kMaxObjects)
            return false;
        for (qint64 k = 0; k < count && at + rowBytes <= bytes.size(); ++k, at += rowBytes) {
            // A type field of width 0 is left out of the rows, and each entry then counts as type
            // 1, an object at an offset.
            const qint64 type = widths[0] == 0 ? 1 : _bigEndian(bytes, at, widths[0]);
            const qint64 field2 = _bigEndian(bytes, at + widths[0], widths[1]);
            const qint64 field3 = _bigEndian(bytes, at + widths[0] + widths[1], widths[2]);
            const int number = int(first + k);
            if (m_xref.contains(number))
                continue;
            // Type 1 gives an offset and a generation, type 2 the number of an object stream and
            // the index in it; other types place nothing. Offsets are held to the file size, which
            // keeps the addition from overflowing and still lets _readXref notice that the object
            // lies past the end.
            if (type == 1 && field2 > 0)
                m_xref.insert(number,
                              {XrefEntry::Type::offset, qsizetype(std::min<qint64>(field2, m_file.size())) + m_base, 0,
                               int(field3 & 0xFFFF)});
            else if (type == 2 && field2 > 0 && field2 <= std::numeric_limits<int>::max())
                m_xref.insert(number, {XrefEntry::Type::compressed, qsizetype(field2),
                                       int(std::min<qint64>(field3, kMaxObjectStreamObjects)), 0});
        }
    }
    // The dictionary of a cross-reference stream serves as its trailer too.
    _mergeTrailer(xref);
    const PdfObject previous = xref.get("Prev");
    if (previous.isNumber())
        pending.append(previous.offsetValue());
    return true;
}

// Keeps five keys only, each from the first dictionary that has it. Callers must therefore pass
// newer trailers before older ones.
void PdfDocument::_mergeTrailer(const PdfObject &dict)
{
    PdfDict merged = m_trailer.entries();
    for (const auto &entry : dict.entries()) {
        const QByteArray &key = entry.first;
        if (key == "Root" || key == "Encrypt" || key == "ID" || key == "Info" || key == "Size") {
            if (std::none_of(merged.begin(), merged.end(), [&](const auto &known) { return known.first == key; }))
                merged.push_back(entry);
        }
    }
    m_trailer = PdfObject::dictionary(std::move(merged));
}

// The offsets come first: _scanStreams walks the list that _scanOffsets makes and does nothing
// before it exists.
void PdfDocument::_scan()
{
    _scanOffsets();
    _scanStreams();
}

// Searches for the word "obj" and reads backwards over the generation and the number. For "12 0
// obj" it passes a space, "0", a space and "12", and notes object 12 at the position of its "1".
void PdfDocument::_scanOffsets()
{
    if (m_scanned)
        return;
    // Set before the work begins, because reading an object further down can load others, and a
    // failed load asks for a scan again.
    m_scanned = true;
    const QByteArrayView file(m_file);
    QHash<int, XrefEntry> found;
    qsizetype nextCheck = 0;
    for (qsizetype at = file.indexOf("obj"); at >= 0; at = file.indexOf("obj", at + 3)) {
        if (at >= nextCheck) {
            checkImportCancelled();
            // One check for cancellation per 2^20 bytes (1 MiB), so that a file full of matches
            // does not pay for one at each.
            nextCheck = at + (qsizetype(1) << 20);
        }
        if (at + 3 < file.size() && _isRegular(file[at + 3]))
            continue; // "object", "objstm"
        qsizetype i = at - 1;
        // Also passes over "endobj", which has a letter before its "obj".
        if (i < 0 || !pdfsyntax::isSpace(file[i]))
            continue;
        while (i >= 0 && pdfsyntax::isSpace(file[i]))
            --i;
        const qsizetype generationEnd = i + 1;
        while (i >= 0 && _isDigit(file[i]))
            --i;
        if (i + 1 == generationEnd || i < 0 || !pdfsyntax::isSpace(file[i]))
            continue;
        while (i >= 0 && pdfsyntax::isSpace(file[i]))
            --i;
        const qsizetype numberEnd = i + 1;
        while (i >= 0 && _isDigit(file[i]))
            --i;
        // Nine digits at most, so the number fits an int: 999999999 is below 2147483647. A regular
        // character directly before the digits means that they are the tail of some other word.
        if (i + 1 == numberEnd || numberEnd - (i + 1) > 9 || (i >= 0 && _isRegular(file[i])))
            continue;
        const int number = QByteArrayView(file.sliced(i + 1, numberEnd - i - 1)).toInt();
        if (found.size() >= kMaxObjects)
            break;
        found.insert(number, {XrefEntry::Type::offset, i + 1, 0, 0}); // a later definition replaces an earlier
    }

    // The scanned offsets replace wrong ones of the cross-reference; compressed entries stay.
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        const auto known = m_xref.constFind(it.key());
        if (known == m_xref.cend() || known->type == XrefEntry::Type::offset)
            m_xref.insert(it.key(), *it);
    }
    // Objects cached so far may have been read through offsets that the scan has just replaced.
    m_cache.clear();
    m_scannedOffsets.clear();
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        m_scannedOffsets.append({it.key(), it->offset});
    // A hash has no order of its own. _scannedHead needs file order to end each object at the next
    // one, and the searches for the last trailer or catalog need it to go from the back.
    std::sort(m_scannedOffsets.begin(), m_scannedOffsets.end(),
              [](const auto &a, const auto &b) { return a.second < b.second; });

    // The trailers the file still holds, the last one first: trailer dictionaries and cross-reference streams.
    for (qsizetype k = m_scannedOffsets.size() - 1; k >= 0; --k) {
        checkImportCancelled();
        // A look at the first 1024 bytes spares parsing each object of the file.
        if (!_scannedHead(k, 1024).contains("/XRef"))
            continue;
        const auto [number, offset] = m_scannedOffsets[k];
        const std::optional<PdfObject> o = _objectAt(offset, number, true);
        if (o && o->isStream() && o->get("Type").isName("XRef"))
            _mergeTrailer(*o);
    }
    // Position 0 needs its own case: lastIndexOf takes a start of -1 as the last byte, so
    // searching on from 0 - 1 would begin again at the end and never finish.
    for (qsizetype at = file.lastIndexOf("trailer"); at >= 0; at = at > 0 ? file.lastIndexOf("trailer", at - 1) : -1) {
        checkImportCancelled();
        PdfLexer lexer(file, at + 7);
        const std::optional<PdfObject> trailer = pdfsyntax::parseObject(lexer, true);
        if (trailer && trailer->isDictionary())
            _mergeTrailer(*trailer);
    }
}

// The view ends at the next scanned object, or after `limit` bytes, so a key found in it cannot
// come from the neighbour. `index` must be a valid position in m_scannedOffsets.
QByteArrayView PdfDocument::_scannedHead(qsizetype index, qsizetype limit) const
{
    const qsizetype offset = m_scannedOffsets[index].second;
    const qsizetype end = index + 1 < m_scannedOffsets.size() ? m_scannedOffsets[index + 1].second : m_file.size();
    return QByteArrayView(m_file).sliced(
        offset, std::clamp<qsizetype>(std::min(end - offset, limit), 0, m_file.size() - offset));
}

void PdfDocument::_scanStreams()
{
    if (m_streamsScanned || !m_scanned)
        return;
    // Set first, because loading an object stream can fail and ask for a scan itself, which must
    // not start this loop again.
    m_streamsScanned = true;
    // Objects inside object streams that no cross-reference placed.
    for (qsizetype k = 0; k < m_scannedOffsets.size(); ++k) {
        checkImportCancelled();
        if (!_scannedHead(k, 1024).contains("/ObjStm"))
            continue;
        const int number = m_scannedOffsets[k].first;
        if (const ObjectStream *stream = _objectStream(number)) {
            for (qsizetype i = 0; i < stream->offsets.size(); ++i) {
                const int inner = stream->offsets[i].first;
                if (!m_xref.contains(inner))
                    m_xref.insert(inner, {XrefEntry::Type::compressed, number, int(i), 0});
            }
        }
    }
    if (!m_trailer.get("Root").isReference()) {
        // No trailer names the catalog: the last catalog the file holds stands for it.
        for (qsizetype k = m_scannedOffsets.size() - 1; k >= 0; --k) {
            checkImportCancelled();
            if (!_scannedHead(k, 256).contains("/Catalog"))
                continue;
            const int number = m_scannedOffsets[k].first;
            const PdfObject o = object({number, 0});
            if (o.get("Type").isName("Catalog")) {
                _mergeTrailer(PdfObject::dictionary({{"Root", PdfObject::reference({number, 0})}}));
                break;
            }
        }
    }
}

// Reads "n g obj" and the value after it, as written and not yet decrypted. With checkNumber, an
// object of another number gives nothing, so _load learns that an offset was stale and falls back
// to the scan. A dictionary followed by "stream" becomes a stream object.
std::optional<PdfObject> PdfDocument::_objectAt(qsizetype offset, int number, bool checkNumber)
{
    using Type = PdfLexer::Type;
    if (offset < 0 || offset >= m_file.size())
        return std::nullopt;
    PdfLexer lexer(m_file, offset);
    const PdfLexer::Token n = lexer.next();
    const PdfLexer::Token g = lexer.next();
    const PdfLexer::Token obj = lexer.next();
    if (n.type != Type::number || g.type != Type::number || obj.type != Type::keyword || obj.text != "obj")
        return std::nullopt;
    if (checkNumber && pdfsyntax::clampedInteger(n.number, -1, std::numeric_limits<int>::max()) != number)
        return std::nullopt;
    std::optional<PdfObject> value = pdfsyntax::parseObject(lexer, true);
    // The object is there but holds no readable value. That counts as null, not as a missing
    // object, so it sets off no search of the file.
    if (!value)
        return PdfObject();
    if (!value->isDictionary())
        return value;
    const qsizetype afterDict = lexer.pos();
    const PdfLexer::Token keyword = lexer.next();
    if (keyword.type != Type::keyword || keyword.text != "stream") {
        lexer.seek(afterDict);
        return value;
    }
    const QByteArrayView file(m_file);
    qsizetype start = lexer.pos();
    // Passes over the one line end after "stream", which is not data; left in, it would be the
    // first byte given to the filters.
    if (start < file.size() && file[start] == '\r')
        ++start;
    if (start < file.size() && file[start] == '\n')
        ++start;
    // The declared length, when the data ends there ("endstream" follows after white space).
    const PdfObject lengthValue = value->get("Length");
    qsizetype length = -1;
    if (lengthValue.isNumber()) {
        // The length may be an object of its own, read here through object(). A reference to the
        // very stream being read could not be answered and is ignored, which leaves the search for
        // "endstream".
        length = lengthValue.offsetValue(-1);
    } else if (lengthValue.isReference() && lengthValue.ref().number != number) {
        length = object(lengthValue.ref()).offsetValue(-1);
    }
    // Subtracting from the file size, not adding to `start`, keeps a huge declared length from
    // overflowing.
    if (length >= 0 && length <= file.size() - start) {
        qsizetype end = start + length;
        while (end < file.size() && pdfsyntax::isSpace(file[end]))
            ++end;
        if (file.sliced(end).startsWith("endstream"))
            return PdfObject::stream(value->entries(), start, length, false);
    }
    // A wrong or missing length: the data runs to the next "endstream", less the end of line before it.
    const qsizetype end = file.indexOf("endstream", start);
    if (end < 0)
        return PdfObject::stream(value->entries(), start, file.size() - start, true);
    // Takes off one line end at most. With data from 100, "endstream" at 112 and a carriage return
    // and line feed before it, `stop` becomes 110 and the length 10.
    qsizetype stop = end;
    if (stop > start && file[stop - 1] == '\n')
        --stop;
    if (stop > start && file[stop - 1] == '\r')
        --stop;
    return PdfObject::stream(value->entries(), start, stop - start, false);
}

// Unpacks an object stream and keeps it. An empty entry means that the stream is being read or
// could not be, and gives null. The pointer leads into m_objectStreams, so use it before another
// stream is read or the map is cleared.
const PdfDocument::ObjectStream *PdfDocument::_objectStream(int number)
{
    if (const auto it = m_objectStreams.constFind(number); it != m_objectStreams.cend())
        return it->data.isNull() && it->offsets.isEmpty() ? nullptr : &*it;
    m_objectStreams.insert(number, {}); // read once, and never within its own reading
    const PdfObject stream = object({number, 0});
    if (!stream.isStream() || !stream.get("Type").isName("ObjStm"))
        return nullptr;
    PdfStreamData data = streamData(stream);
    // Damaged data is taken as well, since the part that was decoded may still hold whole objects;
    // positions past its end are refused in _fromObjectStream.
    if (data.status != PdfStreamData::Status::ok && data.status != PdfStreamData::Status::cut &&
        data.status != PdfStreamData::Status::damaged)
        return nullptr;
    ObjectStream parsed;
    parsed.data = std::move(data.bytes);
    const int count = std::min(resolve(stream.get("N")).intValue(0), kMaxObjectStreamObjects);
    parsed.first = resolve(stream.get("First")).intValue(-1);
    if (count <= 0 || parsed.first < 0 || parsed.first > parsed.data.size())
        return nullptr;
    PdfLexer lexer(parsed.data);
    // The data opens with pairs of object number and offset, the offset counted from /First: "11 0
    // 12 25" puts object 12 at first + 25. A pair that reaches past /First is no longer part of
    // this list, so reading stops there.
    for (int k = 0; k < count; ++k) {
        const PdfLexer::Token objectNumber = lexer.next();
        const PdfLexer::Token offset = lexer.next();
        if (objectNumber.type != PdfLexer::Type::number || offset.type != PdfLexer::Type::number ||
            lexer.pos() > parsed.first)
            break;
        parsed.offsets.append({int(pdfsyntax::clampedInteger(objectNumber.number, -1, std::numeric_limits<int>::max())),
                               pdfsyntax::clampedInteger(offset.number, 0, parsed.data.size())});
    }
    if (parsed.offsets.isEmpty())
        return nullptr;
    return &*m_objectStreams.insert(number, std::move(parsed));
}

PdfObject PdfDocument::_fromObjectStream(int streamNumber, int index, int number)
{
    const ObjectStream *stream = _objectStream(streamNumber);
    if (!stream)
        return {};
    // The index the cross-reference gives, else wherever the stream lists the number.
    qsizetype at = -1;
    if (index >= 0 && index < stream->offsets.size() && stream->offsets[index].first == number)
        at = stream->offsets[index].second;
    for (qsizetype k = 0; at < 0 && k < stream->offsets.size(); ++k) {
        if (stream->offsets[k].first == number)
            at = stream->offsets[k].second;
    }
    if (at < 0 || stream->first + at >= stream->data.size())
        return {};
    PdfLexer lexer(stream->data, stream->first + at);
    return pdfsyntax::parseObject(lexer, true).value_or(PdfObject());
}

PdfObject PdfDocument::_load(int number)
{
    const auto entry = m_xref.constFind(number);
    if (entry != m_xref.cend()) {
        // A copy, because reading the object can start a scan that adds to m_xref, after which the
        // iterator may no longer hold.
        const XrefEntry e = *entry;
        if (e.type == XrefEntry::Type::compressed) {
            // Returned without _decrypted: streamData has already decrypted the stream around it,
            // and its strings must not be decrypted twice. An entry that places an object inside
            // itself is passed over.
            if (e.offset != number)
                return _fromObjectStream(int(e.offset), e.index, number);
        } else if (std::optional<PdfObject> o = _objectAt(e.offset, number, true)) {
            return _decrypted(*o, {number, e.generation});
        }
    }
    // The entry was missing or led nowhere, so the rest of the file is searched and the lookup
    // repeated once. _scan leaves both marks set, so the repeated call cannot come here again.
    if (!m_scanned || !m_streamsScanned) {
        _scan();
        return _load(number);
    }
    return {};
}

// Decrypts strings now, but leaves stream data to streamData. The owner is set for that purpose:
// decryptStream needs the object's number and generation, which the stream's dictionary does not
// say.
PdfObject PdfDocument::_decrypted(const PdfObject &object, PdfRef ref) const
{
    PdfObject o = object;
    if (o.isStream())
        o.setOwner(ref);
    if (!m_security || !m_security->opened() || ref.number == m_security->dictionaryNumber())
        return o;
    return o.withStrings([&](const QByteArray &bytes) { return m_security->decryptString(bytes, ref); });
}

// Returns an object from the cache or loads it; the cache goes by number alone. While an object
// loads, its number is in m_loading, and asking for it again, as a loop of references would, gives
// null at once without caching that answer.
PdfObject PdfDocument::object(PdfRef ref)
{
    if (const auto it = m_cache.constFind(ref.number); it != m_cache.cend())
        return *it;
    if (m_loading.contains(ref.number) || m_loading.size() > kMaxReferenceChain * 4)
        return {}; // an object whose reading needs itself
    m_loading.insert(ref.number);
    PdfObject o;
    try {
        o = _load(ref.number);
    } catch (...) {
        // If the number stayed marked after an exception, later requests for the object would be
        // taken for a loop and get null.
        m_loading.remove(ref.number);
        throw;
    }
    m_loading.remove(ref.number);
    // Null results are kept too, so a missing object is searched for only once.
    if (m_cache.size() < kMaxObjects)
        m_cache.insert(ref.number, o);
    return o;
}

// Never returns a reference: a chain still unfinished after 32 steps, such as two objects that
// point at each other, ends as null.
PdfObject PdfDocument::resolve(const PdfObject &value)
{
    PdfObject o = value;
    for (int k = 0; k < kMaxReferenceChain && o.isReference(); ++k)
        o = object(o.ref());
    return o.isReference() ? PdfObject() : o;
}

PdfObject PdfDocument::get(const PdfObject &dictionary, QByteArrayView key)
{
    return resolve(dictionary.get(key));
}

QList<int> PdfDocument::objectNumbers()
{
    // The scan adds objects that the cross-reference does not list, which the search for stray
    // pages in pages() depends on.
    if (!m_scanned)
        _scan();
    QList<int> numbers = m_xref.keys();
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Walks the tree depth first, so pages are added in reading order. `seen` holds the numbers of
// nodes already reached: a kid listed twice is taken once, and a loop ends. Kids written in place
// have no number, and the depth limit covers them.
void PdfDocument::_findPages(const PdfObject &node, const PdfObject &resources, int depth, QSet<int> &seen,
                             QList<PdfPage> &pages)
{
    checkImportCancelled();
    if (depth > kMaxPageTreeDepth || pages.size() >= kMaxPages)
        return;
    const PdfObject dict = resolve(node);
    if (!dict.isDictionary())
        return;
    const PdfObject own = get(dict, "Resources");
    // A node's own resources replace the inherited ones as a whole; the two are not merged.
    const PdfObject inherited = own.isDictionary() ? own : resources;
    const PdfObject kids = get(dict, "Kids");
    // Having /Kids makes a node an inner one even when its /Type is missing or odd, unless it says
    // that it is a page. In the same way, a dictionary without kids counts as a page unless its
    // /Type is /Pages.
    if (kids.isArray() && !dict.get("Type").isName("Page")) {
        for (const PdfObject &kid : kids.items()) {
            if (kid.isReference()) {
                if (seen.contains(kid.ref().number))
                    continue;
                seen.insert(kid.ref().number);
            }
            _findPages(kid, inherited, depth + 1, seen, pages);
        }
        return;
    }
    if (dict.get("Type").isName("Pages"))
        return; // a node of the tree without kids
    pages.append({dict, inherited});
}

QList<PdfPage> PdfDocument::pages()
{
    QList<PdfPage> pages;
    if (locked())
        return pages;
    const PdfObject catalog = get(m_trailer, "Root");
    const PdfObject root = get(catalog, "Pages");
    if (root.isDictionary()) {
        QSet<int> seen;
        // The root counts as reached from the start, so a kid that points back to it is not walked
        // again.
        if (catalog.get("Pages").isReference())
            seen.insert(catalog.get("Pages").ref().number);
        _findPages(root, {}, 0, seen, pages);
    }
    if (!pages.isEmpty())
        return pages;
    m_structureBroken = true;
    // No tree to follow: the page objects the file holds, each with the resources it has or its parents give.
    for (int number : objectNumbers()) {
        checkImportCancelled();
        // These pages come in the order of their object numbers, which need not be the order in
        // which they are read.
        const PdfObject o = object({number, 0});
        if (!o.isDictionary() || !o.get("Type").isName("Page"))
            continue;
        PdfObject resources = get(o, "Resources");
        PdfObject parent = get(o, "Parent");
        // Climbs until some parent gives resources. The limit also ends a chain of parents that
        // runs in a circle.
        for (int k = 0; k < kMaxPageTreeDepth && !resources.isDictionary() && parent.isDictionary(); ++k) {
            resources = get(parent, "Resources");
            parent = get(parent, "Parent");
        }
        pages.append({o, resources});
        if (pages.size() >= kMaxPages)
            break;
    }
    return pages;
}

// Copies the stream's bytes from the file, decrypts them and runs the filters in the order listed,
// each on the output of the one before. Nothing is cached: each call decodes again and counts
// again toward the document's total.
PdfStreamData PdfDocument::streamData(const PdfObject &stream)
{
    PdfStreamData result;
    if (!stream.isStream()) {
        result.status = PdfStreamData::Status::damaged;
        return result;
    }
    const qsizetype start = std::clamp<qsizetype>(stream.streamStart(), 0, m_file.size());
    const qsizetype length = std::clamp<qsizetype>(stream.streamLength(), 0, m_file.size() - start);
    QByteArray data = QByteArray(m_file.constData() + start, length);

    PdfObject filters = resolve(stream.get("Filter"));
    PdfObject parameters = resolve(stream.get("DecodeParms"));
    // A single filter is written without an array. Wrapping it and its parameters lets the loop
    // below pair them by index in both cases.
    if (filters.isName()) {
        filters = PdfObject::array({filters});
        parameters = PdfObject::array({parameters});
    }
    bool identityCrypt = false;
    for (const PdfObject &f : filters.items()) {
        if (resolve(f).isName("Crypt"))
            identityCrypt = true; // a stream that names its own crypt filter: only Identity is met in practice
    }
    const bool xref = stream.get("Type").isName("XRef");
    // Cross-reference streams are not encrypted in PDF, as they are needed to find the encryption
    // dictionary. Metadata stays as it is when the handler says that it was left plain. Decryption
    // must come before the filters, since a file is encrypted after compression.
    if (m_security && m_security->opened() && !xref && !identityCrypt &&
        !(stream.get("Type").isName("Metadata") && !m_security->encryptsMetadata()))
        data = m_security->decryptStream(data, stream.owner());

    // The cap is the smaller of the limit for one stream and what is left for the whole document:
    // with 100 bytes in total and 90 used, a stream may give at most 10, however large its own
    // limit.
    const qsizetype allowedTotal = std::max<qsizetype>(0, m_limits.maxTotalBytes - m_decodedTotal);
    const qsizetype cap = std::min(m_limits.maxStreamBytes, allowedTotal);
    const PdfArray &list = filters.items();
    for (size_t k = 0; k < list.size(); ++k) {
        const PdfObject filter = resolve(list[k]);
        const PdfObject parms = k < parameters.items().size() ? resolve(parameters.items()[k]) : PdfObject();
        const QByteArray &name = filter.bytes();
        PdfFilterResult decoded;
        if (name == "FlateDecode" || name == "Fl") {
            decoded = pdfFlateDecode(data, cap);
        } else if (name == "LZWDecode" || name == "LZW") {
            const PdfObject early = resolve(parms.get("EarlyChange"));
            decoded = pdfLzwDecode(data, early.isNumber() ? early.intValue(1) : 1, cap);
        } else if (name == "ASCII85Decode" || name == "A85") {
            decoded = pdfAscii85Decode(data, cap);
        } else if (name == "ASCIIHexDecode" || name == "AHx") {
            decoded = pdfAsciiHexDecode(data, cap);
        } else if (name == "RunLengthDecode" || name == "RL") {
            decoded = pdfRunLengthDecode(data, cap);
        } else if (name == "Crypt") {
            continue;
        } else {
            result.status = PdfStreamData::Status::unsupported;
            return result;
        }
        // Only Flate and LZW have predictors. The rows are restored after decompression, with 1
        // color, 8 bits and 1 column where the dictionary is silent; a predictor of 1 means that
        // there is nothing to undo.
        if ((name == "FlateDecode" || name == "Fl" || name == "LZWDecode" || name == "LZW") && parms.isDictionary()) {
            PdfPredictor predictor;
            predictor.predictor = get(parms, "Predictor").intValue(1);
            predictor.colors = get(parms, "Colors").intValue(1);
            predictor.bitsPerComponent = get(parms, "BitsPerComponent").intValue(8);
            predictor.columns = get(parms, "Columns").intValue(1);
            if (predictor.predictor > 1) {
                if (std::optional<QByteArray> plain = pdfUnpredict(decoded.bytes, predictor))
                    decoded.bytes = std::move(*plain);
                else
                    decoded.status = PdfFilterStatus::damaged;
            }
        }
        data = std::move(decoded.bytes);
        if (decoded.status == PdfFilterStatus::overLimit) {
            result.status = PdfStreamData::Status::overLimit;
            return result;
        }
        if (decoded.status == PdfFilterStatus::damaged || decoded.status == PdfFilterStatus::cutShort) {
            // A later filter of the chain would read garbage: what came before the fault is kept only when
            // it is the last filter's output.
            const bool last = k + 1 == list.size();
            // A fault counts as a cut, not as damage, when the stream already ran off the end of
            // the file, since the missing bytes explain it.
            result.status = stream.streamCut() || decoded.status == PdfFilterStatus::cutShort
                                ? PdfStreamData::Status::cut
                                : PdfStreamData::Status::damaged;
            if (last)
                result.bytes = std::move(data);
            m_decodedTotal += result.bytes.size();
            return result;
        }
    }
    // The filters keep to the cap themselves; this catches data that went through none of them,
    // such as a stream without a /Filter.
    if (data.size() > cap) {
        result.status = PdfStreamData::Status::overLimit;
        return result;
    }
    m_decodedTotal += data.size();
    result.bytes = std::move(data);
    if (stream.streamCut())
        result.status = PdfStreamData::Status::cut;
    return result;
}
