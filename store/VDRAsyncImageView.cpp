/*
 * Loads a picture from a URL into an image view, keeping slow work off the main thread. The
 * connection's callbacks collect the bytes, imageReady has them decoded and optionally rounded on
 * the manager's operation queue, and show puts the result in place. Late results are kept out
 * twice: callbacks have to pass isCurrent, and a decoded image has to carry the latest _load
 * number. A failed load leaves the present picture alone.
 */
#include "store/VDRAsyncImageView.h"

#include "platform/base/BindWeak.h"
#include "platform/base/MainThread.h"
#include "platform/base/OperationQueue.h"
#include "platform/graphics/Image.h"
#include "platform/system/Settings.h"
#include "store/VDRImageManipulator.h"
#include "store/VendraManager.h"

using platform::graphics::Image;
using platform::net::UrlConnection;

namespace {
constexpr std::size_t kInitialCapacity = 2048;
}  // namespace

std::shared_ptr<VDRAsyncImageView> VDRAsyncImageView::init(const platform::graphics::Rect& frame) {
    return std::make_shared<VDRAsyncImageView>(frame);
}

VDRAsyncImageView::VDRAsyncImageView(const platform::graphics::Rect& frame) : ImageView(frame) {}

VDRAsyncImageView::~VDRAsyncImageView() {
    if (_connection) _connection->cancel();
}

std::size_t VDRAsyncImageView::maxImageBytes() {
    return platform::system::Settings::getCount("store.maxImageBytes");
}

void VDRAsyncImageView::dropLoad() {
    if (_connection) _connection->cancel();
    _connection.reset();
    // Swapping with a temporary gives the buffer's memory back, which clear() need not do.
    std::string().swap(_data);
}

void VDRAsyncImageView::loadImageFromURLWithRoundedEdges(const std::optional<platform::net::Url>& url,
                                                         bool roundEdges) {
    VORL_MAIN_THREAD_ONLY();
    // Returns before dropLoad, so an empty address leaves a running load to go on.
    if (!url || url->absoluteString().empty()) return;
    _roundEdges = roundEdges;
    dropLoad();
    // Makes any image still being decoded for an earlier load out of date, as cancelling the
    // connection cannot stop that work.
    ++_load;
    platform::net::Request request(*url);
    request.setCachePolicy(platform::net::CachePolicy::UseProtocolCachePolicy);
    request.setTimeoutInterval(kTimeout);
    _connection = UrlConnection::start(std::move(request), platform::base::asDelegate<UrlConnectionDelegate>(this));
}

void VDRAsyncImageView::connectionDidReceiveResponse(UrlConnection& connection,
                                                     const platform::net::Response& response) {
    if (!isCurrent(connection)) return;
    // An error page or a body announced over the cap is not read.
    bool tooLarge = response.expectedContentLength && *response.expectedContentLength > 0 &&
                    static_cast<unsigned long long>(*response.expectedContentLength) > maxImageBytes();
    if (response.statusCode < 200 || response.statusCode >= 300 || tooLarge) dropLoad();
}

void VDRAsyncImageView::connectionDidReceiveData(UrlConnection& connection, const std::string& data) {
    if (!isCurrent(connection)) return;
    // Checked before appending, so the buffer never passes the cap. With a cap of 100 and 90 bytes
    // held, 10 more are taken but 11 drop the load.
    if (_data.size() + data.size() > maxImageBytes()) {
        dropLoad();
        return;
    }
    if (_data.capacity() == 0) _data.reserve(kInitialCapacity);
    _data += data;
}

void VDRAsyncImageView::connectionDidFinishLoading(UrlConnection& connection) {
    if (!isCurrent(connection)) return;
    _connection.reset();
    std::string bytes;
    // Hands the bytes over without a copy and leaves _data empty for the next load.
    bytes.swap(_data);
    imageReady(std::move(bytes));
}

void VDRAsyncImageView::connectionDidFailWithError(UrlConnection& connection, const platform::net::NetError&) {
    if (isCurrent(connection)) dropLoad();
}

void VDRAsyncImageView::imageReady(std::string bytes) {
    VORL_MAIN_THREAD_ONLY();
    // The number and the flag are copied here, on the main thread, because a later load may change
    // both fields while the worker runs.
    auto load = _load;
    bool round = _roundEdges;
    auto shown = platform::base::bindWeak(this, &VDRAsyncImageView::show, load);
    VendraManager::current()->operationQueue()->addOperation([bytes = std::move(bytes), round, shown] {
        // A null image, from bytes that cannot be decoded, skips the rounding and is still passed
        // to show, which ignores it.
        std::shared_ptr<const Image> image = Image::decode(bytes);
        if (image && round) image = VDRImageManipulator::makeRoundCornerImage(image, kCornerSize, kCornerSize);
        platform::base::post([shown, image] { shown(image); });
    });
}

// If load 1 is still decoding when a second address is given, _load becomes 2 and the late show(1)
// returns without touching the picture.
void VDRAsyncImageView::show(std::uint64_t load, std::shared_ptr<const Image> image) {
    // Not an image, or a later load has begun: what is shown stays.
    if (!image || load != _load) return;
    setImage(std::move(image));
    setNeedsLayout();
    if (_onReady) _onReady(*this);
}
