#pragma once

// The scripts a page runs in the engine's documents, kept apart from the C++
// that sends them.
namespace platform::web::scripts {

// Runs before every document: a link to another program's address opens nothing.
extern const char* const kBeforeDocument;
// The page's title, address, text, zoom, and its texts and links in the view's
// points, as JSON.
extern const char* const kPageInfo;
// Nothing: answered after what the page did before it has reached the engine.
extern const char* const kRoundTrip;

}  // namespace platform::web::scripts
