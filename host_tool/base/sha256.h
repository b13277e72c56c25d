#pragma once
// SHA-256 (FIPS 180-4), enough to name the bytes of a module file in the
// result files.
#include <cstdint>
#include <string>

namespace host_tool {

class Sha256 {
public:
    Sha256();
    void add(const void* data, size_t size);
    // The digest as 64 lower-case hexadecimal digits; ends the hashing.
    std::string hexDigest();

private:
    void compressBlock(const uint8_t* block);

    uint32_t state_[8];
    uint8_t pending_[64];
    size_t pendingSize_ = 0;
    uint64_t totalBytes_ = 0;
};

std::string sha256Hex(const std::string& bytes);

// The digest of a file's bytes; false when it cannot be read.
bool sha256OfFile(const std::string& path, std::string& hex);

} // namespace host_tool
