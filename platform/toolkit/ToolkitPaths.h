#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace platform::toolkit {

// Where "bundle://" names are looked for, in order: the application's
// resources, then the toolkit bundle's images folder.
std::vector<std::filesystem::path> defaultBundleImageFolders();
std::filesystem::path defaultDocumentsFolder();
// The disk cache of HTTP pictures, below the data folder's caches.
std::filesystem::path defaultImageCacheFolder();
// The URL text without a query or fragment.
std::string URLWithoutQuery(const std::string& url);

}  // namespace platform::toolkit

namespace platform::toolkit {
// "bundle://Toolkit.bundle/images/NAME": a picture of the toolkit bundle.
std::string toolkitImageURL(const std::string& name);
}  // namespace platform::toolkit
