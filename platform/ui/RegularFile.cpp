#include "platform/ui/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace platform::ui {

namespace fs = std::filesystem;

std::optional<std::vector<std::uint8_t>> readRegularFile(const fs::path& file, std::size_t maxBytes) {
    // Non-blocking, so that a FIFO put there opens at once and is then refused.
    int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st{};
    std::optional<std::vector<std::uint8_t>> out;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && std::uint64_t(st.st_size) <= maxBytes) {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(std::size_t(st.st_size));
        std::uint8_t buffer[64 * 1024];
        bool ok = true;
        for (;;) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0) break;
            // A file that grew while being read is no longer one we take.
            if (bytes.size() + std::size_t(n) > maxBytes) {
                ok = false;
                break;
            }
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        if (ok) out = std::move(bytes);
    }
    ::close(fd);
    return out;
}

}  // namespace platform::ui
