#pragma once
#include "platform/toolkit/ModelTableViewController.h"

// The home menu: a grouped table of four one-row sections, the root screen.
class CatalogController : public platform::toolkit::ModelTableViewController {
public:
    CatalogController();
    std::string className() const override { return "CatalogController"; }

    void createModel() override;
    void loadView() override;
};
