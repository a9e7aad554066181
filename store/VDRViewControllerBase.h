#pragma once
#include <string>

#include "platform/ui/ViewController.h"

// The base of the store's screens: a Done button on the right of the
// navigation bar, which closes the store's status view, if one is open,
// and leaves the screens where they are.
class VDRViewControllerBase : public platform::ui::ViewController {
public:
    std::string className() const override { return "VDRViewControllerBase"; }
    virtual void done();

protected:
    // The Done button; once the screen is owned by a shared pointer.
    void initDoneButton();
};
