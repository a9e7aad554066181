/*
 * Turns a numbered run of bundled pictures into the viewer's photo source shortly after the view
 * has loaded. viewDidLoad puts up the label and schedules handleTimer, which makes one MockPhoto
 * per number, passes the list to setPhotoSource and then hides the label. Since the work starts in
 * viewDidLoad, a view that is loaded again gets a newly built source.
 */
#include "app/PhotoCollectionController.h"

#include "app/MockPhoto.h"
#include "app/MockPhotoSource.h"
#include "platform/base/BindWeak.h"
#include "platform/base/Format.h"

PhotoCollectionController::PhotoCollectionController(int first, int last, std::string title)
    : _first(first), _last(last), _title(std::move(title)) {}

void PhotoCollectionController::viewDidLoad() {
    PhotoViewController::viewDidLoad();
    showActivity();
    platform::base::Timer::schedule(kBuildDelay, false,
                                    platform::base::bindWeak(this, &PhotoCollectionController::handleTimer));
}

void PhotoCollectionController::showActivity() {
    auto label = platform::ui::make<platform::toolkit::ActivityLabel>(platform::toolkit::ActivityLabelStyle::WhiteBox);
    label->setText(kBuildingText);
    label->sizeToFit();
    auto bounds = view()->frame();
    // sizeToFit has to come first, as the fitted height is kept while the width becomes the
    // view's.
    label->setFrame({0, bounds.maxY() / 2, bounds.width(), label->frame().height()});
    view()->addSubview(label);
    setListlabel(label);
}

void PhotoCollectionController::handleTimer(platform::base::Timer& timer) {
    timer.invalidate();
    MockPhotoSource::PhotoList photos;
    // Both ends count: 201 to 400 reserves 400 - 201 + 1 = 200. A negative result would wrap to a
    // huge size.
    photos.reserve(static_cast<std::size_t>(_last - _first + 1));
    for (int n = _first; n <= _last; ++n)
        photos.push_back(std::make_shared<MockPhoto>(platform::base::format("bundle://%d.jpg", n),
                                                     platform::base::format("bundle://%d.small.jpg", n),
                                                     platform::graphics::Size{320, 480}));
    setPhotoSource(MockPhotoSource::initWithTypeTitlePhotosPhotos2(MockPhotoSource::MockPhotoSourceNormal, _title,
                                                                   photos, std::nullopt));
    stopActivity();
}

void PhotoCollectionController::stopActivity() {
    if (listlabel) listlabel->setHidden(true);
}
