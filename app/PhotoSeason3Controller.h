/*
 * Supplies the bounds and title from which the base builds 600 - 401 + 1 = 200 photos.
 */
#pragma once
#include "app/PhotoCollectionController.h"

// The collection of "tt://photoTest3": pictures 401 to 600, "401 - 600".
class PhotoSeason3Controller : public PhotoCollectionController {
public:
    PhotoSeason3Controller() : PhotoCollectionController(401, 600, "401 - 600") {}
    std::string className() const override { return "PhotoSeason3Controller"; }
};
