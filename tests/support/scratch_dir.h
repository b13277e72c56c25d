#pragma once
// A fresh directory per test under the system's temporary directory, removed
// with everything in it when the test ends. The module runs in it, so that a
// relative report path lands there.
#include <string>
#include <vector>

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const;
    // Names of the entries in the directory, sorted.
    std::vector<std::string> entries() const;

private:
    std::string path_;
};

// The whole content of a file; empty when it cannot be read.
std::string fileContent(const std::string& path);
