// One rendered frame of two typical screens: a grouped table over a tiled
// picture, and a full-screen picture under translucent bars.
#include <benchmark/benchmark.h>

#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/base/ResetRegistry.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/Window.h"

using namespace platform;
using namespace platform::ui;

namespace {

// A picture with some structure, as a decoded photo would have.
std::shared_ptr<graphics::Image> picture(int w, int h) {
    // At scale 1 the picture has exactly w by h pixels.
    auto ctx = graphics::DrawingContext::forSize({float(w), float(h)}, 1);
    ctx->drawLinearGradient({{0, Color::fromRGBA(0.1f, 0.3f, 0.6f)}, {1, Color::fromRGBA(0.9f, 0.6f, 0.2f)}}, {0, 0},
                            {float(w), float(h)});
    ctx->setFillColor(Color::fromWhite(1, 0.4f));
    // The remainders keep each circle's corner inside the picture. At 64 by 64, circle 3 starts at
    // 75 % 64 = 11 and 111 % 64 = 47, and what passes the edge is cut off.
    for (int i = 0; i < 12; ++i) ctx->fillEllipseInRect({float(i * 25 % w), float(i * 37 % h), 60, 60});
    return ctx->makeImage();
}

// A grouped table of four sections with one row each. The title and row arrays below are both
// indexed by section without a check, so they must keep as many entries as
// numberOfSectionsInTableView returns.
class Menu : public TableViewController {
public:
    Menu() : TableViewController(TableViewStyle::Grouped) { setTitle("Vorl V3.0"); }
    int numberOfSectionsInTableView(TableView&) override { return 4; }
    int tableViewNumberOfRowsInSection(TableView&, int) override { return 1; }
    std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, int s) override {
        static const char* titles[] = {"", "Vorl image", "Vorl video", "Reviews and feedbacks"};
        return titles[s];
    }
    TableViewCellRef tableViewCellForRowAtIndexPath(TableView&, const IndexPath& ip) override {
        static const char* rows[] = {"Upload image", "Vorl images", "Vorl video", "Send us Email"};
        // A new cell is made for each request and none is reused, so building it is part of the
        // cost whenever the table asks.
        auto cell = platform::ui::make<TableViewCell>();
        cell->textLabel().setText(rows[ip.section]);
        return cell;
    }
    // The pattern is drawn when the view loads, not once per frame.
    void viewDidLoad() override { tableView()->setBackgroundColor(Color::fromPatternImage(picture(64, 64))); }
};

// The common ground of the benchmarks here: a quiet log, the virtual clock and a key window. The
// Ui layer is reset before the window is made and again at the end, so that each benchmark starts
// from the same state whatever ran before it. A Scene must therefore be the first local, to go
// last.
struct Scene {
    Scene() {
        base::Log::setEcho(false);
        base::Clock::useVirtual();
        base::ResetRegistry::resetLayer(base::ResetLayer::Ui);
        window = std::make_shared<Window>();
        window->makeKeyAndVisible();
    }
    // The destructor's body runs before the members are destroyed, so the window still exists
    // during the reset.
    ~Scene() { base::ResetRegistry::resetLayer(base::ResetLayer::Ui); }
    std::shared_ptr<Window> window;
};

// The benchmark's argument is the screen scale; 2 doubles both sides and so makes four times the
// pixels of 1. The callers build their screen before this call, which keeps the building out of
// the time, though work a view puts off until it is first drawn falls into the first frame.
void renderFrames(benchmark::State& state) {
    float scale = float(state.range(0));
    for (auto _ : state) {
        auto image = Renderer::renderScreen(scale);
        benchmark::DoNotOptimize(image);
    }
}

void BM_GroupedTableScreen(benchmark::State& state) {
    Scene scene;
    auto nav = std::make_shared<NavigationController>(std::make_shared<Menu>());
    scene.window->setRootViewController(nav);
    renderFrames(state);
}

