#include "ads/mediation/Other/TXAColorHelper.h"

#include "ads/serving/ZT_ColorManager.h"

// The ad-serving client reads its server's colours the same way.
std::optional<platform::graphics::Color> TXAColorHelper::colorForHex(const std::string& text) {
    return ZT_ColorManager::parseColor(text);
}
