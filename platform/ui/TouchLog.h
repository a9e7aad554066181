#pragma once
// For tests: a view that records the phases of the touches it is given.
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform::ui::testing {

class TouchLog : public View {
public:
    using View::View;
    void touchesBeganWithEvent(const TouchSet&, const Event&) override { log.push_back("began"); }
    void touchesMovedWithEvent(const TouchSet&, const Event&) override { log.push_back("moved"); }
    void touchesEndedWithEvent(const TouchSet&, const Event&) override { log.push_back("ended"); }
    void touchesCancelledWithEvent(const TouchSet&, const Event&) override { log.push_back("cancelled"); }
    std::vector<std::string> log;
};

}  // namespace platform::ui::testing
