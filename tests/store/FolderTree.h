#pragma once
#include <filesystem>
#include <map>
#include <string>

#include "platform/system/Files.h"

namespace tests {

// Every file and folder below a folder ("dir/" for folders, "<link>" for
// links), with the files' bytes: what a test compares before and after.
inline std::map<std::string, std::string> treeOf(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> tree;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::string rel = fs::relative(it->path(), root).string();
        if (it->is_symlink()) tree[rel] = "<link>";
        else if (it->is_directory()) tree[rel + "/"] = "";
        else tree[rel] = platform::system::Files::read(it->path().string()).value_or("<unreadable>");
    }
    return tree;
}

}  // namespace tests
