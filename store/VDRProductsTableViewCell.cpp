/*
 * Lays out one product row and loads its icon on request. The constructor does all the building,
 * so a cell from init already has its four subviews.
 */
#include "store/VDRProductsTableViewCell.h"

#include "platform/graphics/Font.h"
#include "platform/net/Url.h"
#include "store/VDRAsyncImageView.h"
#include "store/VDRClearLabel.h"

using platform::graphics::Font;
using platform::graphics::Rect;
namespace ui = platform::ui;

std::shared_ptr<VDRProductsTableViewCell> VDRProductsTableViewCell::init() {
    return platform::ui::make<VDRProductsTableViewCell>();
}

VDRProductsTableViewCell::VDRProductsTableViewCell() {
    setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    // Name and description run from 50 to 50 + 200 = 250, where the price begins, and the
    // description ends at 30 + 30 = 60, the full row height.
    _nameLabel = VDRClearLabel({50, 5, 200, 20}, Font::boldSystemFont(15));
    _descriptionLabel = VDRClearLabel({50, 30, 200, 30}, Font::systemFont(14));
    _descriptionLabel->setNumberOfLines(2);
    _descriptionLabel->setLineBreakMode(ui::LineBreakMode::TailTruncation);
    // Centred in the row: (60 - 32) / 2 = 14 points above and below.
    _iconView = VDRAsyncImageView::init({8, 14, 32, 32});
    _priceLabel = VDRClearLabel({250, 20, 50, 20}, Font::boldSystemFont(16));
    contentView().addSubview(_nameLabel);
    contentView().addSubview(_descriptionLabel);
    contentView().addSubview(_iconView);
    contentView().addSubview(_priceLabel);
}

void VDRProductsTableViewCell::setData(const std::shared_ptr<VDRProduct>&) {}

void VDRProductsTableViewCell::setIcon(const std::optional<std::string>& imageUrl) {
    // Without an address the icon view is not touched and keeps whatever it shows.
    if (!imageUrl) return;
    // The icon view's own load: capped, and never blocking the main thread.
    _iconView->loadImageFromURLWithRoundedEdges(platform::net::Url::parse(*imageUrl), false);
}
