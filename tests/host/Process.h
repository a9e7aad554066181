#pragma once
#include <filesystem>
#include <string>
#include <vector>

// Runs a program to its end, for the host's end-to-end tests.
namespace tests {

struct ProcessResult {
    int status = -1;  // exit status; 128 + signal when killed
    std::string out;
    std::string err;
};

// Runs `args` (args[0] is the program) in `workDir` with extra "NAME=value"
// environment entries ("NAME=" removes NAME).
ProcessResult run(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                  const std::vector<std::string>& env = {});

// A started program that the test ends itself; its output goes to
// "<program>.out" and "<program>.err" in its working folder.
class Child {
public:
    Child(const std::vector<std::string>& args, const std::filesystem::path& workDir,
          const std::vector<std::string>& env = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    int pid() const { return _pid; }
    bool running();
    // Sends the signal and waits for the end; the exit status.
    int stop(int signal);
    std::string err() const;

private:
    int _pid = -1;
    int _status = -1;
    std::filesystem::path _errFile;
};

std::string readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, const std::string& text);

}  // namespace tests
