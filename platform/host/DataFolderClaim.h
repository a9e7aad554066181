#pragma once
#include <memory>
#include <optional>
#include <string>

namespace platform::host {

// One program owns a data folder at a time. The owner holds an exclusive
// flock on the file kLockFile in the folder, which also names its process;
// the system drops the lock with the process however it ends, so a killed run
// never stands in the way of the next. Inside one process claims of the same
// folder share one lock (the host's and its Device's), which goes with the
// last holder. A lock file that is a link of any kind, a FIFO or a folder is
// refused.
class DataFolderClaim {
public:
    static constexpr const char* kLockFile = "vorl.lock";

    struct Result {
        // Held while it lives; none when the folder is in use, unusable, or
        // cannot be locked at all.
        std::shared_ptr<DataFolderClaim> claim;
        // For people, when the program must not go on: "the data folder DIR
        // is in use by another vorl (process N)", or why it cannot be used.
        std::optional<std::string> refusal;
        // Why a folder that may be used has no claim: a full folder, one
        // where the lock file cannot be made (its subfolders may still be
        // written to), a file system without locks; "" when claimed.
        std::string unclaimedReason;
    };

    // Claims `dir`, an existing folder, for this process. `shownAs` is how
    // the messages name it (as the user gave it).
    static Result claim(const std::string& dir, const std::string& shownAs);

    ~DataFolderClaim();
    DataFolderClaim(const DataFolderClaim&) = delete;
    DataFolderClaim& operator=(const DataFolderClaim&) = delete;

private:
    struct Key {
        unsigned long long device, inode;
    };
    DataFolderClaim(int fd, Key key) : _fd(fd), _key(key) {}
    int _fd;
    Key _key;
};

}  // namespace platform::host
