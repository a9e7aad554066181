#include "platform/web/ClockHold.h"

namespace platform::web {

void ClockHold::take() {
    if (_count++ > 0) return;
    _token = base::WorkToken("web page", kSettleSeconds);
}

void ClockHold::release() {
    if (_count == 0) return;
    if (--_count > 0) return;
    _token.release();
}

void ClockHold::releaseAll() {
    _count = 0;
    _token.release();
}

}  // namespace platform::web
