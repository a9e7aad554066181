#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/TableViewCell.h"

class VDRAsyncImageView;
class VDRProduct;
namespace platform::ui {
class Label;
}

// A row of the products screen (60 points high, with a disclosure
// indicator): name, description, icon and price.
class VDRProductsTableViewCell : public platform::ui::TableViewCell {
public:
    static constexpr float kRowHeight = 60;

    static std::shared_ptr<VDRProductsTableViewCell> init();
    VDRProductsTableViewCell();
    std::string className() const override { return "VDRProductsTableViewCell"; }

    // Leaves the row as it is: its labels stay empty.
    void setData(const std::shared_ptr<VDRProduct>& product);
    // The icon from its address, loaded without waiting; nothing for none.
    void setIcon(const std::optional<std::string>& imageUrl);

    const std::shared_ptr<platform::ui::Label>& nameLabel() const { return _nameLabel; }
    const std::shared_ptr<platform::ui::Label>& descriptionLabel() const { return _descriptionLabel; }
    const std::shared_ptr<VDRAsyncImageView>& iconView() const { return _iconView; }
    const std::shared_ptr<platform::ui::Label>& priceLabel() const { return _priceLabel; }

private:
    std::shared_ptr<platform::ui::Label> _nameLabel;
    std::shared_ptr<platform::ui::Label> _descriptionLabel;
    std::shared_ptr<VDRAsyncImageView> _iconView;
    std::shared_ptr<platform::ui::Label> _priceLabel;
};
