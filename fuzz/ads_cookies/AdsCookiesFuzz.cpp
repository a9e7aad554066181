// Any bytes as the cookie file, XML or binary: the store reads what it can,
// never crashes, and every cookie it keeps can be sent in a request body.
// Nesting past the depth limit needs inputs larger than libFuzzer's default
// (max_len beside this file).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "ads/serving/ZT_CookiesManager.h"
#include "ads/serving/ZT_RequestData.h"
#include "platform/system/Files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/fuzz-ads-cookies-" + std::to_string(getpid());
    if (!platform::system::Files::writeAtomically(path, std::string(reinterpret_cast<const char*>(data), size))) return 0;
    ZT_CookiesManager store(path);
    auto request = std::make_shared<ZT_RequestData>();
    request->cookie = store.getRequestCookies();
    if (!request->toJSONAs("data")) __builtin_trap();
    return 0;
}
