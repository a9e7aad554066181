#include "platform/json/Parsers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/Strings.h"
#include "platform/json/Lexical.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::json::detail {

namespace {

// Bytes that end a plain run inside a string: the quote, the backslash,
// control characters and the lead of any multi-byte sequence.
constexpr std::array<bool, 256> kStopsRun = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[c] = true;
    for (int c = 0x80; c < 0x100; ++c) t[c] = true;
    t['"'] = true;
    t['\\'] = true;
    return t;
}();

// Objects are sized from the last one closed at their depth, in this text or
// an earlier one on the thread (records in a list, and the answers of one
// server, tend to have the same shape), up to this many members.
constexpr std::size_t kMaxSizeHint = 64;
// What a thread keeps between texts: the sizes for the first depths, a
// buffer for escaped strings and the (emptied) stack of array elements.
constexpr std::size_t kKeptLevels = 32;
constexpr std::size_t kKeptText = 64 * 1024;

inline bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// The first byte from p that ends a plain run, or end.
inline const char* skipPlain(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(' ');
    while (end - p >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // A signed compare: bytes from 0x80 up count as below the space too.
        const __m128i stop =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash)), _mm_cmplt_epi8(x, space));
        if (const int mask = _mm_movemask_epi8(stop)) return p + std::countr_zero(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        // Eight bytes at once; the lowest flagged byte is always a true stop.
        constexpr std::uint64_t ones = 0x0101010101010101ull;
        constexpr std::uint64_t highs = 0x8080808080808080ull;
        while (end - p >= 8) {
            std::uint64_t x;
            std::memcpy(&x, p, 8);
            const std::uint64_t quotes = x ^ (ones * '"');
            const std::uint64_t backslashes = x ^ (ones * '\\');
            const std::uint64_t flagged = ((quotes - ones) & ~quotes) | ((backslashes - ones) & ~backslashes) |
                                          ((x - ones * ' ') & ~x) | x;
            if (const std::uint64_t mask = flagged & highs) return p + std::countr_zero(mask) / 8;
            p += 8;
        }
    }
    while (p != end && !kStopsRun[static_cast<unsigned char>(*p)]) ++p;
    return p;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(c | 0x20);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Four hex digits at p (which has at least four bytes), or -1.
