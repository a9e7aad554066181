/*
 * Shows the icon for a destination code, fetched in the background. Each request clears the
 * picture and takes a new generation number, by which the callback tells whether its icon is still
 * wanted.
 */
#include "ads/serving/ZT_DestinationTypeView.h"

#include "ads/serving/ZT_ResourcesManager.h"
#include "ads/serving/ZT_ZentrelManager.h"

ZT_DestinationTypeView::ZT_DestinationTypeView() { setBackgroundColor(std::nullopt); }

void ZT_DestinationTypeView::setDestinationType(std::int32_t destinationType) { updateImage(destinationType); }

void ZT_DestinationTypeView::updateImage(std::int32_t destinationType) {
    static const ZT_ResourcesManager::ImageGetter icons[] = {
        &ZT_ResourcesManager::destinationUnknownIcon,  &ZT_ResourcesManager::destinationWebSiteIcon,
        &ZT_ResourcesManager::destinationAppStoreIcon, &ZT_ResourcesManager::destinationVideoIcon,
        &ZT_ResourcesManager::destinationAudioIcon,    &ZT_ResourcesManager::destinationCallIcon,
        &ZT_ResourcesManager::destinationITunesIcon,   &ZT_ResourcesManager::destinationTwitterIcon,
        &ZT_ResourcesManager::destinationRSSIcon,      &ZT_ResourcesManager::destinationInAppPurchaseIcon,
    };
    // The code itself is the index, so the table's order matters; -1 or 10 takes entry 0.
    auto getter = destinationType >= 0 && destinationType < 10 ? icons[destinationType] : icons[0];
    std::uint64_t generation = ++_generation;
    // Until its own icon has come, the view shows none rather than the last type's.
    setImage(nullptr);
    // Needs a view already owned by a shared_ptr, so not callable from the constructor.
    std::weak_ptr<ZT_DestinationTypeView> weak =
        std::static_pointer_cast<ZT_DestinationTypeView>(shared_from_this());
    ZT_ZentrelManager::current()->resourcesManager()->imageInBackground(
        getter, [weak, generation](ZT_ResourcesManager::ImagePtr image) {
            auto self = weak.lock();
            // If code 3 is followed by code 5, a late answer for 3 carries the older number and is
            // dropped.
            if (!self || self->_generation != generation) return;
            self->setImage(std::move(image));
        });
}
