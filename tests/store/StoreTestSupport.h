#pragma once
// The content store's test set-up: the fixture of a test with its own
// process state and fake store server, and what tests record and build.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ads/serving/ZT_Settings.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/base/RunLoop.h"
#include "platform/system/Bundle.h"
#include "platform/system/Files.h"
#include "platform/system/Home.h"
#include "platform/system/Settings.h"
#include "platform/system/test/TestEnvironment.h"
#include "store/VDObserver.h"
#include "store/VDRProduct.h"
#include "store/VDStatusView.h"
#include "store/VendraDelegate.h"
#include "store/VendraManager.h"
#include "tests/store/FakeStoreServer.h"
#include "tests/store/FolderTree.h"
#include "tests/store/ZipBuilder.h"

namespace tests {

// One notice as a delegate heard it.
struct Notice {
    std::string what;  // "productDelivered", "setDownloadProgress", ...
    std::string productId;
    float progress = 0;
    bool onMainThread = false;
    std::shared_ptr<VDRProduct> product;
};

// A host's delegate that records every notice; showBuiltinUI answers what
// the test says, or nothing.
class RecordingDelegate : public VendraDelegate {
public:
    std::optional<bool> builtinUI;

    void productDelivered(const std::shared_ptr<VDRProduct>& p) override { record("productDelivered", p); }
    void decompressionStarted(const std::shared_ptr<VDRProduct>& p) override { record("decompressionStarted", p); }
    void downloadFailed(const std::shared_ptr<VDRProduct>& p) override { record("downloadFailed", p); }
    void downloadStarted(const std::shared_ptr<VDRProduct>& p) override { record("downloadStarted", p); }
    void setDownloadProgressForProduct(float progress, const std::shared_ptr<VDRProduct>& p) override {
        record("setDownloadProgress", p, progress);
    }
    std::optional<bool> showBuiltinUI() override { return builtinUI; }

    std::vector<Notice> notices() const {
        std::lock_guard lock(_mutex);
        return _notices;
    }
    // The notices' names for one product, progress left out.
    std::vector<std::string> road(const std::string& productId) const {
        std::vector<std::string> names;
        for (const auto& n : notices())
            if (n.productId == productId && n.what != "setDownloadProgress") names.push_back(n.what);
        return names;
    }
    std::vector<float> progress(const std::string& productId) const {
        std::vector<float> values;
        for (const auto& n : notices())
            if (n.productId == productId && n.what == "setDownloadProgress") values.push_back(n.progress);
        return values;
    }

private:
    void record(const char* what, const std::shared_ptr<VDRProduct>& p, float progress = 0) {
        std::lock_guard lock(_mutex);
        _notices.push_back({what, p ? p->productId().value_or("") : "", progress, platform::base::isMainThread(), p});
    }
    mutable std::mutex _mutex;
    std::vector<Notice> _notices;
};

// A status view that records what the manager tells it and closes only
// when told to (then telling the manager, as every status view does).
class RecordingStatusView : public VDStatusView, public std::enable_shared_from_this<RecordingStatusView> {
public:
    void open() override { record("open"); }
    void close() override {
        record("close");
        if (_closed.exchange(true)) return;
        VendraManager::current()->statusViewClosed(this);
    }
    void downloadingContent() override { record("downloadingContent"); }
    void setDownloadPregress(float progress) override { record("setDownloadPregress " + std::to_string(progress)); }
    void decompressingContent() override { record("decompressingContent"); }
    void done() override { record("done"); }
    void failedToDownloadContent() override { record("failedToDownloadContent"); }
    void setProductName(const std::string& name) override { record("setProductName " + name); }

    std::vector<std::string> messages() const {
        std::lock_guard lock(_mutex);
        return _messages;
    }
    bool allOnMainThread() const {
        std::lock_guard lock(_mutex);
        return _allOnMain;
    }
    void clear() {
        std::lock_guard lock(_mutex);
        _messages.clear();
    }

private:
    void record(std::string what) {
        std::lock_guard lock(_mutex);
        _messages.push_back(std::move(what));
        _allOnMain = _allOnMain && platform::base::isMainThread();
    }
    mutable std::mutex _mutex;
    std::vector<std::string> _messages;
    bool _allOnMain = true;
    std::atomic<bool> _closed{false};
};

// Makes the product step's status views recording ones, kept in order.
struct RecordingViews {
    std::mutex mutex;
    std::vector<std::shared_ptr<RecordingStatusView>> made;

    void install() {
        VendraManager::current()->setStatusViewFactory([this] {
            auto v = std::make_shared<RecordingStatusView>();
            std::lock_guard lock(mutex);
            made.push_back(v);
            return v;
        });
    }
    std::shared_ptr<RecordingStatusView> at(std::size_t i) {
        std::lock_guard lock(mutex);
        return i < made.size() ? made[i] : nullptr;
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return made.size();
    }
};

// A record with only its id, as the product step makes it.
inline std::shared_ptr<VDRProduct> product(const std::string& id) {
    auto p = std::make_shared<VDRProduct>();
    p->setProductId(id);
    return p;
}

// Bytes that do not compress.
inline std::string noise(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; i += 8) {
        std::uint64_t r = platform::base::Random::next64();
        std::memcpy(bytes.data() + i, &r, std::min<std::size_t>(8, size - i));
    }
    return bytes;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    platform::system::Files::createDirectories(platform::system::Files::deletingLastComponent(path));
    std::ofstream(path, std::ios::binary) << bytes;
}

// A test with a fresh process of its own (the store included, through its
// registered reset) and a fake store server as the store base.
struct StoreTest : ::testing::Test {
    tests::TestEnvironment env{"store-test"};
    FakeStoreServer server;

    void SetUp() override {
        platform::system::Bundle::main()->setInfoDictionary(
            {{"CFBundleIdentifier", platform::base::Value("com.vorl.gallery")}});
        ZT_Settings::current()->setInappUrlBase(server.base());
    }
    void TearDown() override { settle(); }

    // Runs the main run loop until every thread, fetch, download and queued
    // operation started meanwhile has ended.
    static void settle() { platform::base::RunLoop::main().advance(0); }
    static std::string documents() { return platform::system::Home::documents(); }
    static std::string inDocuments(const std::string& rel) { return documents() + "/" + rel; }
    // The address a host hands the store for a product.
    static std::string handleUrlFor(const std::string& id) {
        return "vendra://brevix/buy?productId=" + id + "&handleType=inapp";
    }
    static std::shared_ptr<RecordingDelegate> registerDelegate() {
        auto d = std::make_shared<RecordingDelegate>();
        VendraManager::current()->setDelegate(d);
        return d;
    }
};

}  // namespace tests
