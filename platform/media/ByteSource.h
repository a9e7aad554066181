#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/media/MediaError.h"

namespace platform::media {

// Where a playback's bytes come from: an http or https address through the
// platform's HTTP client (so its trust store, redirect rule, time-out and body
// limit apply), or a file of the application's bundle. Read from one thread at
// a time.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Why the address cannot play at all (scheme, not in the bundle), or none.
    static std::optional<MediaError> refusal(const std::string& url);
    // Opens the address and reads its first bytes, so that a missing file, an
    // error status or a dead server is told here; none with `error` set on
    // failure. Once `cancel` holds true, a transfer under way ends (failing).
    static std::unique_ptr<ByteSource> open(const std::string& url, MediaError& error,
                                            const std::atomic<bool>* cancel = nullptr);

    struct Piece {
        std::string bytes;  // empty without an error: the end
        std::optional<MediaError> error;
    };
    virtual std::optional<std::uint64_t> size() const = 0;
    // Whether read may jump to any offset (a server that answers ranges, a file).
    virtual bool seekable() const = 0;
    virtual Piece read(std::uint64_t offset, std::size_t max) = 0;

    // Bytes fetched in one range request.
    static constexpr std::size_t kChunk = 256 * 1024;
};

}  // namespace platform::media
