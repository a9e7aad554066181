#pragma once
#include <string>

namespace platform::web {

// Why the engine, a command of its protocol, a script or a load came to
// nothing: a named code, and the words a person or the log sees (written to
// follow "The page could not be opened: ").
struct WebError {
    enum class Code {
        Cancelled,         // the load was stopped, refused on its way, or replaced by another
        BadUrl,            // the address is no URL
        UnsupportedUrl,    // not an address the view loads (http, https, about:blank)
        EngineNotFound,    // no program of the engine
        EngineNotStarted,  // its profile folder, pipes or process could not be made, or it ended as it started
        EngineEnded,       // the engine ended (before it answered)
        NotAnswering,      // the engine answered nothing for too long, and was ended
        TimedOut,          // no answer in time
        CommandFailed,     // the engine refused a command (its message), or it could not be written
        LoadFailed,        // the page could not be loaded (in words, with the engine's code)
        RendererEnded,     // the page's renderer ended
        ScriptFailed,      // the script threw
        NoPage,            // no page is open to run a script in
    };
    Code code = Code::LoadFailed;
    std::string message;

    // The error of `code` with its one text.
    static WebError of(Code code);
    // A load that failed with the engine's own error text ("net::ERR_..."):
    // what happened in words, with the engine's code after them.
    static WebError loadFailed(const std::string& engineText);
    // A document the view cannot show (`what`: which it is, in words).
    static WebError notShown(const std::string& what);
};

// The text of an error of `code` that says no more than its code.
const char* messageOf(WebError::Code code);

}  // namespace platform::web
