/*
 * Builds the table of cairo, pango, fontconfig and glib entry points that drawing() keeps in a
 * static and every drawing call goes through.
 */
#include "platform/graphics/DrawingLibrary.h"

#include <cstdio>
#include <cstdlib>

namespace platform::graphics {

DrawingFunctions openDrawingFunctions() {
    // Every library a function of the table comes from.
    auto opened = base::openFunctionTable<DrawingFunctions>({{"libcairo.so.2"},
                                                             {"libpango-1.0.so.0"},
                                                             {"libpangocairo-1.0.so.0"},
                                                             {"libpangoft2-1.0.so.0"},
                                                             {"libfontconfig.so.1"},
                                                             {"libgobject-2.0.so.0"},
                                                             {"libglib-2.0.so.0"}});
    // There is no partial result: callers use the table's pointers without checking them, so it is
    // returned only when no problem was reported.
    if (opened.problem) {
        std::fprintf(stderr, "vorl: the drawing libraries cannot be used: %s\n", opened.problem->text().c_str());
        std::abort();
    }
    return opened.functions;
}

}  // namespace platform::graphics
