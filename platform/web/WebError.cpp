#include "platform/web/WebError.h"

namespace platform::web {

const char* messageOf(WebError::Code code) {
    using Code = WebError::Code;
    switch (code) {
        case Code::Cancelled: return "The load was cancelled.";
        case Code::BadUrl: return "The address is not a valid URL.";
        case Code::UnsupportedUrl: return "Only http and https addresses load.";
        case Code::EngineNotFound: return "The web engine was not found (set web.engine to its program).";
        case Code::EngineNotStarted: return "The web engine could not be started.";
        case Code::EngineEnded: return "The web engine ended.";
        case Code::TimedOut: return "The web engine did not answer in time.";
        case Code::CommandFailed: return "The command could not be written.";
        case Code::LoadFailed: return "The page could not be loaded.";
        case Code::RendererEnded: return "The page's renderer ended.";
        case Code::ScriptFailed: return "The script failed.";
        case Code::NoPage: return "No page is open.";
    }
    return messageOf(WebError::Code::LoadFailed);
}

WebError WebError::of(Code code) { return WebError{code, messageOf(code)}; }

}  // namespace platform::web
