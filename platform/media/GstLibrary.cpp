/*
 * Loads GStreamer's libraries at run time, initialises it once and keeps the function table and
 * any failure for the rest of the process. The table and the problem come from one static result,
 * so whichever is asked for first does the opening. Whether it was opened is a separate flag, so
 * asking that does not load anything.
 */
#include "platform/media/GstLibrary.h"

#include <atomic>

#include "platform/base/ProcessWide.h"

namespace platform::media {

namespace {

// Whether the opening began. Shared and never reset: the library stays open
// and initialised for the rest of the process.
std::atomic<bool>& openingBegan() {
    return base::sharedNeverReset<std::atomic<bool>>([] { return new std::atomic<bool>(false); });
}

struct Opened {
    GstFunctions functions;
    std::optional<MediaError> problem;
};

Opened open() {
    auto table = base::openFunctionTable<GstFunctions>(
        {{"libgstreamer-1.0.so.0"}, {"libgstapp-1.0.so.0"}, {"libgstpbutils-1.0.so.0"}, {"libgobject-2.0.so.0"}, {"libglib-2.0.so.0"}});
    Opened opened{table.functions, std::nullopt};
    // The table may lack the very functions called below, so nothing is called through it after a
    // problem.
    if (table.problem) {
        opened.problem = MediaError::make(MediaError::Code::GStreamerMissing, table.problem->text());
        return opened;
    }
    GError* error = nullptr;
    if (!opened.functions.gst_init_check(nullptr, nullptr, &error)) {
        opened.problem =
            MediaError::make(MediaError::Code::GStreamerDidNotStart, error ? error->message : "unknown reason");
        if (error) opened.functions.g_error_free(error);
    }
    return opened;
}

const Opened& opened() {
    static const Opened library = [] {
        // Set before the attempt, so a failed opening counts as begun too.
        openingBegan() = true;
        return open();
    }();
    return library;
}

}  // namespace

const GstFunctions& gst() { return opened().functions; }

const std::optional<MediaError>& gstProblem() { return opened().problem; }

bool gstOpened() { return openingBegan(); }

}  // namespace platform::media
