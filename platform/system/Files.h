#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Value.h"

namespace platform::system {

// Plain file helpers over real files. Paths are texts with "/" separators.
class Files {
public:
    static bool exists(const std::string& path);  // file or folder
    static bool isDirectory(const std::string& path);
    // Creates or empties the file (the folder must exist); false on failure.
    static bool createEmptyFile(const std::string& path);
    // Writes to a temporary file beside `path`, then renames it over `path`: readers see
    // the old or the new content, never a part. Fails (false) when the folder is missing;
    // on failure the old file is left as it was.
    static bool writeAtomically(const std::string& path, std::string_view bytes);
    static bool writeAtomically(const std::string& path, const base::Data& bytes);
    // Writes the file under a temporary name beside `path`, then renames it to
    // `path` unless something is there already (Exists): never over anything,
    // and never a part of the file at `path`. A failed write leaves no file,
    // and errno says why.
    enum class NewFile { Written, Exists, Failed };
    static NewFile writeNew(const std::string& path, std::string_view bytes);
    // Removes the temporary copies that writes killed midway left in
    // `folder` (writeAtomically's and writeNew's ".NAME.XXXXXX", plain files
    // only) of the files whose NAME `writtenHere` answers true for. Answers
    // how many went. Only while nothing writes there.
    static std::size_t removeUnfinishedWrites(const std::string& folder,
                                              const std::function<bool(std::string_view name)>& writtenHere);
    // All of `bytes` to an open descriptor, past short writes and interruptions.
    static bool writeAll(int fd, std::string_view bytes);
    // The whole content; none when the file is missing or unreadable.
    static std::optional<std::string> read(const std::string& path);

    // What reading one of the system's own files (identifiers, preferences,
    // property lists) found.
    struct OwnFile {
        enum class State { Read, Missing, Unreadable };
        State state = State::Missing;
        std::string bytes;  // when read
    };
    // Reads the file only when it is a regular file of at most `maxBytes`: a FIFO,
    // a device, a folder or a larger file is unreadable, so nothing blocks and
    // nothing fills memory. Missing only when nothing at all is at the path.
    static OwnFile readOwnFile(const std::string& path, std::size_t maxBytes);
    // The `system.maxFileBytes` setting (8 MiB by default).
    static std::size_t maxOwnFileBytes();
    // Moves whatever is at `path` aside as "NAME.bad", or "NAME.bad.1",
    // "NAME.bad.2", ... when that is taken, so that a file that could not be
    // read is kept rather than written over, and so is every earlier copy.
    // True when the path is free afterwards.
    static bool moveAside(const std::string& path);
    // "NAME.bad" for 0, "NAME.bad.N" for N.
    static std::string asidePath(const std::string& path, unsigned number);
    // Creates the folder and its parents; true when it exists afterwards.
    static bool createDirectories(const std::string& path);
    // Removes a file or a folder with its content; true when nothing is left there.
    static bool remove(const std::string& path);

    // "a/b" + "c" -> "a/b/c" (one "/" between; an empty part adds nothing).
    static std::string join(std::string_view base, std::string_view component);
    // "dir/name.tar.gz" -> "gz"; "" when the last component has no ".".
    static std::string extension(std::string_view path);
    // "dir/name.png" -> "dir/name".
    static std::string deletingExtension(std::string_view path);
    // "dir/name.png" -> "name.png".
    static std::string lastComponent(std::string_view path);
    // "dir/name.png" -> "dir".
    static std::string deletingLastComponent(std::string_view path);
};

// A fresh folder under the system's temporary folder, removed with its content when
// this object goes (for tests and scratch work). Throws when it cannot be made.
class TemporaryFolder {
public:
    explicit TemporaryFolder(const std::string& prefix = "vorl");
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& path() const { return _path; }
    std::string file(std::string_view name) const { return Files::join(_path, name); }

private:
    std::string _path;
};

}  // namespace platform::system
