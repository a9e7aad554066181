#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::net {

// HTTP header fields in the order given; names compare without regard to case.
class HeaderFields {
public:
    using Field = std::pair<std::string, std::string>;

    // Replaces every field of that name (the first keeps its place).
    void set(std::string_view name, std::string_view value);
    // Adds another field, keeping the ones of the same name.
    void add(std::string_view name, std::string_view value);
    void remove(std::string_view name);
    // The first value of that name.
    std::optional<std::string> get(std::string_view name) const;
    bool contains(std::string_view name) const { return get(name).has_value(); }

    const std::vector<Field>& fields() const { return _fields; }
    std::size_t size() const { return _fields.size(); }
    bool empty() const { return _fields.empty(); }
    void clear() { _fields.clear(); }

    static bool sameName(std::string_view a, std::string_view b);

private:
    std::vector<Field> _fields;
};

}  // namespace platform::net
