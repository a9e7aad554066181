#define VORL_GST_LIBRARY_DEFINITION
#include "platform/media/GstLibrary.h"

#include <dlfcn.h>

#include <atomic>
#include <vector>

// Thread-sanitizer builds: GLib and GStreamer (their elements and the codec
// libraries they load) are not instrumented and lock with futexes of their
// own, so what they do between their threads looks like races; their plugins
// load inside calls left out here, so only halves of GLib's lock pairs are
// seen. Calls made from inside those libraries are left out, and lock-order
// and lock-pairing checks are off, in every program that can play.
#if defined(__SANITIZE_THREAD__)
// Joined to the drawing layer's lines by its __tsan_default_suppressions.
extern "C" __attribute__((visibility("default"), used)) const char* vorlMediaTsanSuppressions() {
    return
    "called_from_lib:libglib-2.0.so\n"
    "called_from_lib:libgobject-2.0.so\n"
    "called_from_lib:libgstreamer-1.0.so\n"
    "called_from_lib:libgstbase-1.0.so\n"
    "called_from_lib:libgstapp-1.0.so\n"
    "called_from_lib:libgstvideo-1.0.so\n"
    "called_from_lib:libgstaudio-1.0.so\n"
    "called_from_lib:libgstpbutils-1.0.so\n"
    "called_from_lib:libgsttag-1.0.so\n"
    "called_from_lib:/libgstapp.so\n"
    "called_from_lib:libgstcoreelements.so\n"
    "called_from_lib:libgsttypefindfunctions.so\n"
    "called_from_lib:libgstplayback.so\n"
    "called_from_lib:libgstmatroska.so\n"
    "called_from_lib:libgstvpx.so\n"
    "called_from_lib:libgstvorbis.so\n"
    "called_from_lib:libgstogg.so\n"
    "called_from_lib:libgstvideoconvertscale.so\n"
    "called_from_lib:libgstaudioconvert.so\n"
    "called_from_lib:libgstaudioresample.so\n"
    "called_from_lib:libgstvideotestsrc.so\n"
    "called_from_lib:libgstaudiotestsrc.so\n"
    "called_from_lib:liborc-0.4.so\n"
    "called_from_lib:libvpx.so\n"
    "called_from_lib:libvorbis.so\n"
    "called_from_lib:libvorbisenc.so\n"
    "called_from_lib:libogg.so\n"
        ;
}
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_options() {
    return "detect_deadlocks=0 report_mutex_bugs=0";
}
#endif

namespace platform::media {

namespace {
constexpr const char* kLibraries[] = {"libgstreamer-1.0.so.0", "libgstapp-1.0.so.0", "libgobject-2.0.so.0",
                                      "libglib-2.0.so.0"};
std::atomic<bool> gOpened{false};

GstLibrary open() {
    GstLibrary library;
    std::vector<void*> handles;
    for (const char* name : kLibraries) {
        void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            library.problem = std::string("cannot load ") + name + (why ? std::string(": ") + why : "");
            return library;
        }
        handles.push_back(handle);
    }
    auto lookUp = [&](const char* name) -> void* {
        for (void* handle : handles)
            if (void* f = dlsym(handle, name)) return f;
        if (!library.problem) library.problem = std::string("no function ") + name;
        return nullptr;
    };
#define VORL_GST_LOOKUP(name) library.name = reinterpret_cast<decltype(library.name)>(lookUp(#name));
    VORL_GST_FUNCTIONS(VORL_GST_LOOKUP)
#undef VORL_GST_LOOKUP
    if (library.problem) return library;
    GError* error = nullptr;
    if (!library.gst_init_check(nullptr, nullptr, &error)) {
        library.problem = std::string("GStreamer did not start: ") + (error ? error->message : "unknown reason");
        if (error) library.g_error_free(error);
    }
    return library;
}
}  // namespace

const GstLibrary& gstLibrary() {
    static const GstLibrary library = [] {
        gOpened = true;
        return open();
    }();
    return library;
}

bool gstOpened() { return gOpened; }

}  // namespace platform::media
