#pragma once
#include "platform/ui/Application.h"

namespace platform::host {

// A small application that `vorl` runs when no application is linked into the
// build: a menu screen whose rows open a screen, an alert and a system URL.
ui::DelegateFactory demoDelegateFactory();

}  // namespace platform::host
