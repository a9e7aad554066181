#include "platform/system/PropertyListBinary.h"

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "platform/system/PropertyList.h"

namespace platform::system::detail {

using base::Value;

namespace {

struct PlistDeleter {
    void operator()(void* p) const { plist_free(static_cast<plist_t>(p)); }
};
using Node = std::unique_ptr<void, PlistDeleter>;

template <typename T>
struct Freed {
    T* p = nullptr;
    ~Freed() { std::free(p); }
};

std::uint64_t bigEndian(const std::uint8_t* p, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

// libplist reads the binary form recursively, one level of its stack a level of
// nesting; it builds a node for every reference, so an array shared by
// reference at each level grows a tiny file into more nodes than memory holds;
// it aborts on a dictionary key holding a NUL and cuts other texts there. The
// object graph is walked here first, without recursion: a loop, arrays and
// dictionaries nested deeper than kMaxDepth, more nodes than the file has bytes
// (a tree, each reference at least a byte, never has) or a text with a NUL,
// and the file reads as none.
bool binaryShapeAcceptable(std::string_view bytes) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
    const std::size_t size = bytes.size();
    if (size < 8 + 32) return false;
    const std::uint8_t* trailer = b + size - 32;
    const std::size_t offsetSize = trailer[6], refSize = trailer[7];
    const std::uint64_t count = bigEndian(trailer + 8, 8), top = bigEndian(trailer + 16, 8),
                        tableAt = bigEndian(trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8 || count == 0 || top >= count ||
        tableAt >= size - 32 || count > (size - 32 - tableAt) / offsetSize)
        return false;

    // An object: its kind (the marker's high half), the count its marker gives
    // (elements, characters or bytes) and where its content starts.
    struct Object {
        std::uint8_t kind = 0;
        std::uint64_t n = 0, at = 0;
    };
    auto objectAt = [&](std::uint64_t object, Object& o) -> bool {
        std::uint64_t off = bigEndian(b + tableAt + object * offsetSize, offsetSize);
        if (off >= tableAt) return false;
        o.kind = b[off] >> 4;
        o.n = b[off] & 0x0F;
        o.at = off + 1;
        if (o.n == 0x0F && o.kind >= 0x4 && o.kind != 0x8) {  // the count follows as an integer object
            if (o.at >= tableAt || (b[o.at] >> 4) != 0x1) return false;
            std::size_t width = std::size_t(1) << (b[o.at] & 0x0F);
            if (width > 8 || o.at + 1 + width > tableAt) return false;
            o.n = bigEndian(b + o.at + 1, width);
            o.at += 1 + width;
        }
        return true;
    };
    auto isContainer = [](const Object& o) { return o.kind == 0xA || o.kind == 0xC || o.kind == 0xD; };
    // A text (ASCII or UTF-16) must hold no NUL.
    auto textAcceptable = [&](const Object& o) -> bool {
        if (o.kind != 0x5 && o.kind != 0x6) return true;
        std::uint64_t width = o.kind == 0x6 ? 2 : 1;
        if (o.n > (tableAt - o.at) / width) return false;
        for (std::uint64_t i = 0; i < o.n; ++i) {
            const std::uint8_t* c = b + o.at + i * width;
            if (c[0] == 0 && (width == 1 || c[1] == 0)) return false;
        }
        return true;
    };

    // Nodes of each object's tree once walked; 0 while not (or still being) walked.
    std::vector<std::uint32_t> nodes(count, 0);
    std::vector<bool> open(count, false);
    struct Step {
        std::uint64_t object, at = 0, n = 0, next = 0, nodes = 1;
    };
    std::vector<Step> path;
    // Adds the child's tree to the container being walked, or starts walking it.
    auto visit = [&](std::uint64_t object) -> bool {
        if (open[object]) return false;  // a loop
        if (!nodes[object]) {
            Object o;
            if (!objectAt(object, o)) return false;
            if (isContainer(o)) {
                Step s{object, o.at, o.n};
                if (o.kind == 0xD) {
                    if (o.n > std::numeric_limits<std::uint64_t>::max() / 2) return false;
                    s.n = 2 * o.n;  // keys, then values
                }
                if (s.n > (tableAt - s.at) / refSize || path.size() >= PropertyList::kMaxDepth) return false;
                open[object] = true;
                path.push_back(s);
                return true;
            }
            if (!textAcceptable(o)) return false;
            nodes[object] = 1;
        }
        if (!path.empty()) path.back().nodes += nodes[object];  // at most twice the size: no overflow
        return path.empty() || path.back().nodes <= size;
    };
    if (!visit(top)) return false;
    while (!path.empty()) {
        Step& s = path.back();
        if (s.next == s.n) {
            nodes[s.object] = static_cast<std::uint32_t>(s.nodes);
            open[s.object] = false;
            std::uint64_t done = s.object;
            path.pop_back();
            if (!visit(done)) return false;
            continue;
        }
        std::uint64_t child = bigEndian(b + s.at + s.next * refSize, refSize);
        ++s.next;
        if (child >= count || !visit(child)) return false;
    }
    return true;
}

std::optional<Value> fromNode(plist_t node) {
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return Value(b != 0);
        }
        case PLIST_UINT: {
            std::uint64_t u = 0;
            plist_get_uint_val(node, &u);
            return Value(static_cast<long long>(u));
        }
        case PLIST_UID: {
            std::uint64_t u = 0;
            plist_get_uid_val(node, &u);
            return Value(static_cast<long long>(u));
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return Value(d);
        }
        case PLIST_STRING: {
            // By pointer and length: the copying getter aborts on a text with a NUL in it.
            std::uint64_t len = 0;
            const char* p = plist_get_string_ptr(node, &len);
            return Value(p ? std::string(p, len) : std::string());
        }
        case PLIST_DATA: {
            Freed<char> d;
            std::uint64_t len = 0;
            plist_get_data_val(node, &d.p, &len);
            auto* b = reinterpret_cast<const std::uint8_t*>(d.p);
            return Value(base::Data(b, b + (d.p ? len : 0)));
        }
        case PLIST_DATE: {
            std::int32_t sec = 0, usec = 0;
            plist_get_date_val(node, &sec, &usec);
            return Value(base::Date(kReferenceDate + sec + usec / 1e6));
        }
        case PLIST_ARRAY: {
            base::Array a;
            std::uint32_t n = plist_array_get_size(node);
            a.reserve(n);
            for (std::uint32_t i = 0; i < n; ++i) {
                auto e = fromNode(plist_array_get_item(node, i));
                if (!e) return std::nullopt;
                a.push_back(std::move(*e));
            }
            return Value(std::move(a));
        }
        case PLIST_DICT: {
            base::Dictionary d;
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            for (;;) {
                Freed<char> key;
                plist_t item = nullptr;
                plist_dict_next_item(node, it, &key.p, &item);
                if (!item) break;
                auto e = fromNode(item);
                if (!e || !key.p) {
                    std::free(it);
                    return std::nullopt;
                }
                d[key.p] = std::move(*e);
            }
            std::free(it);
            return Value(std::move(d));
        }
        default: return std::nullopt;
    }
}

}  // namespace

bool isBinaryPropertyList(std::string_view bytes) {
    return !bytes.empty() && bytes.size() <= std::numeric_limits<std::uint32_t>::max() &&
           plist_is_binary(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

std::optional<Value> parseBinaryPropertyList(std::string_view bytes) {
    // What libplist builds is then at most kMaxDepth deep, and so is fromNode's recursion.
    if (!binaryShapeAcceptable(bytes)) return std::nullopt;
    plist_t root = nullptr;
    plist_from_bin(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    if (!root) return std::nullopt;
    Node owner(root);
    return fromNode(root);
}

}  // namespace platform::system::detail