void BM_FullScreenPictureWithBars(benchmark::State& state) {
    Scene scene;
    auto viewer = std::make_shared<ViewController>();
    viewer->setTitle("1 of 210");
    viewer->setWantsFullScreenLayout(true);
    auto nav = std::make_shared<NavigationController>(viewer);
    // Translucent bars have to be blended with the picture beneath them, which opaque ones would
    // not need.
    nav->navigationBar().setBarStyle(BarStyle::BlackTranslucent);
    Application::shared().setStatusBarStyle(StatusBarStyle::BlackTranslucent);
    scene.window->setRootViewController(nav);
    auto photo = std::make_shared<ImageView>(picture(320, 480));
    photo->setContentMode(ContentMode::ScaleAspectFit);
    viewer->view()->setBackgroundColor(Color::black());
    viewer->view()->addSubview(photo);
    auto toolbar = std::make_shared<Toolbar>(Rect{0, 383, 320, 44});
    toolbar->setBarStyle(BarStyle::BlackTranslucent);
    // One space item stands in all three gaps between the four buttons, and one icon serves three
    // of the buttons.
    auto space = std::make_shared<BarButtonItem>(BarButtonSystemItem::FlexibleSpace);
    auto icon = picture(20, 20);
    toolbar->setItems({std::make_shared<BarButtonItem>(icon, BarButtonItemStyle::Plain), space,
                       std::make_shared<BarButtonItem>(icon, BarButtonItemStyle::Plain), space,
                       std::make_shared<BarButtonItem>(BarButtonSystemItem::Play), space,
                       std::make_shared<BarButtonItem>(icon, BarButtonItemStyle::Plain)});
    viewer->view()->addSubview(toolbar);
    viewer->navigationItem().setRightBarButtonItem(
        std::make_shared<BarButtonItem>("See All", BarButtonItemStyle::Bordered));
    renderFrames(state);
}

// An answer of the gallery server shown in an alert, from the show to its
// first frame: a word of N characters without a space, or N bytes of words.
// Each run has a text of its own, so nothing comes from the layout cache.
void showAnswerAlert(benchmark::State& state, bool oneWord) {
    Scene scene;
    // Gives the alert a filled screen to lie over, so each frame draws the table as well.
    scene.window->setRootViewController(std::make_shared<Menu>());
    int run = 0;
    for (auto _ : state) {
        // The run number makes each text unique: run 0 begins "0 ", then "word2 ", "word8 ",
        // "word14 ", each word taking the length so far modulo 89. The single word stops at
        // exactly N characters, counting the number and its space; the many words may pass N by up
        // to six. Building the text is inside the timed part.
        std::string text = std::to_string(run++) + " ";
        while (text.size() < std::size_t(state.range(0))) text += oneWord ? "w" : "word" + std::to_string(text.size() % 89) + " ";
        auto alert = platform::ui::make<AlertView>("Thank you!", text, nullptr, std::nullopt, std::vector<std::string>{"OK"});
        alert->show();
        benchmark::DoNotOptimize(Renderer::renderScreen(1));
        // Dismissed without animation, so that the next run's alert does not come up over this
        // one. This too is timed.
        alert->dismissWithClickedButtonIndexAnimated(0, false);
    }
}
void BM_AlertWithOneLongWord(benchmark::State& state) { showAnswerAlert(state, true); }
void BM_AlertWithManyWords(benchmark::State& state) { showAnswerAlert(state, false); }

}  // namespace

// The argument is the length of the text. Both kinds run at 262144, which is 256 times 1024, so
// they can be compared at the same length.
BENCHMARK(BM_AlertWithOneLongWord)->Arg(64000)->Arg(200000)->Arg(262144)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlertWithManyWords)->Arg(12000)->Arg(262144)->Unit(benchmark::kMillisecond);
// Here and below the argument is the scale given to renderScreen.
BENCHMARK(BM_GroupedTableScreen)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScreenPictureWithBars)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
