/*
 * Stretches the label from the padding at the left and top to the destination type view's left
 * edge and the banner's bottom.
 */
#include "ads/serving/ZT_AdTextView.h"

#include "ads/serving/ZT_DestinationTypeView.h"
#include "ads/serving/ZT_Label.h"
#include "ads/serving/ZT_Settings.h"

void ZT_AdTextView::layoutSubviews() {
    ZT_CustomAdTextViewBase::layoutSubviews();
    float padding = ZT_Settings::current()->labelPadding();
    float h = frame().height();
    label()->setFrame({padding, padding, destinationTypeView()->frame().x() - padding, h - padding});
}
