#include "tests/store/StoreTestSupport.h"

namespace {
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new tests::StoreEnvironment);
}
