/*
 * Supplies the bounds and title from which the base builds 800 - 601 + 1 = 200 photos.
 */
#pragma once
#include "app/PhotoCollectionController.h"

// The collection of "tt://photoTest4": pictures 601 to 800, "601 - 800".
class PhotoSeason4Controller : public PhotoCollectionController {
public:
    PhotoSeason4Controller() : PhotoCollectionController(601, 800, "601 - 800") {}
    std::string className() const override { return "PhotoSeason4Controller"; }
};
