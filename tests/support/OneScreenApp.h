#pragma once
#include <memory>
#include <string>
#include <utility>

#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace tests {

// An application of one white screen with a line of text: the host that
// banners and store views are put on.
struct OneScreenApp : platform::ui::ApplicationDelegate {
    explicit OneScreenApp(std::string text) : text(std::move(text)) {}
    std::string text;
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<platform::ui::ViewController> screen;
    void applicationDidFinishLaunching(platform::ui::Application&) override {
        window = std::make_shared<platform::ui::Window>();
        screen = std::make_shared<platform::ui::ViewController>();
        auto line = std::make_shared<platform::ui::Label>(platform::graphics::Rect{20, 60, 280, 30});
        line->setText(text);
        screen->view()->addSubview(line);
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
    }
};

}  // namespace tests
