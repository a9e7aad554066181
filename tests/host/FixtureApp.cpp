/*
 * Puts a list of four rows into a navigation controller, lays a magenta banner over it, and notes
 * what the user does in one process-wide Record. Selecting a row records it and then either pushes
 * a page filled with the row's colour or presents the photo picker, which reports back to the list
 * as its delegate. Alert presses and handed-in URLs go into the same record. Starting the
 * application through the factory empties the record, so it is read after the start and belongs to
 * the latest launch.
 */
#include "FixtureApp.h"

#include <cstdlib>

#include "platform/base/BindWeak.h"
#include "platform/base/Log.h"
#include "platform/base/Strings.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/Window.h"

namespace fixture {

using namespace platform::ui;

namespace {

// The order matters: index 3 opens the picker, the others are turned into colours by colorOf, and
// the tests expect these indices in the record.
const char* const kNames[] = {"Red", "Green", "Blue", "Photo"};

// Pure colours, equal to kRed, kGreen and kBlue in 8 bits. Blue is the default case; the Photo row
// returns before a page is made and so never asks for one.
Color colorOf(int row) {
    switch (row) {
        case 0: return Color::fromRGBA(1, 0, 0);
        case 1: return Color::fromRGBA(0, 1, 0);
        default: return Color::fromRGBA(0, 0, 1);
    }
}

class ColourPage : public ViewController {
public:
    // The row indexes kNames directly, so it must be 0 to 3.
    explicit ColourPage(int row) : _row(row) { setTitle(kNames[row]); }
    std::string className() const override { return "ColourPage"; }
    void loadView() override {
        auto root = make<View>(Screen::applicationFrame());
        root->setBackgroundColor(colorOf(_row));
        // The frame is relative to the page's root view; the headless test's dump shows the same
        // label at y 164, 64 points lower.
        auto label = make<Label>(Rect{60, 100, 200, 30});
        label->setText(std::string("Chose ") + kNames[_row]);
        root->addSubview(label);
        setView(root);
    }

private:
    int _row;
};

class ColourList : public TableViewController, public AlertViewDelegate, public ImagePickerControllerDelegate {
public:
    ColourList() { setTitle("Colours"); }
    std::string className() const override { return "ColourList"; }

    void viewDidLoad() override {
        // The list holds the button through its navigation item, so the action refers back to the
        // list weakly to avoid a cycle.
        navigationItem().setRightBarButtonItem(
            make<BarButtonItem>("Help", BarButtonItemStyle::Bordered,
                                platform::base::bindWeak(this, &ColourList::showHelp)));
    }
    void showHelp() {
        // Cancel is button 0 and the others follow, so OK is recorded as 1.
        auto alert = make<AlertView>("Help", "Pick a colour.", delegateRef<AlertViewDelegate>(this),
                                     std::string("Cancel"), std::vector<std::string>{"OK"});
        alert->show();
    }
    void alertViewClickedButtonAtIndex(AlertView&, int index) override { record().alertButtons.push_back(index); }

    void imagePickerControllerDidFinishPickingImageEditingInfo(ImagePickerController& picker, ImageRef image,
                                                             const std::map<std::string, std::string>&) override {
        // A missing image adds no entry, but the picker is dismissed either way. A picture of 30
        // by 20 pixels is noted as "30x20".
        if (image) record().pickedSizes.push_back(std::to_string(image->pixelWidth()) + "x" +
                                                  std::to_string(image->pixelHeight()));
        picker.dismissModalViewControllerAnimated(true);
    }

    // Has to match the length of kNames, which the cells and pages index by row.
    int tableViewNumberOfRowsInSection(TableView&, int) override { return 4; }
    TableViewCellRef tableViewCellForRowAtIndexPath(TableView&, const IndexPath& path) override {
        auto cell = make<TableViewCell>();
        cell->textLabel().setText(kNames[path.row]);
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath& path) override {
        record().selectedRows.push_back(path.row);
        // Tests that run the application as a separate process cannot read the record; they look
        // for this line in the log instead.
        platform::base::logf("fixture: selected %@", kNames[path.row]);
        if (path.row == 3) {
            // Presented from a screen inside the navigation stack, as the gallery's upload screen does.
            auto picker = make<ImagePickerController>();
            picker->setDelegate(delegateRef<ImagePickerControllerDelegate>(this));
            presentModalViewControllerAnimated(picker, true);
            return;
        }
        // Outside a navigation controller the selection is only recorded and no page opens.
        if (auto nav = navigationController()) nav->pushViewControllerAnimated(make<ColourPage>(path.row), true);
    }
};

class FixtureDelegate : public ApplicationDelegate {
public:
    void applicationDidFinishLaunching(Application&) override {
        _window = make<Window>(Screen::bounds());
        _window->setRootViewController(make<NavigationController>(make<ColourList>()));
        // Added after the root view, so it stays in front of the screens the navigation controller
        // shows. It runs from y 440 to 480.
        auto banner = make<View>(Rect{0, kBannerTop, 320, 480 - kBannerTop});
        banner->setBackgroundColor(Color::fromRGBA(1, 0, 1));
        _window->addSubview(banner);
        _window->makeKeyAndVisible();
        // Addresses handed on at launch, blank-separated: the window's tests have no finger to tap with.
        if (const char* urls = std::getenv("FIXTURE_HAND_ON"))
            for (const auto& url : platform::base::split(urls, " "))
                if (!url.empty()) Application::shared().openURL(url);
    }
    // Searching backwards from position 0 can match only at the start, so an address with
    // "fixture:" further along is still handed on.
    bool applicationHandleOpenURL(Application& app, const std::string& url) override {
        record().handedUrls.push_back(url);
        // A URL for another application goes back to the system.
        if (url.rfind("fixture:", 0) != 0) app.openURL(url);
        return true;
    }

private:
    std::shared_ptr<Window> _window;
};

}  // namespace

Record& record() {
    static Record r;
    return r;
}

platform::ui::DelegateFactory delegateFactory() {
    // The record is emptied inside the function returned, not when it is asked for, so options
    // used for several launches clear it each time.
    return [] {
        record() = {};
        return std::make_shared<FixtureDelegate>();
    };
}

}  // namespace fixture
