// Writes the application's resources into a folder:
//   generate_resources OUT_DIR [--plist FILE] [--small]
// --small makes a handful of pictures only (a quick look at the drawing).
#include <chrono>
#include <cstdio>
#include <cstring>

#include "resources/ResourceGenerator.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR [--plist FILE] [--small]\n", argv[0]);
        return 2;
    }
    resources::BundleOptions options;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--plist") == 0 && i + 1 < argc) {
            options.propertyList = argv[++i];
        } else if (std::strcmp(argv[i], "--small") == 0) {
            options.pictureRanges = {{10001, 10003}, {201, 202}};
        } else {
            std::fprintf(stderr, "generate_resources: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    auto start = std::chrono::steady_clock::now();
    std::string error;
    if (!resources::writeBundle(argv[1], options, &error)) {
        std::fprintf(stderr, "generate_resources: %s\n", error.c_str());
        return 1;
    }
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("generate_resources: wrote %s in %.0f ms\n", argv[1], ms);
    return 0;
}
