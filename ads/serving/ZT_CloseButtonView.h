#pragma once
#include <memory>

#include "platform/ui/Control.h"

class ZentrelView;

// The 20-point round button in the banner's top-left corner that fades the
// banner out.
class ZT_CloseButtonView : public platform::ui::Control {
public:
    explicit ZT_CloseButtonView(const std::shared_ptr<ZentrelView>& view);
    std::string className() const override { return "ZT_CloseButtonView"; }

    void close();
    // A black disc with a white ring and a white cross.
    void drawRect(const platform::graphics::Rect& rect) override;

private:
    std::weak_ptr<ZentrelView> _view;
};
