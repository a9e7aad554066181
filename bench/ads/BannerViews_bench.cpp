// The banner ad views: drawing one banner of each kind at 1x and 2x, and the
// time from an ad answer leaving the fake ad server on loopback to the
// banner drawn (median of repetitions).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>

#include "ads/serving/ZT_AdImageView.h"
#include "ads/serving/ZT_AdTextIconView.h"
#include "ads/serving/ZT_AdTextView.h"
#include "ads/serving/ZT_Settings.h"
#include "ads/serving/ZT_ZentrelDelegateWrapper.h"
#include "ads/serving/ZT_ZentrelManager.h"
#include "ads/serving/ZT_ZentrelViewController.h"
#include "ads/serving/ZentrelView.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/RunLoop.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/system/Files.h"
#include "platform/system/Home.h"
#include "platform/ui/Application.h"
#include "platform/ui/Renderer.h"
#include "tests/support/FakeServer.h"

using namespace platform;

namespace {

using Clock = std::chrono::steady_clock;

struct Delegate : ZentrelDelegate {
    std::atomic<int> received{0};
    std::optional<std::string> getZone() override { return "zone-7"; }
    std::optional<std::string> publisherId() override { return "pub-7"; }
    void didReceiveAd(const std::shared_ptr<ZentrelView>&) override { ++received; }
};

std::shared_ptr<graphics::Image> picture(int w, int h, float r, float g, float b) {
    auto ctx = graphics::DrawingContext::forSize({float(w), float(h)}, 1);
    ctx->drawLinearGradient({{0, graphics::Color::fromRGBA(r, g, b)}, {1, graphics::Color::fromRGBA(r / 2, g / 2, b / 2)}},
                            {0, 0}, {0, float(h)});
    return ctx->makeImage();
}

std::string png(int w, int h) {
    auto bytes = picture(w, h, 0.8f, 0.2f, 0.1f)->encodePNG();
    return std::string(bytes.begin(), bytes.end());
}

// Words of an ad's text, repeated to the length.
std::string longAdText(std::size_t length) {
    static const std::string words = "Collect every card of the season, trade them with friends and win prizes. ";
    std::string text;
    text.reserve(length);
    while (text.size() < length) text += words;
    text.resize(length);
    return text;
}

void quiet() {
    base::Log::setEcho(false);
    static system::TemporaryFolder home("ads-views-bench");
    system::Home::setRoot(home.path());
}

// One banner view of a kind, filled as the banner fills it.
std::shared_ptr<ZT_CustomAdViewBase> bannerOfKind(int kind, const std::shared_ptr<ZT_ZentrelDelegateWrapper>& wrapper) {
    std::shared_ptr<ZT_CustomAdViewBase> view;
    if (kind == 0) {
        auto text = platform::ui::make<ZT_AdTextView>();
        text->setAdText(std::string("Collect every card of the season: the new booster is out now!"));
        text->setTextColor(graphics::Color::white());
        view = text;
    } else if (kind == 1) {
        auto text = platform::ui::make<ZT_AdTextIconView>();
        text->setAdText(std::string("Vorl trading cards, now with icons"));
        text->setTextColor(graphics::Color::white());
        text->setIcon(picture(32, 32, 1, 0.5f, 0));
        view = text;
    } else {
        auto image = platform::ui::make<ZT_AdImageView>();
        image->setImage(picture(320, 50, 0.75f, 0.2f, 0.15f));
        view = image;
    }
    view->setFrame({0, 0, 320, 50});
    view->setZentrelDelegateWrapper(wrapper);
    view->layoutIfNeeded();
    return view;
}

void BM_DrawBanner(benchmark::State& state) {
    quiet();
    base::Clock::useVirtual();
    base::RunLoop::main().bindToCurrentThread();
    auto delegate = std::make_shared<Delegate>();
    auto anchor = ZentrelView::init();
    auto wrapper = std::make_shared<ZT_ZentrelDelegateWrapper>(delegate, anchor);
    auto view = bannerOfKind(static_cast<int>(state.range(0)), wrapper);
    float scale = static_cast<float>(state.range(1));
    for (auto _ : state) {
        auto image = ui::Renderer::renderView(*view, scale);
        benchmark::DoNotOptimize(image);
    }
    static const char* kinds[] = {"text", "text with icon", "image"};
    state.SetLabel(std::string(kinds[state.range(0)]) + " @" + std::to_string(state.range(1)) + "x");
}
BENCHMARK(BM_DrawBanner)
    ->ArgsProduct({{0, 1, 2}, {1, 2}})
    ->Unit(benchmark::kMicrosecond);

// From the answer leaving the server to the banner drawn: the answer read on
// the operation queue, handled on the main thread (the picture fetched for
// an image ad), the transition set up and the banner rendered. The third
// kind is a text banner whose text has a million characters, of which its
// two lines show a few dozen.
void BM_AnswerToBannerDrawn(benchmark::State& state) {
    quiet();
    base::Clock::useReal();
    base::RunLoop::main().bindToCurrentThread();
    bool image = state.range(0) == 1;
    bool longText = state.range(0) == 2;
    tests::FakeServer server;
    std::string pictureUrl = server.url("/card.png");
    tests::Answer picture;
    picture.body = png(320, 50);
    picture.contentType = "image/png";
    server.on("GET", "/card.png", picture);
    std::string candidate =
        image ? R"({"dataType":64,"textAdType":0,"destType":1,"clkData":"c","iTrkData":"t","imageUrl":")" + pictureUrl +
                    R"(","crid":1})"
              : R"({"dataType":1,"textAdType":2,"destType":1,"adText":")" +
                    (longText ? longAdText(1000000) : std::string("Collect every card of the season")) +
                    R"(","clkData":"c","iTrkData":"t","crid":1})";
    std::string answer = R"({"width":320,"height":50,"color":{"bd":"FFFFFF","bg":"102040"},"data":[)" + candidate + "]}";
    std::atomic<std::int64_t> answeredAt{0};
    server.on("POST", "/Services/PubAd.svc/GetSingleAdPlacement", [&](const tests::RecordedRequest&) {
        answeredAt = Clock::now().time_since_epoch().count();
        return tests::Answer::json(answer);
    });
    server.on("POST", "/Services/PubAd.svc/Track", tests::Answer::json("{}"));
    ZT_Settings::current()->setServerDomainBase(net::Url::parse(server.baseUrl() + "/"));

    auto delegate = std::make_shared<Delegate>();
    auto banner = ZentrelView::requestAdWithDelegate(delegate);
    banner->setFrame({0, 0, 320, 50});
    int expected = 1;
    for (auto _ : state) {
        while (delegate->received < expected) base::RunLoop::main().runOnce();
        auto drawn = ui::Renderer::renderView(*banner, 1);
        benchmark::DoNotOptimize(drawn);
        auto end = Clock::now().time_since_epoch().count();
        state.SetIterationTime(double(end - answeredAt.load()) / 1e9);
        ++expected;
    }
    state.SetLabel(image ? "image banner" : longText ? "text banner, 1,000,000 characters" : "text banner");
    // Let the show reports of the last rounds end before the server goes.
    base::RunLoop::main().advance(0.2);
    base::ResetRegistry::resetLayer(base::ResetLayer::Ui);
}
BENCHMARK(BM_AnswerToBannerDrawn)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(101)  // one answer each: the median is that of single answers
    ->ReportAggregatesOnly(true);

}  // namespace
