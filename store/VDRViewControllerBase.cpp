/*
 * Puts a Done button on a store screen's navigation bar; a tap on it ends in VendraManager's
 * hideUI.
 */
#include "store/VDRViewControllerBase.h"

#include "platform/base/BindWeak.h"
#include "platform/ui/BarButtonItem.h"
#include "store/VendraManager.h"

using platform::ui::BarButtonItem;

void VDRViewControllerBase::initDoneButton() {
    // Bound weakly because the screen holds the button through its navigation item; a strong
    // binding would keep both alive. As done is virtual, a subclass's override runs.
    auto item = std::make_shared<BarButtonItem>(platform::ui::BarButtonSystemItem::Done,
                                                platform::base::bindWeak(this, &VDRViewControllerBase::done));
    item->setStyle(platform::ui::BarButtonItemStyle::Done);
    navigationItem().setRightBarButtonItem(std::move(item));
}

void VDRViewControllerBase::done() { VendraManager::current()->hideUI(); }
