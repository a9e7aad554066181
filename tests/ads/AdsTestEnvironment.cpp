#include "tests/ads/AdsTestSupport.h"

namespace {
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new tests::AdsEnvironment);
}
