#include "platform/toolkit/Style.h"

namespace platform::toolkit {

std::shared_ptr<const CaptionStyle> CaptionStyle::defaultStyle() {
    static auto* style = new std::shared_ptr<const CaptionStyle>(std::make_shared<CaptionStyle>());
    return *style;
}

}  // namespace platform::toolkit
