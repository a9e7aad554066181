#pragma once
#include <cstddef>
#include <iterator>
#include <vector>

namespace platform::base {

// Appends to a record kept for tests and the inspector (loads asked for,
// animations committed, ...), so that a long run keeps only the latest
// entries: never fewer than `keep` once there were that many, and at most
// twice as many, trimmed once every `keep` appends rather than at each.
template <class T>
void appendRecent(std::vector<T>& records, T entry, std::size_t keep) {
    if (keep > 0 && records.size() >= 2 * keep)
        records.erase(records.begin(), std::prev(records.end(), static_cast<std::ptrdiff_t>(keep - 1)));
    records.push_back(std::move(entry));
}

}  // namespace platform::base
