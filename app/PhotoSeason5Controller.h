/*
 * Supplies the bounds and title from which the base builds 1000 - 801 + 1 = 200 photos.
 */
#pragma once
#include "app/PhotoCollectionController.h"

// The collection of "tt://photoTest5": pictures 801 to 1000, "801 - 1000".
class PhotoSeason5Controller : public PhotoCollectionController {
public:
    PhotoSeason5Controller() : PhotoCollectionController(801, 1000, "801 - 1000") {}
    std::string className() const override { return "PhotoSeason5Controller"; }
};
