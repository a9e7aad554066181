/*
 * Drives a Mobclix banner and feeds its library settings through a replaced info-dictionary lookup
 * on the bundle class. setupNetwork installs the lookup, starts the library, makes the banner and
 * requests the first ad; the callbacks pass the answers to the base's report methods. The lookup
 * is static and process-wide, so it finds the adapter through the shared ad manager on each call
 * instead of holding one. A registered reset puts the former lookup back.
 */
#include "ads/mediation/Networks/TXA_MobclixController.h"

#include "ads/mediation/Other/SwizzleMethod.h"
#include "ads/mediation/Other/TXAAdNetworkManager.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/Log.h"
#include "platform/system/Bundle.h"

using platform::adnetworks::MobclixBanner;
using platform::adnetworks::MobclixLibrary;
using platform::adnetworks::MobclixSettings;
using platform::system::Bundle;
using platform::system::Implementation;

namespace {

// Keeps the kind the instruction used, so an integer 3 arrives as the number 3 and not as "3"; a
// kind without a case of its own goes over as its text.
platform::base::Value toPlatformValue(const ZT_Value& v) {
    switch (v.kind()) {
    case ZT_Value::Kind::Boolean: return platform::base::Value(v.asBoolean());
    case ZT_Value::Kind::Integer: return platform::base::Value(static_cast<long long>(v.asInteger()));
    case ZT_Value::Kind::Real: return platform::base::Value(v.asReal());
    default: return platform::base::Value(v.asText());
    }
}

// The selector under which the replaced lookup is kept; installing, forwarding and removing must
// agree on it.
std::string hookedSelector() { return std::string(TXA_MobclixController::kHookPrefix) + Bundle::kInfoLookupSelector; }

// Registered during static initialisation, so the reset is known before an adapter exists;
// removeSettingsHook does nothing if the hook was never installed.
[[maybe_unused]] const bool kReset = platform::base::ResetRegistry::add(
    platform::base::ResetLayer::Subsystem, "mobclix settings hook", &TXA_MobclixController::removeSettingsHook);

}  // namespace

void TXA_MobclixController::setupNetwork() {
    // The hook goes in before the library starts, so that settings read from the start onwards
    // already come from the instruction.
    SwizzleMethod(&Bundle::objectClass(), Bundle::kInfoLookupSelector,
                  Implementation::of<Bundle::InfoLookupSig, Bundle>(&MyMainBundle$myObjectForInfoDictionaryKey$),
                  std::string(kHookPrefix));
    MobclixLibrary::start();
    Size size = sizeForOrientation();
    auto banner = platform::ui::make<MobclixBanner>();
    banner->setFrame({0, 0, size.width, size.height});
    banner->setDelegate(std::static_pointer_cast<TXA_MobclixController>(shared_from_this()));
    setAdView(banner);
    // Needs the banner set as the ad view first, because the request goes to whatever adView()
    // holds.
    requestRefreshAd();
}

void TXA_MobclixController::requestRefreshAd() {
    platform::base::logf("\n\n%@ Request fresh ad!\n\n", networkName());
    resetWatchdogTimer();
    if (auto banner = std::dynamic_pointer_cast<MobclixBanner>(adView())) banner->getAd();
}

void TXA_MobclixController::adViewDidFinishLoad(MobclixBanner&) {
    platform::base::logf("\n\n%@ DID RECEIEVE AD!\n\n", networkName());
    controllerDidReceiveAd(adView());
}

void TXA_MobclixController::adViewDidFailLoad(MobclixBanner&, const std::string&) {
    controllerDidFailToReceiveAd(adView());
}

// The full-screen report goes out before the library opens its content, and the answer is true
// whatever the report led to.
bool TXA_MobclixController::adViewShouldOpenContent(MobclixBanner&) {
    controllerPresentFullScreen();
    return true;
}

void TXA_MobclixController::adViewDidCloseContent(MobclixBanner&) { controllerDismissFullScreen(); }

TXA_MobclixController::Value TXA_MobclixController::setting(const std::string& key, Value fallback) const {
    // The hook can ask at a time when the parameters are not parsed yet; the default then answers,
    // for example 1 for "MCLogLevel".
    if (!adProperties()) return fallback;
    auto v = adProperties()->scalar(key);
    return v ? toPlatformValue(*v) : fallback;
}

TXA_MobclixController::Value TXA_MobclixController::publisherId() const { return setting("MCApplicationId", Value("")); }
TXA_MobclixController::Value TXA_MobclixController::useCoreLocation() const {
    return setting("MCUseCoreLocation", Value(false));
}
TXA_MobclixController::Value TXA_MobclixController::notifyUser() const { return setting("MCNotifyUser", Value(false)); }
TXA_MobclixController::Value TXA_MobclixController::logLevel() const { return setting("MCLogLevel", Value(1)); }

std::optional<platform::base::Value> TXA_MobclixController::MyMainBundle$myObjectForInfoDictionaryKey$(
    Bundle& receiver, const std::string&, const std::string& key) {
    bool ours = key == MobclixSettings::kApplicationId || key == MobclixSettings::kUseCoreLocation ||
                key == MobclixSettings::kNotifyUser || key == MobclixSettings::kLogLevel;
    // Sent under the prefixed selector: the plain one now leads back to this function and would
    // recurse without end.
    if (!ours) return Bundle::objectClass().send<Bundle::InfoLookupSig>(&receiver, hookedSelector(), key);
    auto adapter =
        std::dynamic_pointer_cast<TXA_MobclixController>(TXAAdNetworkManager::sharedTXAManager()->objectForKey("mobclix"));
    // Without an adapter the four keys have no value at all; the replaced lookup is not asked for
    // them.
    if (!adapter) return std::nullopt;
    if (key == MobclixSettings::kApplicationId) return adapter->publisherId();
    if (key == MobclixSettings::kUseCoreLocation) return adapter->useCoreLocation();
    if (key == MobclixSettings::kNotifyUser) return adapter->notifyUser();
    return adapter->logLevel();
}

void TXA_MobclixController::removeSettingsHook() {
    auto& cls = Bundle::objectClass();
    // The prefixed method exists only while the hook is in place, so a second call finds nothing
    // to do. The original goes back before the prefixed entry is removed, because the hook
    // forwards to that entry for as long as it is installed.
    if (auto original = cls.ownMethod(hookedSelector())) {
        cls.replaceMethod(Bundle::kInfoLookupSelector, *original);
        cls.removeMethod(hookedSelector());
    }
}
