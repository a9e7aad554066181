#include "platform/json/Reader.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace platform::json {

namespace {

using nj = nlohmann::json;

// Builds our value straight from the parser's events, so that objects keep
// their text order and the nesting limit is enforced before anything deep is
// built.
class Builder {
public:
    Builder(Reader::Mode mode, std::size_t maxDepth) : _mode(mode), _maxDepth(maxDepth) {}

    bool null() { return add(Value()); }
    bool boolean(bool b) { return add(Value(b)); }
    bool number_integer(nj::number_integer_t n) { return add(Value(static_cast<std::int64_t>(n))); }
    bool number_unsigned(nj::number_unsigned_t n) { return add(Value(static_cast<std::uint64_t>(n))); }
    bool number_float(nj::number_float_t d, const nj::string_t&) { return add(Value(static_cast<double>(d))); }
    bool string(nj::string_t& s) { return add(Value(std::move(s))); }
    bool binary(nj::binary_t&) { return false; }

    bool start_object(std::size_t) { return open(Value(Object())); }
    bool key(nj::string_t& k) {
        _key = std::move(k);
        return true;
    }
    bool end_object() {
        _stack.pop_back();
        return true;
    }
    bool start_array(std::size_t) { return open(Value(Array())); }
    bool end_array() {
        _stack.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    std::optional<Value> take() { return std::move(_root); }

private:
    Value* place(Value v) {
        if (_stack.empty()) {
            _root = std::move(v);
            return &*_root;
        }
        Value* top = _stack.back();
        if (auto* a = top->array()) {
            a->push_back(std::move(v));
            return &a->back();
        }
        return &top->object()->set(std::move(_key), std::move(v));
    }

    bool add(Value v) {
        if (_stack.empty() && _mode == Reader::Mode::ObjectOrArray) return false;
        place(std::move(v));
        return true;
    }

    bool open(Value container) {
        if (_stack.size() >= _maxDepth) return false;
        _stack.push_back(place(std::move(container)));
        return true;
    }

    Reader::Mode _mode;
    std::size_t _maxDepth;
    std::optional<Value> _root;
    std::vector<Value*> _stack;
    std::string _key;
};

}  // namespace

std::optional<Value> Reader::parse(std::string_view text, Mode mode, std::size_t maxDepth) {
    try {
        Builder builder(mode, maxDepth);
        if (!nj::sax_parse(text.begin(), text.end(), &builder, nj::input_format_t::json, true, false))
            return std::nullopt;
        return builder.take();
    } catch (...) {
        // Out of memory and the like: no value, as for any unreadable text.
        return std::nullopt;
    }
}

}  // namespace platform::json
