// The ad client's program-wide test set-up, shared with its end-to-end tests.
#include "tests/ads/AdsTestEnvironment.h"

namespace {
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new tests::AdsTestEnvironment);
}
