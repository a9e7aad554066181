/*
 * Starts programs as child processes whose output goes to files, and turns the way they end into a
 * single number. run blocks until the program ends and hands back both outputs, while a Child
 * leaves it going, to be polled or stopped later. Both start through spawn and read the result
 * through statusOf. A Child's _status stays negative until its process has been reaped; after that
 * it answers alone, since the system may give the pid to another process.
 */
#include "Process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/system/Files.h"

extern char** environ;

namespace tests {

namespace fs = std::filesystem;

namespace {

int statusOf(int raw) {
    if (WIFEXITED(raw)) return WEXITSTATUS(raw);
    // The shell's convention: a program ended by SIGKILL (9) gives 137.
    if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
    return -1;
}

int spawn(const std::vector<std::string>& args, const fs::path& workDir, std::vector<std::string> env,
          const fs::path& outFile, const fs::path& errFile) {
    // A program run without --data-dir keeps its data in the test's folder,
    // never in the user's (where a running vorl holds it).
    bool namesDataHome = false;
    for (const auto& x : env) namesDataHome |= x.rfind("XDG_DATA_HOME=", 0) == 0;
    if (!namesDataHome) env.push_back("XDG_DATA_HOME=" + fs::absolute(workDir / "xdg-data").string());
    // Everything the child needs is made before fork: a child of a threaded
    // process may only make async-signal-safe calls.
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        // Whole names are compared, so an entry for PATH leaves PATH_INFO inherited.
        for (const auto& x : env) replaced |= x.substr(0, x.find('=')) == name;
        if (!replaced) environment.push_back(entry);
    }
    // "DISPLAY=" has its '=' at 7 and a size of 8, so it is not added here; the loop above has
    // already dropped the inherited one.
    for (const auto& x : env)
        if (x.find('=') + 1 < x.size()) environment.push_back(x);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    // execve takes non-const pointers, and argv points into these copies, so argStore must not
    // change from here on.
    std::vector<std::string> argStore = args;
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string out = outFile.string(), err = errFile.string(), dir = workDir.string();

    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Opened before chdir, so relative output paths count from the parent's folder; a relative
        // args[0] counts from workDir.
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int i = open("/dev/null", O_RDONLY);
        // _exit skips exit handlers and the flush of buffers copied from the parent, which would
        // write their text twice.
        if (o < 0 || e < 0 || i < 0) _exit(126);
        dup2(i, 0);
        dup2(o, 1);
        dup2(e, 2);
        if (chdir(dir.c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

}  // namespace

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

ProcessResult run(const std::vector<std::string>& args, const fs::path& workDir, const std::vector<std::string>& env) {
    platform::system::TemporaryFolder io("vorl-hosttest");
    int pid = spawn(args, workDir, env, io.file("out"), io.file("err"));
    int raw = 0;
    while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    return {statusOf(raw), readFile(io.file("out")), readFile(io.file("err"))};
}

Child::Child(const std::vector<std::string>& args, const fs::path& workDir, const std::vector<std::string>& env) {
    // at() throws on empty args, before any process is started.
    std::string name = fs::path(args.at(0)).filename().string();
    _errFile = workDir / (name + ".err");
    _pid = spawn(args, workDir, env, workDir / (name + ".out"), _errFile);
}

Child::~Child() {
    if (_status < 0 && _pid > 0) stop(SIGKILL);
}

bool Child::running() {
    if (_status >= 0) return false;
    int raw = 0;
    // WNOHANG returns 0 while the child still runs; a match reaps it, so its status must be kept
    // now.
    if (waitpid(_pid, &raw, WNOHANG) == _pid) {
        _status = statusOf(raw);
        return false;
    }
    return true;
}

int Child::stop(int signal) {
    if (_status >= 0) return _status;
    kill(_pid, signal);
    // A program that does not end within half a minute is killed: a test never hangs on it.
    int raw = 0;
    for (int i = 0; i < 3000; ++i) {
        if (waitpid(_pid, &raw, WNOHANG) == _pid) return _status = statusOf(raw);
        usleep(10000);
    }
    // SIGKILL cannot be caught or ignored, so the wait below may block.
    kill(_pid, SIGKILL);
    while (waitpid(_pid, &raw, 0) < 0 && errno == EINTR) {
    }
    return _status = statusOf(raw);
}

std::string Child::err() const { return readFile(_errFile); }

}  // namespace tests
