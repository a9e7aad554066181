#include "platform/host/ScriptRunner.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <system_error>

#include "platform/host/EndSignals.h"
#include "platform/system/SystemUrls.h"

namespace platform::host {

namespace fs = std::filesystem;

int runCommands(Device& device, const std::vector<Command>& commands, const std::string& scriptName,
                std::ostream& out, std::ostream& err) {
    using K = Command::Kind;
    for (const auto& c : commands) {
        // Asked to end: the run ends here as at the script's end.
        if (int signal = EndSignals::received()) {
            err << "vorl: " << EndSignals::name(signal) << " ended the run before " << scriptName << ':' << c.line
                << '\n';
            return 128 + signal;
        }
        Outcome r;
        const auto& n = c.numbers;
        auto f = [&](std::size_t i) { return static_cast<float>(n[i]); };
        switch (c.kind) {
            case K::Open: device.open(c.text); break;
            case K::TapText: r = device.tap(c.text); break;
            case K::TapPoint: r = device.tap(f(0), f(1)); break;
            case K::Hold: r = device.hold(f(0), f(1), n[2]); break;
            case K::Drag: r = device.drag(f(0), f(1), f(2), f(3), n[4]); break;
            case K::Flick: r = device.flick(f(0), f(1), f(2), f(3)); break;
            case K::Shake: device.shake(); break;
            case K::Rotate: device.rotate(c.orientation); break;
            case K::MemoryWarning: device.memoryWarning(); break;
            case K::Alert: r = device.alert(c.text); break;
            case K::Pick: r = device.pick(c.text); break;
            case K::Wait: device.wait(n[0]); break;
            case K::Expect: r = device.expect(c.text); break;
            case K::ExpectNot: r = device.expectNot(c.text); break;
            case K::Snapshot: r = device.snapshot(c.text); break;
            case K::Dump: out << device.dump(); break;
            case K::System:
                for (const auto& url : device.systemUrls()) out << url << '\n';
                break;
            case K::Log:
                for (const auto& line : device.log()) out << line << '\n';
                break;
            case K::Store: r = device.store(c.text); break;
            case K::StoreScreens: r = device.storeScreens(); break;
        }
        out.flush();
        if (!r) {
            err << scriptName << ':' << c.line << ": " << r.message << '\n';
            return kExitFailed;
        }
    }
    return kExitSuccess;
}

int runScriptFile(const fs::path& script, DeviceOptions options, std::ostream& out, std::ostream& err) {
    // A folder opens as a stream that reads nothing: it would run as an empty script.
    std::error_code ec;
    if (fs::is_directory(script, ec)) {
        err << "vorl: the script " << script.string() << " is a folder, not a file\n";
        return kExitUsage;
    }
    errno = 0;
    std::ifstream in(script, std::ios::binary);
    std::stringstream text;
    if (in) text << in.rdbuf();
    if (!in || in.bad()) {
        int why = errno;
        err << "vorl: cannot read the script " << script.string() << ": "
            << (why ? std::strerror(why) : "it cannot be opened") << '\n';
        return kExitUsage;
    }
    auto parsed = parseScript(text.str());
    if (parsed.error) {
        err << script.string() << ':' << parsed.error->line << ": " << parsed.error->message << '\n';
        return kExitUsage;
    }
    // A snapshot's folder is not made: a misspelt one would scatter folders.
    for (const auto& c : parsed.commands) {
        if (c.kind != Command::Kind::Snapshot) continue;
        if (auto problem = snapshotFolderProblem(c.text)) {
            err << script.string() << ':' << c.line << ": snapshot " << c.text << ": " << *problem << '\n';
            return kExitUsage;
        }
    }
    Device device(std::move(options));
    device.launch();
    // The screens' routes stand once the application has launched: an `open`
    // that none of them answers, and that the system would hand to no handler
    // either (a mail or phone address goes to the system), would pass unseen,
    // so it is a bad line too.
    if (const auto& answers = device.options().opensScreenFor) {
        for (const auto& c : parsed.commands) {
            if (c.kind != Command::Kind::Open || answers(c.text) || system::SystemUrls::mayHandToDesktop(c.text))
                continue;
            err << script.string() << ':' << c.line << ": open " << c.text
                << ": no screen of the application answers this address\n";
            device.terminate();
            return kExitUsage;
        }
    }
    int status = runCommands(device, parsed.commands, script.string(), out, err);
    // The run ends as a user quitting would end it.
    device.terminate();
    return status;
}

}  // namespace platform::host
