#define VORL_GST_LIBRARY_DEFINITION
#include "platform/media/GstLibrary.h"

#include <dlfcn.h>

#include <atomic>
#include <vector>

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
