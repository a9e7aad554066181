#pragma once
#include "app/PhotoCollectionController.h"

// The collection of "tt://photoTest1": pictures 10001 to 10210, "Vorl Pictures".
class PhotoSeason1Controller : public PhotoCollectionController {
public:
    PhotoSeason1Controller() : PhotoCollectionController(10001, 10210, "Vorl Pictures") {}
    std::string className() const override { return "PhotoSeason1Controller"; }
};
