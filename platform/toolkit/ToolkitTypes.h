#pragma once
#include <memory>
#include <string>

#include "platform/ui/UITypes.h"

namespace platform::toolkit {

using ui::Error;
using ErrorRef = std::shared_ptr<const Error>;
using ui::IndexPath;

// Any object a model hands to its observers (a photo, an item); compared by
// identity only.
using ObjectRef = std::shared_ptr<void>;

// The toolkit's resource bundle inside the application's resources: its
// "images" folder and its localisation table "Localizable.plist".
inline constexpr const char* kToolkitBundleName = "Toolkit.bundle";

}  // namespace platform::toolkit
