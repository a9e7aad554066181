/*
 * Builds the product detail screen and takes it off the navigation stack again. The parts are kept
 * as members, so loadView can attach the same ones each time it runs.
 */
#include "store/VDRProductDetailViewController.h"

#include "platform/graphics/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextView.h"
#include "store/VDRAsyncImageView.h"
#include "store/VDRClearLabel.h"

using platform::graphics::Color;
using platform::graphics::Font;
using platform::graphics::Rect;
namespace ui = platform::ui;

std::shared_ptr<VDRProductDetailViewController> VDRProductDetailViewController::init() {
    auto c = std::make_shared<VDRProductDetailViewController>();
    c->initDoneButton();
    c->_titleLabel = VDRClearLabel({80, 20, 200, 30}, Font::boldSystemFont(18));
    c->_revisionLabel = VDRClearLabel({80, 60, 200, 20}, Font::systemFont(14));
    c->_descriptionView = std::make_shared<ui::TextView>(Rect{0, 100, 320, 265});
    c->_descriptionView->setFont(Font::systemFont(14));
    c->_descriptionView->setBackgroundColor(std::nullopt);
    c->_descriptionView->setEditable(false);
    c->_iconView = VDRAsyncImageView::init({20, 20, 40, 40});
    c->setTitle("Product Details");
    // Asked for last: a loadView run from here finds all four parts made and attaches them.
    c->view();
    return c;
}

void VDRProductDetailViewController::loadView() {
    ViewController::loadView();
    // Made again after a memory warning, the view gets its parts back.
    auto v = view();
    v->setBackgroundColor(Color::fromRGBA(0.9f, 0.9f, 0.9f, 1.0f));
    // The title label stands for all four parts, since init makes them together. Without them the
    // view gets only its background.
    if (!_titleLabel) return;
    v->addSubview(_titleLabel);
    v->addSubview(_revisionLabel);
    v->addSubview(_descriptionView);
    v->addSubview(_iconView);
}

void VDRProductDetailViewController::setData(const std::shared_ptr<VDRProduct>&) {}

void VDRProductDetailViewController::done() {
    // A controller that is on no navigation stack skips the pop, but the base class's part of Done
    // still runs.
    if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
    VDRViewControllerBase::done();
}
