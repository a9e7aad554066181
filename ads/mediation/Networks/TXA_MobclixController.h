#pragma once
#include <memory>
#include <optional>
#include <string>

#include "ads/mediation/Controllers/TXAAdNetworkController.h"
#include "platform/adnetworks/MobclixBanner.h"
#include "platform/base/Value.h"

namespace platform::system {
class Bundle;
}

// The adapter of the Mobclix network ("mobclix"). That network's library
// takes its settings from the application's property list, so the adapter
// replaces the bundle class's info-dictionary lookup for the whole process:
// "MCApplicationId", "MCUseCoreLocation", "MCNotifyUser" and "MCLogLevel"
// are answered from the instruction's parameters, every other key by the
// lookup it replaced.
class TXA_MobclixController : public TXAAdNetworkController, public platform::adnetworks::MobclixBannerDelegate {
public:
    using Value = platform::base::Value;

    // Where the replaced lookup stays reachable.
    static constexpr const char* kHookPrefix = "HOOK_";

    void setupNetwork() override;
    void requestRefreshAd() override;
    bool waitsForDelegateToShowAd() const override { return true; }
    std::string networkName() const override { return "mobclix"; }
    float adWidth() const override { return 300; }
    float adHeight() const override { return 50; }

    // --- The library's callbacks --------------------------------------------
    void adViewDidFinishLoad(platform::adnetworks::MobclixBanner& banner) override;
    void adViewDidFailLoad(platform::adnetworks::MobclixBanner& banner, const std::string& error) override;
    bool adViewShouldOpenContent(platform::adnetworks::MobclixBanner& banner) override;
    void adViewDidCloseContent(platform::adnetworks::MobclixBanner& banner) override;

    // The four settings, each as the instruction gave it (a text, number or
    // boolean), else its default: "", NO, NO and 1.
    Value publisherId() const;
    Value useCoreLocation() const;
    Value notifyUser() const;
    Value logLevel() const;

    // The lookup that the hook installs: the four settings from the adapter
    // registered under "mobclix" (none without one), any other key from the
    // replaced lookup.
    static std::optional<Value> MyMainBundle$myObjectForInfoDictionaryKey$(platform::system::Bundle& receiver,
                                                                          const std::string& selector,
                                                                          const std::string& key);
    // Puts the platform's own lookup back (a reset).
    static void removeSettingsHook();

private:
    Value setting(const std::string& key, Value fallback) const;
};
