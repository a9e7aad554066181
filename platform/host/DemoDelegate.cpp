/*
 * Builds a small menu application out of the platform's own views. The factory hands out a
 * delegate, which at launch puts a navigation controller holding the menu into a window. Choosing
 * a row then pushes a text page, shows an alert or asks the application to open a URL. The menu's
 * titles live in one vector, and the row's index alone ties a title to its action.
 */
#include "platform/host/DemoDelegate.h"

#include <vector>

#include "platform/base/Log.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/Window.h"

namespace platform::host {

namespace {

using namespace platform::ui;

class DemoPage : public ViewController {
public:
    explicit DemoPage(std::string text) : _text(std::move(text)) { setTitle("About"); }
    std::string className() const override { return "DemoPage"; }
    void loadView() override {
        auto root = make<View>(Screen::applicationFrame());
        root->setBackgroundColor(Color::white());
        auto label = make<Label>(Rect{20, 40, 280, 120});
        label->setText(_text);
        label->setNumberOfLines(0);
        label->setTextAlignment(TextAlignment::Center);
        root->addSubview(label);
        setView(root);
    }

private:
    std::string _text;
};

class DemoMenu : public TableViewController {
public:
    DemoMenu() : TableViewController(TableViewStyle::Grouped) { setTitle("Vorl"); }
    std::string className() const override { return "DemoMenu"; }

    int tableViewNumberOfRowsInSection(TableView&, int) override { return static_cast<int>(_rows.size()); }
    TableViewCellRef tableViewCellForRowAtIndexPath(TableView&, const IndexPath& path) override {
        auto cell = make<TableViewCell>();
        cell->textLabel().setText(_rows[path.row]);
        // Only row 0 pushes a screen, so only it gets the disclosure arrow; this test has to
        // follow if that row moves.
        cell->setAccessoryType(path.row == 0 ? TableViewCellAccessoryType::DisclosureIndicator
                                             : TableViewCellAccessoryType::None);
        return cell;
    }
    std::optional<std::string> tableViewTitleForHeaderInSection(TableView&, int) override {
        return std::string("No application in this build");
    }
    void tableViewDidSelectRowAtIndexPath(TableView& table, const IndexPath& path) override {
        table.deselectRowAtIndexPathAnimated(path, true);
        // The cases are positions in _rows: 0 is "About", 1 "Show an alert", 2 "Open a web page".
        // A title added at the end shows up at once, since the row count is the vector's size, but
        // does nothing beyond deselecting until it has a case here.
        switch (path.row) {
            case 0:
                // Outside a navigation controller there is nothing to push onto, and the row then
                // does nothing.
                if (auto nav = navigationController())
                    nav->pushViewControllerAnimated(
                        make<DemoPage>("This is the host's demo. Build the application to see the gallery."), true);
                break;
            case 1: {
                auto alert = make<AlertView>("Demo", "An alert of the demo.", nullptr, std::string("OK"));
                alert->show();
                break;
            }
            case 2: Application::shared().openURL("http://127.0.0.1/demo"); break;
        }
    }

private:
    std::vector<std::string> _rows = {"About", "Show an alert", "Open a web page"};
};

class DemoDelegate : public ApplicationDelegate {
public:
    void applicationDidFinishLaunching(Application&) override {
        _window = make<Window>(Screen::bounds());
        _window->setRootViewController(make<NavigationController>(make<DemoMenu>()));
        _window->makeKeyAndVisible();
        base::log("demo: launched");
    }
    bool applicationHandleOpenURL(Application&, const std::string& url) override {
        base::logf("demo: handed %@", url);
        return false;
    }

private:
    // Held by the delegate because the local reference would end with the launch callback.
    std::shared_ptr<Window> _window;
};

}  // namespace

// Each call of the returned factory makes a fresh delegate; its window does not exist until
// applicationDidFinishLaunching runs.
ui::DelegateFactory demoDelegateFactory() {
    return [] { return std::make_shared<DemoDelegate>(); };
}

}  // namespace platform::host
