#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/Url.h"
#include "platform/net/UrlConnection.h"
#include "platform/ui/ImageView.h"

// An image view that loads its picture from an address without blocking the
// main thread, and may round its corners. A new load cancels a running one,
// so only the latest load's image is ever shown. A load that fails (no
// answer, a status other than 2xx, bytes that are no picture, more bytes than
// the setting "store.maxImageBytes") leaves the image shown before. Main
// thread only.
class VDRAsyncImageView : public platform::ui::ImageView, public platform::net::UrlConnectionDelegate {
public:
    // Runs when a load's image is in place. Bind a receiver with
    // platform::base::bindWeak: the view does not keep it alive.
    using OnReady = std::function<void(VDRAsyncImageView&)>;

    static constexpr double kTimeout = 60;
    static constexpr std::int32_t kCornerSize = 10;

    static std::shared_ptr<VDRAsyncImageView> init(const platform::graphics::Rect& frame = {});
    explicit VDRAsyncImageView(const platform::graphics::Rect& frame = {});
    ~VDRAsyncImageView() override;
    std::string className() const override { return "VDRAsyncImageView"; }

    // Nothing for no address or an empty one; otherwise drops the running
    // load and starts this one (corners of kCornerSize when roundEdges).
    void loadImageFromURLWithRoundedEdges(const std::optional<platform::net::Url>& url, bool roundEdges);
    bool isLoading() const { return _connection != nullptr; }

    void connectionDidReceiveResponse(platform::net::UrlConnection& connection,
                                      const platform::net::Response& response) override;
    void connectionDidReceiveData(platform::net::UrlConnection& connection, const std::string& data) override;
    void connectionDidFinishLoading(platform::net::UrlConnection& connection) override;
    void connectionDidFailWithError(platform::net::UrlConnection& connection,
                                    const platform::net::NetError& error) override;

    // Turns the bytes into the shown image: decoded (and rounded) on the
    // store's operation queue, shown on the main thread.
    void imageReady(std::string bytes);

    const OnReady& onReady() const { return _onReady; }
    void setOnReady(OnReady onReady) { _onReady = std::move(onReady); }

    // The setting "store.maxImageBytes" (1 MiB by default).
    static std::size_t maxImageBytes();

private:
    bool isCurrent(const platform::net::UrlConnection& connection) const { return _connection.get() == &connection; }
    void dropLoad();
    void show(std::uint64_t load, std::shared_ptr<const platform::graphics::Image> image);

    std::shared_ptr<platform::net::UrlConnection> _connection;
    std::string _data;
    bool _roundEdges = false;
    OnReady _onReady;
    // Counts loads, so that a decoded image of an earlier one is dropped.
    std::uint64_t _load = 0;
};
