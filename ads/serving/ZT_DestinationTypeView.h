#pragma once
#include <cstdint>

#include "platform/ui/ImageView.h"

// The small icon at the right of a text banner that shows where a tap leads.
// The icons come from the icon server without blocking; each arrives once.
class ZT_DestinationTypeView : public platform::ui::ImageView {
public:
    ZT_DestinationTypeView();
    std::string className() const override { return "ZT_DestinationTypeView"; }

    void setDestinationType(std::int32_t destinationType);
    // The icon of the code (codes the server does not define show the
    // unknown destination's icon).
    void updateImage(std::int32_t destinationType);

private:
    std::uint64_t _generation = 0;
};