int hex4(const char* p) {
    int v = 0;
    for (int i = 0; i < 4; ++i) {
        int d = hexDigit(p[i]);
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

// Past one well-formed UTF-8 sequence whose lead byte (>= 0x80) is at p, or
// nullptr: no overlong forms, no encoded surrogates, nothing above U+10FFFF.
const char* skipUtf8(const char* p, const char* end) {
    auto lead = static_cast<unsigned char>(*p);
    std::ptrdiff_t tail;
    unsigned char lo = 0x80, hi = 0xBF;
    if (lead < 0xC2) {
        return nullptr;
    } else if (lead < 0xE0) {
        tail = 1;
    } else if (lead < 0xF0) {
        tail = 2;
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
    } else if (lead < 0xF5) {
        tail = 3;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    } else {
        return nullptr;
    }
    if (end - p <= tail) return nullptr;
    auto second = static_cast<unsigned char>(p[1]);
    if (second < lo || second > hi) return nullptr;
    for (std::ptrdiff_t i = 2; i <= tail; ++i)
        if ((static_cast<unsigned char>(p[i]) & 0xC0) != 0x80) return nullptr;
    return p + tail + 1;
}

}  // namespace

class OwnParser {
public:
    OwnParser(std::string_view text, Reader::Mode mode, std::size_t maxDepth)
        : _p(text.data()),
          _end(text.data() + text.size()),
          _mode(mode),
          _maxDepth(maxDepth),
          _levels(kept().levels),
          _text(kept().text),
          _items(kept().items) {}

    ~OwnParser() {
        _items.clear();
        if (_levels.size() > kKeptLevels) {
            _levels.resize(kKeptLevels);
            _levels.shrink_to_fit();
        }
        if (_text.capacity() > kKeptText) std::string().swap(_text);
    }

    OwnParser(const OwnParser&) = delete;
    OwnParser& operator=(const OwnParser&) = delete;

    // Whether an escape of a lone surrogate ended a failed reading.
    bool endedAtLoneSurrogate() const { return _loneSurrogate; }

    bool parse(Value& root) {
        // A byte order mark is skipped, but only as the very first bytes.
        if (_end - _p >= 3 && std::memcmp(_p, "\xEF\xBB\xBF", 3) == 0) _p += 3;
        skipSpace();
        if (_p == _end) return false;
        if (_mode == Reader::Mode::ObjectOrArray && *_p != '{' && *_p != '[') return false;

        // Values are built in place: an object gets no new member while a
        // child of it is open, so its slots stay where they are. Elements of
        // open arrays wait in _items, whose slots never move, and go to an
        // array of their exact size when it closes (so that big arrays are
        // not grown and copied a bit at a time).
        Value* target = &root;
        _levels.reserve(16);
        for (;;) {
            skipSpace();
            if (_p == _end) return false;
            const char c = *_p;
            if (c == '{' || c == '[') {
                if (_depth >= _maxDepth) return false;
                ++_p;
                skipSpace();
                if (_levels.size() == _depth) _levels.emplace_back();
                Level& level = _levels[_depth];
                if (c == '{') {
                    Object* object = &target->_v.emplace<Object>();
                    if (_p != _end && *_p == '}') {
                        ++_p;
                    } else {
                        object->reserve(std::min(level.objectHint, kMaxSizeHint));
                        level.object = object;
                        level.array = nullptr;
                        level.keys = 0;
                        ++_depth;
                        if (!member(level, target)) return false;
                        continue;
                    }
                } else {
                    Array* array = &target->_v.emplace<Array>();
                    if (_p != _end && *_p == ']') {
                        ++_p;
                    } else {
                        level.array = array;
                        level.first = _items.size();
                        ++_depth;
                        target = &_items.emplace_back();
                        continue;
                    }
                }
            } else if (!scalar(*target)) {
                return false;
            }

            // A value is complete: close containers until the next value.
            for (;;) {
                skipSpace();
                if (_depth == 0) return _p == _end;
                if (_p == _end) return false;
                Level& top = _levels[_depth - 1];
                const char s = *_p++;
                if (s == ',') {
                    if (top.array) {
                        target = &_items.emplace_back();
                    } else {
                        skipSpace();
                        if (!member(top, target)) return false;
                    }
                    break;
                }
                if (top.array) {
                    if (s != ']') return false;
                    const auto first = _items.begin() + static_cast<std::ptrdiff_t>(top.first);
                    top.array->assign(std::make_move_iterator(first), std::make_move_iterator(_items.end()));
                    _items.erase(first, _items.end());
                } else {
                    if (s != '}') return false;
                    top.objectHint = top.object->size();
                }
                --_depth;
            }
        }
    }

private:
    // The open container at one depth (an object or an array), and the size
    // of the last object closed there.
    struct Level {
        Object* object = nullptr;
        Array* array = nullptr;
        std::uint64_t keys = 0;  // keyBit() of every key so far
        std::size_t objectHint = 0;
        std::size_t first = 0;  // where an array's elements start in _items
    };

    void skipSpace() {
        while (_p != _end && static_cast<unsigned char>(*_p) <= ' ' && isSpace(*_p)) ++_p;
    }

    // `"key" :` and the slot for its value (a repeated key keeps its first
    // place, as with Object::set).
    bool member(Level& level, Value*& slot) {
        if (_p == _end || *_p != '"') return false;
        ++_p;
        std::string_view key;
        if (!string(key)) return false;
        skipSpace();
        if (_p == _end || *_p != ':') return false;
        ++_p;
        const std::uint64_t bit = keyBit(key);
        slot = &level.object->claim(key, (level.keys & bit) != 0);
        level.keys |= bit;
        return true;
    }

    bool scalar(Value& out) {
        switch (*_p) {
            case '"': {
                ++_p;
                std::string_view s;
                if (!string(s)) return false;
                out._v.emplace<std::string>(s);
                return true;
            }
            case 't':
                if (!literal("true", 4)) return false;
                out._v.emplace<bool>(true);
                return true;
            case 'f':
                if (!literal("false", 5)) return false;
                out._v.emplace<bool>(false);
                return true;
            case 'n':
                if (!literal("null", 4)) return false;
                out._v.emplace<std::monostate>();
                return true;
            default: return number(out);
        }
    }

    bool literal(const char* word, std::size_t size) {
        if (static_cast<std::size_t>(_end - _p) < size || std::memcmp(_p, word, size) != 0) return false;
        _p += size;
        return true;
    }

    // After the opening quote: the text up to the closing quote, unescaped;
    // a view of the input when it has no escapes, else of _text (until the
    // next string). Leaves _p past the closing quote.
    bool string(std::string_view& out) {
        const char* p = _p;
        const char* run = p;
        bool escaped = false;
        for (;;) {
            p = skipPlain(p, _end);
            if (p == _end) return false;
            const auto c = static_cast<unsigned char>(*p);
            if (c == '"') {
                if (escaped) {
                    _text.append(run, p);
                    out = _text;
                } else {
                    out = std::string_view(run, static_cast<std::size_t>(p - run));
                }
                _p = p + 1;
                return true;
            }
            if (c >= 0x80) {
                p = skipUtf8(p, _end);
                if (!p) return false;
                continue;
            }
            if (c != '\\') return false;  // a control character
            if (!escaped) {
                _text.clear();
                escaped = true;
            }
            _text.append(run, p);
            if (!escape(++p, _text)) return false;
            run = p;
        }
    }

    // After the backslash; appends the character and moves p past it.
    bool escape(const char*& p, std::string& out) {
        if (p == _end) return false;
        switch (*p++) {
            case '"': out += '"'; return true;
            case '\\': out += '\\'; return true;
            case '/': out += '/'; return true;
            case 'b': out += '\b'; return true;
            case 'f': out += '\f'; return true;
            case 'n': out += '\n'; return true;
            case 'r': out += '\r'; return true;
            case 't': out += '\t'; return true;
            case 'u': break;
            default: return false;
        }
        if (_end - p < 4) return false;
        int cp = hex4(p);
        if (cp < 0) return false;
        p += 4;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return loneSurrogate();
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // Only a low surrogate may follow a high one.
            if (_end - p < 6 || p[0] != '\\' || p[1] != 'u') return loneSurrogate();
            int low = hex4(p + 2);
            if (low < 0) return false;
            if (low < 0xDC00 || low > 0xDFFF) return loneSurrogate();
            p += 6;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        base::appendUtf8(out, static_cast<char32_t>(cp));
        return true;
    }

    // Fails the reading, which ends at a lone surrogate.
    bool loneSurrogate() {
        _loneSurrogate = true;
        return false;
    }

    bool number(Value& out) {
        Number n;
        _p = readNumber(_p, _end, n);
        if (!_p) return false;
        if (n.integral) out._v.emplace<std::int64_t>(n.integer);
        else out._v.emplace<double>(n.real);
        return true;
    }

    const char* _p;
    const char* const _end;
    const Reader::Mode _mode;
    const std::size_t _maxDepth;
    struct Kept {
        std::vector<Level> levels;
        std::string text;
        std::deque<Value> items;
    };
    static Kept& kept() {
        thread_local Kept k;
        return k;
    }

    bool _loneSurrogate = false;
    std::vector<Level>& _levels;  // by depth; only the first _depth are open
    std::size_t _depth = 0;
    std::string& _text;
    std::deque<Value>& _items;
};

std::optional<Value> parseOwn(std::string_view text, Reader::Mode mode, std::size_t maxDepth) {
    Value root;
    if (!OwnParser(text, mode, maxDepth).parse(root)) return std::nullopt;
    return root;
}

std::optional<Value> parseOwn(std::string_view text, Reader::Mode mode, std::size_t maxDepth, bool& loneSurrogate) {
    Value root;
    OwnParser parser(text, mode, maxDepth);
    loneSurrogate = false;
    if (parser.parse(root)) return root;
    loneSurrogate = parser.endedAtLoneSurrogate();
    return std::nullopt;
}

}  // namespace platform::json::detail
