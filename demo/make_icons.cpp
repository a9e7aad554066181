// Writes the demo icon server's pictures (DemoIcons.h) into a folder:
//   vorl-demo-icons OUT_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "demo/DemoIcons.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
        return 2;
    }
    std::filesystem::path dir = argv[1];
    std::error_code ec;
    // An existing folder is no error; if the folder cannot be made, opening the first file in it
    // fails and is reported below.
    std::filesystem::create_directories(dir, ec);
    for (const auto& name : demo::iconNames()) {
        auto bytes = demo::encodeIcon(name);
        std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // An icon that encodes to nothing counts as a failure too. The first failure ends the run,
        // leaving the files written before it in place.
        if (bytes.empty() || !out) {
            std::fprintf(stderr, "vorl-demo-icons: cannot write %s\n", (dir / name).c_str());
            return 1;
        }
    }
    return 0;
}
