// One frame of the store's downloads screen with 200 rows of history, as
// `store-screens` shows it (tab bar, navigation bar, the rows on screen), at
// 1x and 2x.
#include <benchmark/benchmark.h>

#include <string>

#include "ads/serving/ZT_Settings.h"
#include "platform/base/Log.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Value.h"
#include "platform/system/Files.h"
#include "platform/system/Home.h"
#include "platform/system/PropertyList.h"
#include "platform/system/test/TestEnvironment.h"
#include "platform/ui/Application.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "store/VDRDownloadsViewControllrer.h"
#include "store/VDRTabBarController.h"

using namespace platform;

namespace {

void writeHistory(int rows) {
    base::Array entries;
    for (int i = 0; i < rows; ++i) {
        // Numbered from 1 and used in the title, identifier and order, so no two rows are alike:
        // the first is "Level Pack 1" with pack.1, the last of 200 is "Level Pack 200" with
        // pack.200.
        std::string n = std::to_string(i + 1);
        entries.emplace_back(base::Dictionary{{"title", "Level Pack " + n},
                                              {"product_identifier", "pack." + n},
                                              {"order", "20100301091500" + n},
                                              {"date_display", "2010-03-01 09:15:00"}});
    }
    std::string path = system::Home::documents() + "/vdr/downloads";
    // The folder is created first, so that the write has somewhere to put the file.
    system::Files::createDirectories(system::Files::deletingLastComponent(path));
    system::PropertyList::write(path, base::Value(std::move(entries)));
}

void BM_DownloadsScreen(benchmark::State& state) {
    base::Log::setEcho(false);
    // Declared before the window and the controllers, so it is destroyed after them.
    tests::TestEnvironment env("bench-store-screens");
    // The tab's icon is asked of a server that is not there.
    ZT_Settings::current()->setImagesUrlBase("http://127.0.0.1:9/icons/");
    // Written before the tab bar controller exists, so that the history is in place when the
    // downloads screen comes to load it.
    writeHistory(200);
    auto window = std::make_shared<ui::Window>();
    auto host = std::make_shared<ui::ViewController>();
    window->setRootViewController(host);
    window->makeKeyAndVisible();
    auto tab = VDRTabBarController::init();
    host->presentModalViewControllerAnimated(tab, false);
    // Turns the main run loop after presenting and before the history is checked or a frame is
    // timed.
    base::RunLoop::main().advance(0);
    // Guards the figure: without the 200 rows the loop would time a nearly empty screen.
    if (tab->downloadsViewController()->history().downloadItems().size() != 200) state.SkipWithError("no history");
    // The argument from the registration below, 1 or 2, is the scale.
    float scale = float(state.range(0));
    for (auto _ : state) {
        // Only drawing is timed; the screen is built once, ahead of the loop.
        auto image = ui::Renderer::renderScreen(scale);
        benchmark::DoNotOptimize(image);
    }
    // The library may call this function more than once for each scale, so the screen is taken
    // down and the UI layer reset before the next call builds its own.
    host->dismissModalViewControllerAnimated(false);
    base::ResetRegistry::resetLayer(base::ResetLayer::Ui);
}

}  // namespace

BENCHMARK(BM_DownloadsScreen)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
