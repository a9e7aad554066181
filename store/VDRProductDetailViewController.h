#pragma once
#include <memory>
#include <string>

#include "store/VDRViewControllerBase.h"

class VDRAsyncImageView;
class VDRProduct;
namespace platform::ui {
class Label;
class TextView;
}  // namespace platform::ui

// The detail screen of one product, "Product Details": title, revision,
// description and icon. Its Done goes back to the list and closes the
// store's status view.
class VDRProductDetailViewController : public VDRViewControllerBase {
public:
    static std::shared_ptr<VDRProductDetailViewController> init();
    std::string className() const override { return "VDRProductDetailViewController"; }

    void loadView() override;
    // Leaves the screen as it is: its labels stay empty.
    void setData(const std::shared_ptr<VDRProduct>& product);
    void done() override;

    const std::shared_ptr<platform::ui::Label>& titleLabel() const { return _titleLabel; }
    const std::shared_ptr<platform::ui::Label>& revisionLabel() const { return _revisionLabel; }
    const std::shared_ptr<platform::ui::TextView>& descriptionView() const { return _descriptionView; }
    const std::shared_ptr<VDRAsyncImageView>& iconView() const { return _iconView; }

private:
    std::shared_ptr<platform::ui::Label> _titleLabel;
    std::shared_ptr<platform::ui::Label> _revisionLabel;
    std::shared_ptr<platform::ui::TextView> _descriptionView;
    std::shared_ptr<VDRAsyncImageView> _iconView;
    std::shared_ptr<VDRProduct> _currentProduct;  // never set
};
