#pragma once
// Process-wide state that no fixture knows of, as a new subsystem would add
// it, in a static library that a test program reaches only through these
// functions. A tally registers its reset in its accessor; the marks register
// theirs beside their variable.
#include <mutex>
#include <string>
#include <vector>

namespace tests {

class Tally {
public:
    static Tally& shared();
    void add(int n);
    int total() const;

private:
    mutable std::mutex _mutex;
    int _total = 0;
};

void addMark(const std::string& mark);
std::vector<std::string> marks();

}  // namespace tests
