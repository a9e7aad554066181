/*
 * Opens each library with dlopen under the first of its file names that works, then answers name
 * look-ups by asking the handles in load order. Both steps share one problem slot, and the first
 * failure stays in it.
 */
#include "platform/base/RuntimeLibrary.h"

#include <dlfcn.h>

namespace platform::base {

std::string RuntimeLibraryProblem::text() const {
    if (!library.empty()) return "cannot load " + library + (why.empty() ? "" : ": " + why);
    return "no function " + function;
}

RuntimeLibraries::RuntimeLibraries(const std::vector<std::vector<std::string>>& libraries) {
    for (const auto& files : libraries) {
        void* handle = nullptr;
        std::string why;
        for (const auto& file : files) {
            if ((handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL))) break;
            // dlerror may return null, and a std::string must not be built from that.
            const char* error = dlerror();
            why = error ? error : "";
        }
        if (!handle) {
            _problem = RuntimeLibraryProblem{files.empty() ? "" : files.front(), {}, why};
            return;
        }
        _handles.push_back(handle);
    }
}

void* RuntimeLibraries::find(const char* name) {
    for (void* handle : _handles)
        if (void* f = dlsym(handle, name)) return f;
    if (!_problem) _problem = RuntimeLibraryProblem{{}, name, {}};
    return nullptr;
}

}  // namespace platform::base
