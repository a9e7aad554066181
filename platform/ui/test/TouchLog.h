#pragma once
// For tests: a view that records the phases of the touches it is given.
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace tests {

class TouchLog : public platform::ui::View {
public:
    using View::View;
    void touchesBeganWithEvent(const platform::ui::TouchSet&, const platform::ui::Event&) override { log.push_back("began"); }
    void touchesMovedWithEvent(const platform::ui::TouchSet&, const platform::ui::Event&) override { log.push_back("moved"); }
    void touchesEndedWithEvent(const platform::ui::TouchSet&, const platform::ui::Event&) override { log.push_back("ended"); }
    void touchesCancelledWithEvent(const platform::ui::TouchSet&, const platform::ui::Event&) override { log.push_back("cancelled"); }
    std::vector<std::string> log;
};

}  // namespace tests
