#define VORL_DRAWING_LIBRARY_DEFINITION
#include "platform/graphics/DrawingLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace platform::graphics {

namespace {

// Every library a function of the table comes from; a function is looked up
// in each in turn. They stay loaded for the rest of the process.
constexpr const char* kLibraries[] = {
    "libcairo.so.2",          "libpango-1.0.so.0",    "libpangocairo-1.0.so.0", "libpangoft2-1.0.so.0",
    "libfontconfig.so.1",     "libgobject-2.0.so.0", "libglib-2.0.so.0",
};

[[noreturn]] void cannotDraw(const char* what, const char* name, const char* why) {
    std::fprintf(stderr, "vorl: the drawing libraries cannot be used: %s %s%s%s\n", what, name, why ? ": " : "",
                 why ? why : "");
    std::abort();
}

}  // namespace

DrawingLibrary DrawingLibrary::open() {
    std::vector<void*> handles;
    for (const char* name : kLibraries) {
        void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
        if (!handle) cannotDraw("cannot load", name, dlerror());
        handles.push_back(handle);
    }
    auto lookUp = [&handles](const char* name) {
        for (void* handle : handles)
            if (void* f = dlsym(handle, name)) return f;
        cannotDraw("no function", name, nullptr);
    };
    DrawingLibrary library;
#define VORL_DRAWING_LOOKUP(name) library.name = reinterpret_cast<decltype(library.name)>(lookUp(#name));
    VORL_DRAWING_FUNCTIONS(VORL_DRAWING_LOOKUP)
#undef VORL_DRAWING_LOOKUP
    return library;
}

}  // namespace platform::graphics
