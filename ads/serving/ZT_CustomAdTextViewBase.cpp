/*
 * Gives a text banner its label, its destination icon and a spinner, and switches between the last
 * two while a click is reported. The parts are made in the constructor but join the view only in
 * didInit. Icon and spinner share one frame, so exactly one of them should be visible:
 * clickRequestStarted shows the spinner, and hideActivityIndicator, run with a delay, brings the
 * icon back.
 */
#include "ads/serving/ZT_CustomAdTextViewBase.h"

#include "ads/serving/ZT_DestinationTypeView.h"
#include "ads/serving/ZT_Label.h"
#include "ads/serving/ZT_Settings.h"
#include "platform/base/BindWeak.h"
#include "platform/base/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/ActivityIndicatorView.h"

using platform::ui::ActivityIndicatorView;
using platform::ui::ActivityIndicatorViewStyle;

ZT_CustomAdTextViewBase::ZT_CustomAdTextViewBase()
    : _label(std::make_shared<ZT_Label>()),
      _destinationTypeView(std::make_shared<ZT_DestinationTypeView>()),
      _activityIndicator(std::make_shared<ActivityIndicatorView>(ActivityIndicatorViewStyle::WhiteLarge)) {
    // Matches the idle state, in which the icon is showing.
    _activityIndicator->setHidden(true);
    setBackgroundColor(std::nullopt);
    _label->setBackgroundColor(std::nullopt);
    _label->setTextColor(Color::black());
    _label->setFont(platform::graphics::Font::withName("Arial", 13));
    _label->setLineBreakMode(platform::graphics::LineBreakMode::TailTruncation);
    _label->setNumberOfLines(20);
}

void ZT_CustomAdTextViewBase::didInit() {
    ZT_CustomAdViewBase::didInit();
    addSubview(_label);
    addSubview(_destinationTypeView);
    addSubview(_activityIndicator);
    // Comes last so that the cover lies above the label, icon and spinner added before it.
    initCoverView();
}

ZT_CustomAdTextViewBase::~ZT_CustomAdTextViewBase() = default;

void ZT_CustomAdTextViewBase::hideActivityIndicator() {
    _destinationTypeView->setHidden(false);
    _activityIndicator->setHidden(true);
    _activityIndicator->stopAnimating();
}

void ZT_CustomAdTextViewBase::clickRequestFinished() {
    // Frees the view for the next tap at once; only the change back to the icon waits.
    ZT_CustomAdViewBase::clickRequestFinished();
    platform::base::RunLoop::main().performAfter(
        0.5, platform::base::bindWeak(this, &ZT_CustomAdTextViewBase::hideActivityIndicator));
}

void ZT_CustomAdTextViewBase::clickRequestStarted() {
    _destinationTypeView->setHidden(true);
    _activityIndicator->setHidden(false);
    _activityIndicator->startAnimating();
}

void ZT_CustomAdTextViewBase::setDestinationType(std::int32_t destinationType) {
    ZT_CustomAdViewBase::setDestinationType(destinationType);
    _destinationTypeView->setDestinationType(destinationType);
}

void ZT_CustomAdTextViewBase::setTextColor(const std::optional<Color>& color) {
    // The label keeps its present colour, black at first.
    if (color) _label->setTextColor(*color);
}

void ZT_CustomAdTextViewBase::setAdText(const std::optional<std::string>& text) { _label->setText(text.value_or("")); }

void ZT_CustomAdTextViewBase::layoutSubviews() {
    auto settings = ZT_Settings::current();
    float iconSize = settings->iconSize(), iconPadding = settings->iconPadding();
    float w = frame().width(), h = frame().height();
    // Right-aligned and centred vertically: in a 320 by 50 frame, size 30 and padding 10 give x =
    // 320 - 30 - 10 = 280 and y = (50 - 30) / 2 = 10.
    platform::graphics::Rect icon{w - iconSize - iconPadding, (h - iconSize) * 0.5f, iconSize, iconSize};
    _destinationTypeView->setFrame(icon);
    _activityIndicator->setFrame(icon);
    // Fits the cover to the current frame.
    ZT_CustomAdViewBase::layoutSubviews();
}
