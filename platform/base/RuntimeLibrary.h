#pragma once
// Tables of functions from shared libraries opened at run time: libraries that
// a run may never need (drawing, video, the desktop window) and that would,
// linked, load themselves and all they stand on into every process at start-up.
//
// A table is a struct of function pointers named after the functions, made
// from one list:
//
//     #define VORL_CLOCK_FUNCTIONS(X) X(clock_gettime) X(clock_getres)
//     struct ClockFunctions {
//         VORL_RUNTIME_FUNCTIONS(VORL_CLOCK_FUNCTIONS)
//     };
//     auto opened = base::openFunctionTable<ClockFunctions>({{"librt.so.1"}});
//     if (!opened.problem) opened.functions.clock_gettime(CLOCK_MONOTONIC, &now);
//
// and every call goes through the table, with the library's own types checked
// by the compiler. The libraries stay loaded for the rest of the process.
#include <optional>
#include <string>
#include <vector>

namespace platform::base {

// Why a table could not be filled: a library that did not load, or a function
// that none of the table's libraries has.
struct RuntimeLibraryProblem {
    std::string library;   // the library (its first file name); empty for a missing function
    std::string function;  // the missing function; empty for a library
    std::string why;       // what the loader said, if anything
    // "cannot load LIBRARY: WHY" or "no function FUNCTION".
    std::string text() const;
};

// The libraries of one table, loaded in order, and the look-up of a name in
// each of them in turn.
class RuntimeLibraries {
public:
    // Each library is given by the file names it may have; the first that
    // loads is taken. Stops at the first library none of whose names loads.
    explicit RuntimeLibraries(const std::vector<std::vector<std::string>>& libraries);
    RuntimeLibraries(const RuntimeLibraries&) = delete;
    RuntimeLibraries& operator=(const RuntimeLibraries&) = delete;

    // The function from the first library that has it; null, with the first
    // such problem kept, when none has.
    void* find(const char* name);
    template <typename F>
    void bind(F& slot, const char* name) {
        slot = reinterpret_cast<F>(find(name));
    }
    const std::optional<RuntimeLibraryProblem>& problem() const { return _problem; }

private:
    std::vector<void*> _handles;
    std::optional<RuntimeLibraryProblem> _problem;
};

template <typename Table>
struct OpenedTable {
    Table functions;
    // Set when a library or a function is missing: the table is not to be used.
    std::optional<RuntimeLibraryProblem> problem;
};

// Loads the libraries and looks up every function of Table in them; nothing is
// looked up once a library is missing.
template <typename Table>
OpenedTable<Table> openFunctionTable(const std::vector<std::vector<std::string>>& libraries) {
    RuntimeLibraries loaded(libraries);
    OpenedTable<Table> opened;
    if (!loaded.problem()) opened.functions.bindAll(loaded);
    opened.problem = loaded.problem();
    return opened;
}

}  // namespace platform::base

// The members of a table: a pointer of the function's own type for every name
// of the list, and the look-up that fills them.
#define VORL_RUNTIME_FUNCTIONS(LIST)                                 \
    LIST(VORL_RUNTIME_FUNCTION_POINTER_)                             \
    void bindAll(::platform::base::RuntimeLibraries& libraries) {    \
        LIST(VORL_RUNTIME_FUNCTION_BIND_)                            \
    }
#define VORL_RUNTIME_FUNCTION_POINTER_(name) decltype(&::name) name = nullptr;
#define VORL_RUNTIME_FUNCTION_BIND_(name) libraries.bind(name, #name);
