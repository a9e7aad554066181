/*
 * Registers the ad tests' shared set-up during static initialisation, before main runs.
 */
#include "tests/ads/AdsTestEnvironment.h"

namespace {
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new tests::AdsTestEnvironment);
}
