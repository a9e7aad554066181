// Any bytes as a custom-ad instruction of the ad server: split, its
// parameters read by every adapter, each reader asked for every member. It
// may give defaults, never crash; every size an adapter takes is finite and
// within the sides an ad may have.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ads/mediation/Controllers/AdNetworkControllerDelegate.h"
#include "ads/mediation/Networks/TXA_AdmobController.h"
#include "ads/mediation/Networks/TXA_MobclixController.h"
#include "ads/mediation/Networks/TXA_QuattroController.h"
#include "ads/mediation/Other/TXAAdNetworkManager.h"
#include "ads/mediation/Other/TXAColorHelper.h"
#include "ads/mediation/Other/TXACustomAdInstruction.h"

namespace {

// The manager's side of the adapters, in landscape so that both sizes are read.
struct Host : AdNetworkControllerDelegate {
    int currentOrientation() override { return 3; }
    bool respondsToInterfaceOrientation() override { return true; }
    std::shared_ptr<platform::ui::View> view() override { return nullptr; }
};

void checkSize(platform::graphics::Size s) {
    auto sane = [](float side) { return std::isfinite(side) && side >= 1 && side <= TXAAdProperties::kLargestSide; };
    if (!sane(s.width) || !sane(s.height)) __builtin_trap();
}

template <typename Adapter>
std::shared_ptr<Adapter> adapterWith(const std::shared_ptr<Host>& host, const std::string& parameters) {
    auto adapter = TXAAdNetworkController::create<Adapter>(host);
    adapter->parseParams(parameters);
    checkSize(adapter->sizeForPortrait());
    checkSize(adapter->sizeForLandscape());
    checkSize(adapter->sizeForOrientation());
    return adapter;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto host = std::make_shared<Host>();
    auto instruction = TXACustomAdInstruction::parse(std::string(reinterpret_cast<const char*>(data), size));
    auto properties = TXAAdProperties::fromJSONText(instruction.parameterText);
    for (const auto& [key, value] : properties.members()) {
        properties.number(key);
        properties.boolean(key);
        properties.integer(key);
        if (auto side = properties.size(key); side && !(*side >= 1 && *side <= TXAAdProperties::kLargestSide)) __builtin_trap();
        properties.scalar(key);
        if (auto text = properties.text(key)) TXAColorHelper::colorForHex(*text);
    }

    auto admob = adapterWith<TXA_AdmobController>(host, instruction.parameterText);
    admob->publisherId();
    admob->adBackgroundColor();
    admob->primaryTextColor();
    admob->secondaryTextColor();
    admob->useGraySpinner();
    admob->mayAskForLocation();
    admob->useTestAd();
    auto mobclix = adapterWith<TXA_MobclixController>(host, instruction.parameterText);
    mobclix->publisherId();
    mobclix->useCoreLocation();
    mobclix->notifyUser();
    mobclix->logLevel();
    auto quattro = adapterWith<TXA_QuattroController>(host, instruction.parameterText);
    quattro->pubID();
    quattro->siteID();
    quattro->section();
    quattro->font();
    quattro->openInSafari();
    quattro->webToolbarStyle();
    quattro->useTestAd();
    quattro->useLocation();
    TXAAdNetworkManager::sharedTXAManager()->removeAll();
    return 0;
}
