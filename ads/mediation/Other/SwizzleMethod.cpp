/*
 * Passes the class, selector and replacement on to platform::system::swizzle, with a missing
 * prefix turned into an empty one.
 */
#include "ads/mediation/Other/SwizzleMethod.h"

void SwizzleMethod(platform::system::MethodTable* cls, const std::string& selector,
                   const std::optional<platform::system::Implementation>& implementation,
                   const std::optional<std::string>& prefix) {
    platform::system::swizzle(cls, selector, implementation, prefix.value_or(""));
}
