/*
 * Keeps the members of a JSON object in a vector, in the order they were added, and gives large
 * objects a hash map from key to position in that vector. Lookups go through indexOf, which uses
 * the map when there is one and scans the vector otherwise. Code that adds, removes or moves
 * members must bring the map along, while a value can change in place because the map holds only
 * keys and positions. A few accessors of Value and the names of its kinds follow at the end.
 */
#include "platform/json/Value.h"

#include <tuple>

namespace platform::json {

namespace {
// The index appears with the 17th member. It stays if erase() later brings the object back to 16
// or fewer.
constexpr std::size_t kIndexThreshold = 16;
}

Object::Object() = default;

Object::Object(std::initializer_list<Entry> entries) {
    // Going through set() makes a key repeated in the list keep its first place and take its last
    // value.
    for (const auto& e : entries) set(e.first, e.second);
}

Object::Object(const Object& other) : _entries(other._entries) {
    // The index holds positions, not pointers, so it can be built afresh from the copied entries.
    if (other._index) rebuildIndex();
}

Object::Object(Object&& other) noexcept : _entries(std::move(other._entries)), _index(std::move(other._index)) {}

Object& Object::operator=(const Object& other) {
    if (this != &other) {
        _entries = other._entries;
        // The old index describes the replaced entries, so it must go even when `other` has none;
        // otherwise indexOf() would answer stale positions.
        _index.reset();
        if (other._index) rebuildIndex();
    }
    return *this;
}

Object& Object::operator=(Object&& other) noexcept {
    _entries = std::move(other._entries);
    _index = std::move(other._index);
    return *this;
}

Object::~Object() = default;

std::size_t Object::size() const { return _entries.size(); }
bool Object::empty() const { return _entries.empty(); }
Object::const_iterator Object::begin() const { return _entries.begin(); }
Object::const_iterator Object::end() const { return _entries.end(); }

std::ptrdiff_t Object::indexOf(std::string_view key) const {
    if (_index) {
        auto it = _index->find(std::string(key));
        return it == _index->end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
    }
    for (std::size_t i = 0; i < _entries.size(); ++i)
        if (_entries[i].first == key) return static_cast<std::ptrdiff_t>(i);
    return -1;
}

void Object::rebuildIndex() {
    _index = std::make_unique<std::unordered_map<std::string, std::size_t>>();
    _index->reserve(_entries.size() * 2);
    for (std::size_t i = 0; i < _entries.size(); ++i) _index->emplace(_entries[i].first, i);
}

const Value* Object::find(std::string_view key) const {
    auto i = indexOf(key);
    return i < 0 ? nullptr : &_entries[static_cast<std::size_t>(i)].second;
}

Value* Object::find(std::string_view key) {
    auto i = indexOf(key);
    return i < 0 ? nullptr : &_entries[static_cast<std::size_t>(i)].second;
}

const std::string* Object::firstKey() const { return _entries.empty() ? nullptr : &_entries.front().first; }

std::vector<std::string> Object::keys() const {
    std::vector<std::string> result;
    result.reserve(_entries.size());
    for (const auto& e : _entries) result.push_back(e.first);
    return result;
}

// The returned reference lasts only until members are added or removed, since the vector may then
// move its elements.
Value& Object::set(std::string key, Value value) {
    auto i = indexOf(key);
    if (i >= 0) {
        auto& slot = _entries[static_cast<std::size_t>(i)].second;
        slot = std::move(value);
        return slot;
    }
    // This must come before the append, which moves `key` away. The current size is the position
    // the new member is about to take.
    if (_index) _index->emplace(key, _entries.size());
    _entries.emplace_back(std::move(key), std::move(value));
    if (!_index && _entries.size() > kIndexThreshold) rebuildIndex();
    return _entries.back().second;
}

void Object::reserve(std::size_t count) { _entries.reserve(count); }

Value& Object::claim(std::string_view key, bool mayExist) {
    // Without an index, a false `mayExist` saves the scan. If the key were there after all, a
    // second member would be appended that find() never reaches.
    if (mayExist || _index) {
        auto i = indexOf(key);
        if (i >= 0) return _entries[static_cast<std::size_t>(i)].second;
    }
    if (_index) _index->emplace(std::string(key), _entries.size());
    // Builds the key straight from the view and a null value beside it, without temporaries.
    _entries.emplace_back(std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple());
    if (!_index && _entries.size() > kIndexThreshold) rebuildIndex();
    return _entries.back().second;
}

std::vector<Object::Entry> Object::takeEntries() {
    _index.reset();
    return std::exchange(_entries, {});
}

bool Object::erase(std::string_view key) {
    auto i = indexOf(key);
    if (i < 0) return false;
    _entries.erase(_entries.begin() + i);
    // Members after the erased one have moved down by one, so their stored positions no longer
    // hold.
    if (_index) rebuildIndex();
    return true;
}

bool Object::operator==(const Object& other) const { return _entries == other._entries; }

std::optional<double> Value::number() const {
    // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.0.
    if (auto* i = std::get_if<std::int64_t>(&_v)) return static_cast<double>(*i);
    return real();
}

const Value* Value::member(std::string_view key) const {
    auto* o = object();
    return o ? o->find(key) : nullptr;
}

const char* kindName(Value::Kind kind) {
    switch (kind) {
        case Value::Kind::Null: return "null";
        case Value::Kind::Boolean: return "boolean";
        case Value::Kind::Integer: return "integer";
        case Value::Kind::Real: return "real";
        case Value::Kind::String: return "string";
        case Value::Kind::Array: return "array";
        case Value::Kind::Object: return "object";
    }
    return "unknown";
}

}  // namespace platform::json
