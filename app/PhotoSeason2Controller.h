/*
 * Supplies the bounds and title from which the base builds 400 - 201 + 1 = 200 photos.
 */
#pragma once
#include "app/PhotoCollectionController.h"

// The collection of "tt://photoTest2": pictures 201 to 400, "201 - 400".
class PhotoSeason2Controller : public PhotoCollectionController {
public:
    PhotoSeason2Controller() : PhotoCollectionController(201, 400, "201 - 400") {}
    std::string className() const override { return "PhotoSeason2Controller"; }
};
