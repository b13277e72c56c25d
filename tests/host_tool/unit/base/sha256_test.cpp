// SHA-256 against the standard test vectors (FIPS 180-4's examples and the
// million a), padding at the block's edge (digests from Python's hashlib),
// whole and fed in pieces, and of a file.
#include "host_tool/base/sha256.h"

#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

struct Vector {
    const char* name;
    std::string message;
    const char* digest;
};

const Vector vectors[] = {
    {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"448 bits: two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"896 bits",
     "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
     "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
    {"a million a", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    {"55 bytes: the length still fits the block", std::string(55, 'x'),
     "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
    {"56 bytes: the length needs another block", std::string(56, 'x'),
     "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
};

TEST(Sha256, TheStandardVectors)
{
    for (const Vector& v : vectors) {
        SCOPED_TRACE(v.name);
        EXPECT_EQ(host_tool::sha256Hex(v.message), v.digest);
        // In pieces of 7 bytes: a block is filled across calls.
        host_tool::Sha256 pieces;
        for (size_t at = 0; at < v.message.size(); at += 7) {
            pieces.add(v.message.data() + at, std::min<size_t>(7, v.message.size() - at));
        }
        EXPECT_EQ(pieces.hexDigest(), v.digest);
    }
}

TEST(Sha256, OfAFileLongerThanOneRead)
{
    ScratchDir dir;
    const std::string path = dir.file("million.txt");
    std::ofstream(path, std::ios::binary) << std::string(1000000, 'a');
    std::string hex;
    ASSERT_TRUE(host_tool::sha256OfFile(path, hex));
    EXPECT_EQ(hex, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    EXPECT_FALSE(host_tool::sha256OfFile(dir.file("missing"), hex));
}

} // namespace
