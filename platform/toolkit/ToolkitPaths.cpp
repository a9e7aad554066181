/*
 * Derives the toolkit's picture, document and cache folders from the main bundle and the home
 * folder on each call, and does small edits on URL text.
 */
#include "platform/toolkit/ToolkitPaths.h"

#include "platform/system/Bundle.h"
#include "platform/system/Home.h"
#include "platform/toolkit/ToolkitTypes.h"

namespace platform::toolkit {

namespace fs = std::filesystem;

std::vector<fs::path> defaultBundleImageFolders() {
    auto bundle = system::Bundle::main();
    // Without a bundle path the list is empty, so no relative folder is built from an empty root.
    if (!bundle || bundle->path().empty()) return {};
    fs::path root(bundle->path());
    return {root, root / kToolkitBundleName / "images"};
}

fs::path defaultDocumentsFolder() { return fs::path(system::Home::documents()); }

fs::path defaultImageCacheFolder() { return fs::path(system::Home::caches()) / "ToolkitImages"; }

std::string URLWithoutQuery(const std::string& url) {
    // Cuts at whichever mark comes first: "a?b#c" and "a#b?c" both give "a".
    auto cut = url.find_first_of("?#");
    return cut == std::string::npos ? url : url.substr(0, cut);
}

std::string toolkitImageURL(const std::string& name) {
    return std::string("bundle://") + kToolkitBundleName + "/images/" + name;
}

}  // namespace platform::toolkit
