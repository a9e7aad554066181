#pragma once
#include <string>

#include "platform/json/Value.h"

// What the answer to a document request of the page's own frame means, as the
// engine's fetch stage reports it. Pure tables: no engine runs here.
namespace platform::web {

// The engine's error code for a failure that the answer stage names by its
// reason ("ConnectionRefused"). An unknown reason reads as a plain failure.
std::string codeOfReason(const std::string& reason);

// Whether the engine would save the answer (the params of its paused
// response) as a file instead of showing it. An answer without a type is
// shown, because the engine then decides from its bytes.
bool isDownload(const json::Value& pausedResponse);

}  // namespace platform::web
