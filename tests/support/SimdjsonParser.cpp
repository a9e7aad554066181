#include "tests/support/SimdjsonParser.h"

#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/json/Lexical.h"
#include "platform/json/Parsers.h"

namespace platform::json::detail {

namespace od = simdjson::ondemand;

namespace {

// Objects are sized from the last one closed at their depth, as the own
// parser does, up to this many members, for the first levels.
constexpr std::size_t kMaxSizeHint = 64;
constexpr std::size_t kKeptLevels = 32;
// Texts up to this size keep the parser's buffers (several bytes for each
// byte of text) on the thread; a larger one gets buffers of its own.
constexpr std::size_t kKeptCapacity = 1536 * 1024;

inline bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

std::string_view withoutTrailingSpace(std::string_view s) {
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

class SimdjsonBuilder {
public:
    explicit SimdjsonBuilder(std::size_t maxDepth) : _maxDepth(maxDepth), _kept(kept()) {}

    ~SimdjsonBuilder() {
        _kept.items.clear();
        if (_kept.hints.size() > kKeptLevels) {
            _kept.hints.resize(kKeptLevels);
            _kept.hints.shrink_to_fit();
        }
        if (_kept.parser.capacity() > kKeptCapacity) _kept.parser = od::parser();
        if (_kept.size > kKeptCapacity + simdjson::SIMDJSON_PADDING) {
            _kept.buffer.reset();
            _kept.size = 0;
        }
    }

    SimdjsonBuilder(const SimdjsonBuilder&) = delete;
    SimdjsonBuilder& operator=(const SimdjsonBuilder&) = delete;

    bool build(std::string_view text, Reader::Mode mode, Value& root) {
        // A byte order mark is skipped, but only as the very first bytes.
        if (text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0) text.remove_prefix(3);

        // A scalar at the top is read as the one element of an array around
        // the text, where simdjson checks what follows a value best.
        std::size_t lead = 0;
        while (lead < text.size() && isSpace(text[lead])) ++lead;
        const bool scalar = lead == text.size() || (text[lead] != '{' && text[lead] != '[');
        if (scalar && mode != Reader::Mode::Fragment) return false;

        // simdjson reads past the end of the text, so it works on a copy
        // with room after it.
        const std::size_t size = text.size() + (scalar ? 2 : 0);
        const std::size_t needed = size + simdjson::SIMDJSON_PADDING;
        if (_kept.size < needed) {
            _kept.buffer = std::make_unique<char[]>(needed);
            _kept.size = needed;
        }
        char* const copy = _kept.buffer.get();
        if (scalar) {
            copy[0] = '[';
            std::memcpy(copy + 1, text.data(), text.size());
            copy[size - 1] = ']';
        } else {
            std::memcpy(copy, text.data(), text.size());
        }
        std::memset(copy + size, 0, simdjson::SIMDJSON_PADDING);

        od::document doc;
        if (_kept.parser.iterate(copy, size, _kept.size).get(doc)) return false;
        if (scalar) {
            od::array elements;
            if (doc.get_array().get(elements)) return false;
            std::size_t count = 0;
            for (auto element : elements) {
                od::value item;
                if (count++ || element.get(item) || !child(item, root, 0)) return false;
            }
            if (count != 1) return false;
        } else {
            od::value value;
            if (doc.get_value().get(value) || !child(value, root, 0)) return false;
        }
        // Nothing may follow the value.
        return doc.current_location().error() == simdjson::OUT_OF_BOUNDS;
    }

private:
    // The whole of `token` is one number.
    static bool wholeNumber(std::string_view token, Value& out) {
        Number n;
        if (token.empty() || readNumber(token.data(), token.data() + token.size(), n) != token.data() + token.size())
            return false;
        if (n.integral) out._v.emplace<std::int64_t>(n.integer);
        else out._v.emplace<double>(n.real);
        return true;
    }

    // `depth` objects and arrays are open around the value.
    bool value(od::value& value, od::json_type type, Value& out, std::size_t depth) {
        switch (type) {
            case od::json_type::object: return object(value, out, depth);
            case od::json_type::array: return array(value, out, depth);
            case od::json_type::number: {
                // The token runs to the next structural byte, white space included.
                return wholeNumber(withoutTrailingSpace(value.raw_json_token()), out);
            }
            case od::json_type::string: {
                std::string_view s;
                if (value.get_string().get(s)) return false;
                out._v.emplace<std::string>(s);
                return true;
            }
            case od::json_type::boolean: {
                bool b;
                if (value.get_bool().get(b)) return false;
                out._v.emplace<bool>(b);
                return true;
            }
            case od::json_type::null: {
                // The slot may hold the value of a repeated key.
                bool null = false;
                if (value.is_null().get(null) || !null) return false;
                out._v.emplace<std::monostate>();
                return true;
            }
        }
        return false;
    }

    bool child(od::value& value, Value& out, std::size_t depth) {
        od::json_type type;
        return !value.type().get(type) && this->value(value, type, out, depth);
    }

    bool object(od::value& value, Value& out, std::size_t depth) {
        if (depth >= _maxDepth) return false;
        od::object members;
        if (value.get_object().get(members)) return false;
        if (_kept.hints.size() <= depth) _kept.hints.resize(depth + 1);
        Object& object = out._v.emplace<Object>();
        object.reserve(std::min(_kept.hints[depth], kMaxSizeHint));
        std::uint64_t keys = 0;
        for (auto field : members) {
            od::field member;
            std::string_view key;
            if (std::move(field).get(member) || member.unescaped_key().get(key)) return false;
            // A repeated key keeps its first place, as with Object::set.
            const std::uint64_t bit = keyBit(key);
            Value& slot = object.claim(key, (keys & bit) != 0);
            keys |= bit;
            if (!child(member.value(), slot, depth + 1)) return false;
        }
        _kept.hints[depth] = object.size();
        return true;
    }

    bool array(od::value& value, Value& out, std::size_t depth) {
        if (depth >= _maxDepth) return false;
        od::array elements;
        if (value.get_array().get(elements)) return false;
        // Elements wait in `items`, whose slots never move while deeper
        // arrays add theirs, and go to an array of their exact size.
        auto& items = _kept.items;
        const std::size_t first = items.size();
        for (auto element : elements) {
            od::value item;
            if (element.get(item) || !child(item, items.emplace_back(), depth + 1)) return false;
        }
        const auto begin = items.begin() + static_cast<std::ptrdiff_t>(first);
        out._v.emplace<Array>(std::make_move_iterator(begin), std::make_move_iterator(items.end()));
        items.erase(begin, items.end());
        return true;
    }

    // What a thread keeps between texts.
    struct Kept {
        od::parser parser;
        std::unique_ptr<char[]> buffer;
        std::size_t size = 0;
        std::vector<std::size_t> hints;  // by depth
        std::deque<Value> items;
    };
    static Kept& kept() {
        thread_local Kept k;
        return k;
    }

    const std::size_t _maxDepth;
    Kept& _kept;
};

std::optional<Value> parseSimdjson(std::string_view text, Reader::Mode mode, std::size_t maxDepth) {
    Value root;
    if (!SimdjsonBuilder(maxDepth).build(text, mode, root)) return std::nullopt;
    return root;
}

}  // namespace platform::json::detail
