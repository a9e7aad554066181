// Any bytes through the JSON reader in both modes; whatever reads must write,
// and the written text must read back to the same value.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/json/Reader.h"
#include "platform/json/Writer.h"

using platform::json::Reader;
using platform::json::Writer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (auto mode : {Reader::Mode::ObjectOrArray, Reader::Mode::Fragment}) {
        auto value = Reader::parse(text, mode, 64);
        if (!value) continue;
        auto written = Writer::write(*value);
        if (!written) __builtin_trap();
        auto again = Reader::parse(*written, mode, 64);
        if (!again || !(*again == *value)) __builtin_trap();
        if (Writer::write(*again) != written) __builtin_trap();
    }
    return 0;
}
