/*
 * Fills a table from a single text answer of the gallery server, which is kept between screens and
 * split anew whenever the table asks for rows. On load an activity label goes up; a one-shot timer
 * then fetches the list, reloads the table and hides the label. Drawing a cell can also fetch,
 * when the kept text is missing or very short.
 */
#include "app/VideoController.h"

#include "app/GalleryServer.h"
#include "platform/base/ResetRegistry.h"
#include "platform/graphics/Font.h"
#include "platform/toolkit/EmbeddedVideoView.h"
#include "platform/toolkit/ImageCache.h"
#include "platform/toolkit/Navigator.h"
#include "platform/ui/Label.h"

using platform::graphics::Color;
using platform::graphics::Font;
using platform::graphics::kStandardLabelFontSize;
using platform::ui::IndexPath;
using platform::ui::TableView;

namespace {

// The text of the last video list answer, shared by every video list screen
// for the life of the run; none until the first answer.
std::optional<std::string>& allList() {
    // The reset function empties the text in place and keeps the object, so the reference returned
    // here stays valid.
    static auto* list = platform::base::withReset(new std::optional<std::string>(), platform::base::ResetLayer::Subsystem,
                                                  "video list", [](std::optional<std::string>& l) { l.reset(); });
    return *list;
}

// Length as the platform's texts count it (UTF-16 units).
std::size_t textLength(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) {
        // Continuation bytes (10xxxxxx) are skipped, so a character counts once, at its first
        // byte; the first byte of a four-byte character counts twice. "aé" has three bytes and
        // gives 2, a single emoji has four and also gives 2.
        if ((c & 0xC0) != 0x80) ++n;
        if ((c & 0xF8) == 0xF0) ++n;  // outside the basic plane: two units
    }
    return n;
}

// Splits the current text on each call, so a row index from before a fetch may not fit the rows
// after it. Without a list there are no rows.
std::vector<std::string> rows() {
    if (!allList()) return {};
    return GalleryServer::pieces(*allList(), GalleryServer::kRowSeparator);
}

std::shared_ptr<platform::ui::Label> rowLabel(const platform::graphics::Rect& frame, const Color& color,
                                              float fontSize) {
    auto label = std::make_shared<platform::ui::Label>(frame);
    label->setBackgroundColor(Color::clear());
    label->setTextColor(color);
    label->setHighlightedTextColor(Color::fromRGBA(1, 1, 0.9f, 1));
    label->setFont(Font::systemFont(fontSize));
    return label;
}

}  // namespace

int VideoController::numberOfSectionsInTableView(TableView&) { return 1; }

std::optional<std::string> VideoController::tableViewTitleForHeaderInSection(TableView&, int section) {
    return section == 0 ? "Vorl video" : "Countries visited";
}

std::optional<float> VideoController::tableViewHeightForRowAtIndexPath(TableView&, const IndexPath&) {
    return kRowHeight;
}

void VideoController::tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    auto all = rows();
    // Only the last row is a link: of two rows, index 1 passes. The test for no rows also keeps
    // back() off an empty vector.
    if (all.empty() || indexPath.row != static_cast<int>(all.size()) - 1) return;
    auto fields = GalleryServer::pieces(all.back(), GalleryServer::kFieldSeparator);
    platform::toolkit::Navigator::shared()->openURLAnimated(fields[0], true);
}

int VideoController::tableViewNumberOfRowsInSection(TableView&, int) { return static_cast<int>(rows().size()); }

void VideoController::loadView() { platform::ui::TableViewController::loadView(); }

void VideoController::viewDidLoad() {
    if (auto image = platform::toolkit::ImageCache::shared().imageForURL("bundle://background.jpg"))
        tableView()->setBackgroundColor(Color::fromPatternImage(image));
    showActivity();
    // The delay lets the label be drawn before the fetch, and the strong reference keeps the
    // screen alive until the timer has fired.
    auto self = std::static_pointer_cast<VideoController>(shared_from_this());
    platform::base::Timer::schedule(
        0.2, false, platform::base::Timer::Callback([self](platform::base::Timer& t) { self->handleTimer(t); }));
}

void VideoController::fetchList() {
    if (_serverSilent) return;
    auto answer = GalleryServer::videoList();
    // Only a missing answer silences the screen. After an answer with unreadable text, a later
    // fetch may still ask.
    if (!answer) _serverSilent = true;
    // A missing answer leaves no list, and so does an answer that is not UTF-8.
    allList() = GalleryServer::text(answer);
}

void VideoController::handleTimer(platform::base::Timer& theTimer) {
    theTimer.invalidate();
    fetchList();
    // Has to follow the fetch, so that the table counts the new rows.
    tableView()->reloadData();
    stopActivity();
}

void VideoController::stopActivity() {
    if (_listlabel) _listlabel->setHidden(true);
}

void VideoController::showActivity() {
    auto label = platform::ui::make<platform::toolkit::ActivityLabel>(platform::toolkit::ActivityLabelStyle::BlackBox);
    label->setText(kBuildingText);
    label->sizeToFit();
    auto v = view();
    // Starts 20 points above half the frame's bottom coordinate: a maxY of 460 gives 210.
    label->setFrame({0, v->frame().maxY() / 2 - 20, v->frame().width(), label->frame().height()});
    tableView()->addSubview(label);
    setListlabel(label);
}

platform::ui::TableViewCellRef VideoController::tableViewCellForRowAtIndexPath(TableView&, const IndexPath& indexPath) {
    // A text of nine units or fewer is taken for no proper list and fetched again in the middle of
    // drawing: "too short" has nine and is, ten would not be. The rows are split only afterwards,
    // so this cell uses the new text while the table may still hold the old row count.
    if (!allList() || textLength(*allList()) <= 9) fetchList();
    auto all = rows();
    int n = static_cast<int>(all.size());
    int r = indexPath.row;
    bool last = r == n - 1;

    auto cell = platform::ui::make<platform::ui::TableViewCell>(platform::ui::TableViewCellStyle::Default);
    const float S = kStandardLabelFontSize;
    const Color titleColor = Color::fromRGBA(0.25f, 0.2f, 0.2f, 1);
    std::shared_ptr<platform::ui::Label> title, subtitle;
    if (last) {
        title = rowLabel({25, 20, 275, 20}, titleColor, S + 1);
        subtitle = rowLabel({25, 40, 275, 40}, Color::gray(), S - 1);
    } else {
        cell->setSelectionStyle(platform::ui::TableViewCellSelectionStyle::None);
        title = rowLabel({150, 20, 300, 20}, titleColor, S);
        subtitle = rowLabel({150, 40, 300, 40}, Color::gray(), S - 2);
    }
    cell->contentView().addSubview(title);
    cell->contentView().addSubview(subtitle);

    // The fetch above may leave fewer rows than the table counted; a cell beyond them keeps its
    // two empty labels.
    if (r >= 0 && r < n) {
        auto fields = GalleryServer::pieces(all[r], GalleryServer::kFieldSeparator);
        if (!last) {
            auto video = std::make_shared<platform::toolkit::EmbeddedVideoView>(fields[0]);
            video->setCenter({70, 50});
            cell->contentView().addSubview(video);
        }
        // The texts need all three fields. A row with two shows neither, not even its title, while
        // the video needs only the first field.
        if (fields.size() > 2) {
            title->setText(fields[1]);
            subtitle->setText(fields[2]);
        }
    }
    return cell;
}
