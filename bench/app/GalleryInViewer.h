#pragma once
// The running gallery for the benchmarks: the host's device on the virtual
// clock, the gallery server a loopback fake with no news, the first photo
// collection open in the viewer.
#include <memory>

#include "app/AppDelegate.h"
#include "platform/base/Log.h"
#include "platform/host/Device.h"
#include "tests/support/FakeGalleryServer.h"

namespace bench {

class GalleryInViewer {
public:
    GalleryInViewer() : _device(options(_server)) {
        _device.open("tt://photoTest1");
        _device.wait(1);
    }
    platform::host::Device& device() { return _device; }

private:
    static platform::host::DeviceOptions options(tests::FakeGalleryServer& server) {
        server.answer(tests::FakeGalleryServer::kNews, "");
        platform::base::Log::setEcho(false);
        platform::host::DeviceOptions options;
        options.resources = VORL_BUNDLE;
        options.settings = {"gallery.base=" + server.baseUrl()};
        options.delegate = [] { return std::make_shared<AppDelegate>(); };
        return options;
    }
    tests::FakeGalleryServer _server;
    platform::host::Device _device;
};

}  // namespace bench
