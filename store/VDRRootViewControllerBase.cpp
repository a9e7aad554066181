#include "store/VDRRootViewControllerBase.h"

#include "platform/base/BindWeak.h"

namespace ui = platform::ui;

void VDRRootViewControllerBase::initTable() {
    initDoneButton();
    _table = std::make_shared<ui::TableView>();
    _table->setDataSource(platform::base::asDelegate<ui::TableViewDataSource>(this));
    _table->setDelegate(platform::base::asDelegate<ui::TableViewDelegate>(this));
    view();
}

void VDRRootViewControllerBase::loadView() {
    ViewController::loadView();
    // Made again after the view was dropped (a memory warning while the
    // screen was in no window), the view gets its table back.
    auto v = view();
    if (!_table) return;
    _table->setFrame({0, 0, v->frame().width(), v->frame().height()});
    _table->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    v->addSubview(_table);
}
