/*
 * Lays out a text banner with an icon: the icon is centred vertically at the left and the label
 * takes the width from there to the destination type view.
 */
#include "ads/serving/ZT_AdTextIconView.h"

#include "ads/serving/ZT_DestinationTypeView.h"
#include "ads/serving/ZT_Label.h"
#include "ads/serving/ZT_Settings.h"

ZT_AdTextIconView::ZT_AdTextIconView() : _iconView(std::make_shared<platform::ui::ImageView>()) {}

void ZT_AdTextIconView::didInit() {
    ZT_CustomAdTextViewBase::didInit();
    addSubview(_iconView);
}

void ZT_AdTextIconView::setIcon(platform::ui::ImageRef icon) { _iconView->setImage(std::move(icon)); }

void ZT_AdTextIconView::layoutSubviews() {
    ZT_CustomAdTextViewBase::layoutSubviews();
    auto settings = ZT_Settings::current();
    float iconSize = settings->iconSize(), iconPadding = settings->iconPadding(), padding = settings->labelPadding();
    float h = frame().height();
    _iconView->setFrame({iconPadding, (h - iconSize) * 0.5f, iconSize, iconSize});
    float iconRight = _iconView->frame().maxX();
    // The width leaves the label's right edge at the destination view: with iconRight 34, padding
    // 5 and that view at 280, it runs from 39 for 241 points.
    label()->setFrame({padding + iconRight, padding, destinationTypeView()->frame().x() - iconRight - padding, h - padding});
}
