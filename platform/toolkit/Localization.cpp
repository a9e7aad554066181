/*
 * Looks a key up in the toolkit's own bundle, nested in the main bundle, and returns the key
 * itself when either bundle is missing.
 */
#include "platform/toolkit/Localization.h"

#include "platform/system/Bundle.h"
#include "platform/toolkit/ToolkitTypes.h"

namespace platform::toolkit {

std::string localizedString(const std::string& key) {
    auto main = system::Bundle::main();
    if (!main) return key;
    auto bundle = main->nestedBundle(kToolkitBundleName);
    if (!bundle) return key;
    return bundle->localizedString(key);
}

}  // namespace platform::toolkit
