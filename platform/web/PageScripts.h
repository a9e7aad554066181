#pragma once

// The scripts a page runs in the engine's documents, kept apart from the C++
// that sends them.
namespace platform::web::scripts {

// The binding through which a document asks for a new window (kBeforeDocument).
inline constexpr const char* kOpenBinding = "__vorlOpen";

// Runs before every document: window.open and links for other windows ask
// through kOpenBinding instead of opening, and are counted.
extern const char* const kBeforeDocument;
// The page's title, address, text, zoom, and its texts and links in the view's
// points, as JSON.
extern const char* const kPageInfo;
// The number of asks kBeforeDocument counted since the last call; starts again.
extern const char* const kTakeAsks;

}  // namespace platform::web::scripts
