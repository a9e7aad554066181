// The sanitizers' built-in defaults, in every program of the tree (tests,
// benchmarks, fuzz targets, vorl and the demo servers), whichever layers it
// links. Their runtimes ask for them by these names at start-up, before any
// constructor runs: each returns a constant, nothing else. What a run adds for
// its own helpers (the test servers) is in scripts/*.supp, named in the
// environment by scripts/test.
//
// The libraries named below are not instrumented: what they do between their
// threads, and the memory they keep, the sanitizers cannot follow.

// Leaks: fontconfig keeps its caches for the whole process and stores the
// pointers inside them as offsets, which the leak checker cannot follow.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

// Races, drawing: Pango hands fontconfig work to a thread of its own and syncs
// with GLib's futex locks, and Cairo recycles objects through lock-free pools.
// Races, media: GLib and GStreamer (their elements and the codec libraries
// they load) lock with futexes of their own, and their plugins load inside
// calls left out here, so only halves of GLib's lock pairs are seen; calls
// made from inside those libraries are left out.
extern "C" __attribute__((visibility("default"), used, no_sanitize("thread"))) const char*
__tsan_default_suppressions() {
    return "race:libfontconfig.so\n"
           "race:libpangoft2-1.0.so\n"
           "race:libglib-2.0.so\n"
           "race:libcairo.so\n"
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
           "called_from_lib:libogg.so\n";
}

// GLib's and GStreamer's own locks, unseen, would make every lock-order and
// lock-pairing report about them a false one.
extern "C" __attribute__((visibility("default"), used)) const char* __tsan_default_options() {
    return "detect_deadlocks=0 report_mutex_bugs=0";
}
