/*
 * Ties work begun on the main run loop to a token's lifetime, with id 0 for a token that holds
 * none.
 */
#include "platform/base/WorkToken.h"

#include "platform/base/RunLoop.h"

namespace platform::base {

WorkToken::WorkToken(std::string what, double boundSeconds)
    : _id(RunLoop::main().beginWork(std::move(what), boundSeconds)) {}
WorkToken::WorkToken(WorkToken&& other) noexcept : _id(other._id) { other._id = 0; }
WorkToken& WorkToken::operator=(WorkToken&& other) noexcept {
    if (this != &other) {
        // The work held so far must end before its id is overwritten.
        release();
        _id = other._id;
        other._id = 0;
    }
    return *this;
}
WorkToken::~WorkToken() { release(); }
void WorkToken::release() {
    if (_id) RunLoop::main().endWork(_id);
    _id = 0;
}

}  // namespace platform::base
