/*
 * Builds the home menu: the constructor sets the title, back button and table style, loadView adds
 * the background once the table exists, and createModel supplies the rows, each of which carries
 * the URL it opens.
 */
#include "app/CatalogController.h"

#include "platform/net/Url.h"
#include "platform/system/Settings.h"
#include "platform/toolkit/ImageCache.h"
#include "platform/ui/BarButtonItem.h"

using platform::toolkit::SectionedDataSource;
using platform::toolkit::TableTextItem;

CatalogController::CatalogController() {
    setTitle("Vorl V3.0");
    // Every screen pushed above the menu offers "Home" to come back.
    navigationItem().setBackBarButtonItem(
        std::make_shared<platform::ui::BarButtonItem>("Home", platform::ui::BarButtonItemStyle::Bordered));
    setTableViewStyle(platform::ui::TableViewStyle::Grouped);
}

// The base class runs first because the table view is needed for the colour. If the picture cannot
// be had, the table keeps its own background.
void CatalogController::loadView() {
    ModelTableViewController::loadView();
    if (auto image = platform::toolkit::ImageCache::shared().imageForURL("bundle://background.jpg"))
        tableView()->setBackgroundColor(platform::graphics::Color::fromPatternImage(image));
}

void CatalogController::createModel() {
    // The address as a mailto address holds it: "@" and the address's own
    // marks kept, "?", "#", "%", spaces and line breaks percent-encoded.
    std::string email =
        "mailto:" + platform::net::Url::percentEncode(platform::system::Settings::get("app.supportEmail"), "@!$'*+,;=");
    // A plain string starts a new section and is its header; the items after it belong to that
    // section. The empty string opens the first section without a header, so it must stay, or
    // "Upload image" would have no section start.
    setDataSource(SectionedDataSource::dataSourceWithObjects({
        std::string(""),
        TableTextItem::itemWithText("Upload image", "tt://upload"),
        std::string("Vorl image"),
        TableTextItem::itemWithText("Vorl images", "tt://photoTest1"),
        std::string("Vorl video"),
        TableTextItem::itemWithText("Vorl video", "tt://video"),
        std::string("Reviews and feedbacks"),
        TableTextItem::itemWithText("Send us Email", email),
    }));
}
