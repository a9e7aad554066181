/*
 * Opens an http, https or bundle file address and hands out its bytes by offset. Opening first
 * applies the refusal rules, then picks the source by what it finds: a descriptor for a file, the
 * whole body in memory for a 200 answer, or range requests for a 206. The first range request
 * doubles as the probe, and its body becomes the HTTP source's first chunk, so reading starts
 * without a second request. Failures travel as a MediaError, through the out parameter when
 * opening and inside the piece when reading.
 */
#include "platform/media/ByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/net/Request.h"
#include "platform/net/Url.h"
#include "platform/net/UrlLoader.h"
#include "platform/system/Bundle.h"

namespace platform::media {

namespace fs = std::filesystem;

namespace {

// The lambda takes an unsigned char because std::tolower is undefined for negative values other
// than EOF, which a plain char of a non-ASCII byte can be.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The whole content in memory: a server that ignores ranges sent it all.
class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::string bytes) : _bytes(std::move(bytes)) {}
    std::optional<std::uint64_t> size() const override { return _bytes.size(); }
    bool seekable() const override { return true; }
    Piece read(std::uint64_t offset, std::size_t max) override {
        // substr throws for an offset past the end, so that case is answered here as the end; a
        // max that reaches too far is cut by substr itself.
        if (offset >= _bytes.size()) return {};
        return {_bytes.substr(offset, max), std::nullopt};
    }

private:
    std::string _bytes;
};

// Both ends are inclusive, as in the header: first 100 and last 199 are 100 bytes.
struct StatedRange {
    std::uint64_t first, last, total;
};
// "bytes 100-199/1234"; none for an unknown length or a range that is no range.
std::optional<StatedRange> rangeOf(const std::string& value) {
    unsigned long long first = 0, last = 0, total = 0;
    if (std::sscanf(value.c_str(), "bytes %llu-%llu/%llu", &first, &last, &total) != 3) return std::nullopt;
    if (last < first || total == 0) return std::nullopt;
    return StatedRange{first, last, total};
}

// Range requests of kChunk bytes, each failing after the platform's time-out
// without a byte.
class HttpSource : public ByteSource {
public:
    // The bytes in first must start at offset 0, where _chunkAt begins. The cancel pointer is kept
    // and passed to every later transfer, so the flag must outlive the source.
    HttpSource(net::Url url, std::uint64_t size, std::string first, const std::atomic<bool>* cancel)
        : _url(std::move(url)), _size(size), _chunk(std::move(first)), _cancel(cancel) {}
    std::optional<std::uint64_t> size() const override { return _size; }
    bool seekable() const override { return true; }

    // Serves from the one chunk held and fetches another only when offset lies outside it. A piece
    // stops at the chunk's end even if max asks for more, so the caller goes on from offset plus
    // the bytes it got. The chunk is replaced only after the checks have passed, so a refused
    // answer leaves the old one in place.
    Piece read(std::uint64_t offset, std::size_t max) override {
        if (offset >= _size) return {};
        if (offset < _chunkAt || offset >= _chunkAt + _chunk.size()) {
            // The last byte is inclusive. With a size of 300000, offset 262144 asks for
            // 262144-299999: the smaller of 524288 and 300000, less one.
            std::uint64_t last = std::min<std::uint64_t>(offset + kChunk, _size) - 1;
            net::Response response;
            MediaError error;
            auto body = fetch(_url, offset, last, response, error, _cancel);
            if (!body) return {{}, error};
            // A 200 would carry the content from its first byte and not from offset. An empty body
            // has to become an error, because an empty piece without one means the end.
            if (response.statusCode != 206 || body->empty())
                return {{}, MediaError::make(MediaError::Code::RangeRefused, std::to_string(response.statusCode))};
            // Bytes from elsewhere would reach the demuxer as the ones asked for.
            auto range = response.headers.get("Content-Range");
            auto stated = range ? rangeOf(*range) : std::nullopt;
            if (!stated) return {{}, MediaError::make(MediaError::Code::NoRangeLength)};
            // A different total means the content is no longer the one that was opened. The stated
            // last byte is not compared: after a short answer, the next read beyond the chunk
            // fetches what follows.
            if (stated->first != offset || stated->total != _size)
                return {{}, MediaError::make(MediaError::Code::OtherRange,
                                             *range + " for bytes " + std::to_string(offset) + "-" + std::to_string(last))};
            if (body->size() > last - offset + 1) return {{}, MediaError::make(MediaError::Code::RangeTooLong)};
            _chunkAt = offset;
            _chunk = std::move(*body);
        }
        std::size_t from = std::size_t(offset - _chunkAt);
        return {_chunk.substr(from, max), std::nullopt};
    }

    // Sets error only when the transfer itself fails; judging the status and Content-Range is left
    // to the callers, which expect different things of them.
    static std::optional<std::string> fetch(const net::Url& url, std::uint64_t first, std::uint64_t last,
                                            net::Response& response, MediaError& error,
                                            const std::atomic<bool>* cancel) {
        net::Request request(url);
        request.setHeader("Range", "bytes=" + std::to_string(first) + "-" + std::to_string(last));
        net::NetError netError;
        // A slow link that keeps sending is no failure: the time-out is a stall.
        auto body = net::UrlLoader::sendSynchronousRequest(request, &response, &netError,
                                                           {net::LoadOptions::Timeout::Stall, cancel});
        if (!body) error = MediaError::fromNet(netError);
        return body;
    }

private:
    net::Url _url;
    std::uint64_t _size;
    std::uint64_t _chunkAt = 0;
    std::string _chunk;
    const std::atomic<bool>* _cancel;
};

