#include "platform/web/ClockHold.h"

#include <utility>

namespace platform::web {

struct ClockHold::State {
    int count = 0;
    // Counts up at each releaseAll(): a hold taken before it finds it moved.
    std::uint64_t generation = 0;
    base::WorkToken token;
};

// The share of the count that one hold (and its copies) took.
struct ClockHold::Ticket {
    std::weak_ptr<State> state;
    std::uint64_t generation = 0;
    bool ended = false;

    void end() {
        if (std::exchange(ended, true)) return;
        auto s = state.lock();
        if (!s || s->generation != generation || s->count == 0) return;
        if (--s->count == 0) s->token.release();
    }
    ~Ticket() { end(); }
};

ClockHold::ClockHold() : _state(std::make_shared<State>()) {}

ClockHold::Hold ClockHold::take() {
    if (_state->count++ == 0) _state->token = base::WorkToken("web page", kSettleSeconds);
    auto ticket = std::make_shared<Ticket>();
    ticket->state = _state;
    ticket->generation = _state->generation;
    return Hold(std::move(ticket));
}

void ClockHold::Hold::release() {
    if (auto ticket = std::exchange(_ticket, nullptr)) ticket->end();
}

void ClockHold::releaseAll() {
    ++_state->generation;
    _state->count = 0;
    _state->token.release();
}

int ClockHold::count() const { return _state->count; }

}  // namespace platform::web
