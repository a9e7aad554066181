#pragma once
// The running gallery for the benchmarks: the host's device on the virtual
// clock, the gallery server a loopback fake with no news, the first photo
// collection open in the viewer. The banner asks where nothing listens unless
// the extra settings name an ad server.
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "platform/base/Log.h"
#include "platform/host/Device.h"
#include "tests/support/FakeGalleryServer.h"

namespace bench {

class GalleryInViewer {
public:
    explicit GalleryInViewer(std::vector<std::string> settings = {}) : _device(options(_server, std::move(settings))) {
        _device.open("tt://photoTest1");
        _device.wait(1);
    }
    platform::host::Device& device() { return _device; }

private:
    static platform::host::DeviceOptions options(tests::FakeGalleryServer& server, std::vector<std::string> extra) {
        server.answer(tests::FakeGalleryServer::kNews, "");
        platform::base::Log::setEcho(false);
        platform::host::DeviceOptions options;
        options.resources = VORL_BUNDLE;
        options.settings = {"gallery.base=" + server.baseUrl(), "ads.server=http://127.0.0.1:9/",
                            "ads.icons=http://127.0.0.1:9/icons/"};
        options.settings.insert(options.settings.end(), extra.begin(), extra.end());
        options.delegate = [] { return std::make_shared<AppDelegate>(); };
        return options;
    }
    tests::FakeGalleryServer _server;
    platform::host::Device _device;
};

}  // namespace bench
