#include "tests/ads/AdsTestEnvironment.h"

namespace {
// The store starts the ad client's service object; its first-start report
// goes nowhere, once, before the first test.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new tests::AdsTestEnvironment);
}