class FileSource : public ByteSource {
public:
    // Takes over fd, which the destructor closes.
    FileSource(int fd, std::uint64_t size) : _fd(fd), _size(size) {}
    ~FileSource() override { ::close(_fd); }
    std::optional<std::uint64_t> size() const override { return _size; }
    bool seekable() const override { return true; }
    // pread takes its own offset and leaves the descriptor's position alone, so jumping needs no
    // seek. At the end of the file it returns 0, which becomes an empty piece without an error.
    // One call gives at most kChunk bytes, however large max is.
    Piece read(std::uint64_t offset, std::size_t max) override {
        std::string bytes(std::min<std::size_t>(max, kChunk), '\0');
        for (;;) {
            ssize_t n = ::pread(_fd, bytes.data(), bytes.size(), off_t(offset));
            // A signal interrupted the call before any byte was read, so the same read is tried
            // again.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return {{}, MediaError::make(MediaError::Code::FileUnreadable, std::strerror(errno))};
            bytes.resize(std::size_t(n));
            return {std::move(bytes), std::nullopt};
        }
    }

private:
    int _fd;
    std::uint64_t _size;
};

// "bytes 0-99/1234" -> 1234; none for another first byte or an unknown length.
std::optional<std::uint64_t> totalOfRange(const std::string& value) {
    unsigned long long first = 0, last = 0, total = 0;
    if (std::sscanf(value.c_str(), "bytes %llu-%llu/%llu", &first, &last, &total) != 3) return std::nullopt;
    // Some servers name the range asked for rather than the one sent
    // ("bytes 0-262143/61350"); the length after the slash is what counts.
    if (first != 0 || last < first || total == 0) return std::nullopt;
    return total;
}

// The bundle file a file address names, resolved through links; none outside the bundle.
std::optional<fs::path> bundleFile(const net::Url& url) {
    auto bundle = system::Bundle::main();
    if (!bundle || bundle->path().empty()) return std::nullopt;
    std::error_code ec;
    // The root is resolved as well as the file; otherwise a link in the bundle's own path would
    // make its files look as if they lay outside.
    fs::path root = fs::canonical(bundle->path(), ec);
    if (ec) return std::nullopt;
    // The weak form accepts a path whose end does not exist, so a missing file in the bundle is
    // later reported as missing and not as outside.
    fs::path file = fs::weakly_canonical(url.fileSystemPath(), ec);
    if (ec) return std::nullopt;
    auto rel = file.lexically_relative(root);
    // With the root /app, /app/a.webm becomes a.webm and passes, while /app2/a.webm becomes
    // ../app2/a.webm and does not, which a comparison of text prefixes would miss.
    if (rel.empty() || *rel.begin() == "..") return std::nullopt;
    return file;
}

}  // namespace

// Sends no request and opens no file, though a file address has its path resolved on disk. A
// missing file inside the bundle therefore passes here and fails on opening.
std::optional<MediaError> ByteSource::refusal(const std::string& text) {
    using C = MediaError::Code;
    auto url = net::Url::parse(text);
    if (!url || !url->scheme()) return MediaError::make(C::NotAnAddress, text);
    std::string scheme = lower(*url->scheme());
    if (scheme == "http" || scheme == "https") {
        if (!url->host() || url->host()->empty()) return MediaError::make(C::NoServer, text);
        return std::nullopt;
    }
    if (scheme == "file") {
        if (!bundleFile(*url)) return MediaError::make(C::OutsideBundle, text);
        return std::nullopt;
    }
    return MediaError::make(C::SchemeNotPlayed, scheme);
}

std::unique_ptr<ByteSource> ByteSource::open(const std::string& text, MediaError& error,
                                             const std::atomic<bool>* cancel) {
    using C = MediaError::Code;
    if (auto refused = refusal(text)) {
        error = *refused;
        return nullptr;
    }
    // The same text was parsed in refusal, so the result is known to hold a URL.
    auto url = *net::Url::parse(text);
    if (url.isFileUrl()) {
        auto path = bundleFile(url);
        int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        // The check is made on the open descriptor, so it speaks of the very file that will be
        // read. A directory can be opened read-only too, and is turned away here.
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            if (fd >= 0) ::close(fd);
            error = MediaError::make(C::NoSuchFile, path->string());
            return nullptr;
        }
        return std::make_unique<FileSource>(fd, std::uint64_t(st.st_size));
    }
    net::Response response;
    auto body = HttpSource::fetch(url, 0, kChunk - 1, response, error, cancel);
    if (!body) return nullptr;
    if (response.statusCode == 200) return std::make_unique<MemorySource>(std::move(*body));
    if (response.statusCode != 206) {
        error = MediaError::make(C::ErrorStatus, std::to_string(response.statusCode));
        return nullptr;
    }
    auto range = response.headers.get("Content-Range");
    auto total = range ? totalOfRange(*range) : std::nullopt;
    // A body shorter than the total is normal, as the rest comes by later ranges; a longer one
    // contradicts the stated length.
    if (!total || body->size() > *total) {
        error = MediaError::make(C::NoRangeLength);
        return nullptr;
    }
    // Later ranges go to the URL the response names, if it names one, rather than to the address
    // asked for.
    return std::make_unique<HttpSource>(response.url.value_or(url), *total, std::move(*body), cancel);
}

}  // namespace platform::media
