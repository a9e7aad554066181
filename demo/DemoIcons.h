#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"

// The pictures of the demo's icon server (demo/icons/): a pictogram for each
// kind of ad destination on a tile of its kind's colour, the in-app browser's
// Back and Forward arrows (and the same greyed, for disabled), and the store's
// Downloads tab. demo/make-media writes them with vorl-demo-icons; the
// results are committed.
namespace demo {

// File names, in the icon server's folder.
const std::vector<std::string>& iconNames();
// The picture of a file name of iconNames(); none for any other name.
std::shared_ptr<platform::graphics::Image> drawIcon(const std::string& fileName);
// The file's bytes: PNG, or GIF for a ".gif" name (the form some icon servers
// answer in); empty for a name not in iconNames().
std::vector<std::uint8_t> encodeIcon(const std::string& fileName);

}  // namespace demo
