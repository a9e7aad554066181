/*
 * Fills the banner with one image view that takes touches; that view exists from construction, so
 * a picture can be set before didInit adds it as a subview.
 */
#include "ads/serving/ZT_AdImageView.h"

ZT_AdImageView::ZT_AdImageView() : _imageView(std::make_shared<platform::ui::ImageView>()) {
    _imageView->setUserInteractionEnabled(true);
    setBackgroundColor(std::nullopt);
}

void ZT_AdImageView::didInit() {
    ZT_CustomAdViewBase::didInit();
    addSubview(_imageView);
    initCoverView();
}

void ZT_AdImageView::setImage(platform::ui::ImageRef image) { _imageView->setImage(std::move(image)); }

void ZT_AdImageView::layoutSubviews() {
    _imageView->setFrame({0, 0, frame().width(), frame().height()});
    ZT_CustomAdViewBase::layoutSubviews();
}
