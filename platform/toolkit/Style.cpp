/*
 * Supplies the default caption style as a shared pointer to const, so callers can hold it but
 * cannot alter its fields.
 */
#include "platform/toolkit/Style.h"

#include "platform/base/ProcessWide.h"

namespace platform::toolkit {

// Never reset: it never changes.
std::shared_ptr<const CaptionStyle> CaptionStyle::defaultStyle() {
    return base::sharedNeverReset<const std::shared_ptr<const CaptionStyle>>(
        [] { return new const std::shared_ptr<const CaptionStyle>(std::make_shared<CaptionStyle>()); });
}

}  // namespace platform::toolkit
