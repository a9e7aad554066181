#pragma once
#include <string>

namespace platform::base {

// A new random (version 4) UUID in its upper-case text form, 8-4-4-4-12 hexadecimal
// digits: "1B4E28BA-2FA1-41D2-883F-0016D3CCA427". Drawn from Random, so seeding Random
// repeats the sequence.
std::string newUuidText();

}  // namespace platform::base
