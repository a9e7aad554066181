#pragma once
#include <memory>
#include <string>

#include "app/PhotoViewController.h"
#include "platform/toolkit/ActivityLabel.h"

// What the five collection screens share: once the view has loaded, "Building
// photo list ..." shows, and 0.2 s later the collection's source is built from
// the pictures that ship with the application and handed to the viewer.
class PhotoCollectionController : public PhotoViewController {
public:
    static constexpr double kBuildDelay = 0.2;
    static constexpr const char* kBuildingText = "Building photo list ...";

    // The label while the list is built; the screen's view holds it.
    std::shared_ptr<platform::toolkit::ActivityLabel> listlabel;
    void setListlabel(const std::shared_ptr<platform::toolkit::ActivityLabel>& label) { listlabel = label; }

    void viewDidLoad() override;
    void handleTimer(platform::base::Timer& timer);
    void stopActivity();
    using PhotoViewController::showActivity;
    void showActivity();

    int firstPicture() const { return _first; }
    int lastPicture() const { return _last; }
    const std::string& sourceTitle() const { return _title; }

protected:
    // Pictures first..last, both included.
    PhotoCollectionController(int first, int last, std::string title);

private:
    int _first;
    int _last;
    std::string _title;
};
