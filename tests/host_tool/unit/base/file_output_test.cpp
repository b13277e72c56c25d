// Output files replaced whole: a reader sees the old file or the new one,
// and a write that fails (no folder, a full disk) keeps the old file and
// leaves no temporary behind.
#include "host_tool/base/file_output.h"

#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

TEST(FileOutput, ReplacesTheFileWholeAndKeepsItsMode)
{
    ScratchDir dir;
    std::string error;
    ASSERT_TRUE(host_tool::replaceFile(dir.file("new.json"), "first\n", error)) << error;
    EXPECT_EQ(fileContent(dir.file("new.json")), "first\n");

    std::ofstream(dir.file("old.csv")) << "earlier\n";
    fs::permissions(dir.file("old.csv"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(host_tool::replaceFile(dir.file("old.csv"), std::string("bytes\0and more", 14), error)) << error;
    EXPECT_EQ(fileContent(dir.file("old.csv")), std::string("bytes\0and more", 14));
    EXPECT_EQ(fs::status(dir.file("old.csv")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A link stays a link; the file it names gets the new content.
    fs::create_symlink("old.csv", dir.file("link.csv"));
    ASSERT_TRUE(host_tool::replaceFile(dir.file("link.csv"), "through the link\n", error)) << error;
    EXPECT_TRUE(fs::is_symlink(dir.file("link.csv")));
    EXPECT_EQ(fileContent(dir.file("old.csv")), "through the link\n");

    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"link.csv", "new.json", "old.csv"})); // no temporary left
}

TEST(FileOutput, AFolderThatIsGoneIsNamedWithTheSystemsReason)
{
    ScratchDir dir;
    std::string error;
    EXPECT_FALSE(host_tool::replaceFile(dir.file("gone/r.json"), "x\n", error));
    EXPECT_EQ(error, "cannot write " + dir.file("gone/r.json") + ": No such file or directory");
    EXPECT_TRUE(dir.entries().empty());
}

// Exits with 0 when the write failed, printing its message.
void writePastTheFileSizeLimit(const std::string& path)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    const bool written = host_tool::replaceFile(path, std::string(100000, 'x'), error);
    std::fprintf(stderr, "%s\n", error.c_str());
    std::exit(written ? 1 : 0);
}

// A disk that fills up during the write, as the file-size limit makes one
// for this process alone (no privilege needed): the old file stays whole.
TEST(FileOutputDeathTest, AFullDiskKeepsTheOldFile)
{
    ScratchDir dir;
    std::ofstream(dir.file("r.json")) << "the earlier results\n";
    const std::string path = dir.file("r.json");
    EXPECT_EXIT(writePastTheFileSizeLimit(path), ::testing::ExitedWithCode(0), "cannot write .*r.json: File too large");
    EXPECT_EQ(fileContent(path), "the earlier results\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"r.json"});
}

TEST(FileOutput, SameFileHowEverItIsSpelled)
{
    ScratchDir dir;
    fs::create_directory(dir.file("d"));
    std::ofstream(dir.file("x")) << "x\n";
    fs::create_symlink("x", dir.file("link"));
    fs::create_hard_link(dir.file("x"), dir.file("hard"));
    struct Case {
        std::string a;
        std::string b;
        bool same;
    };
    const Case cases[] = {
        {"x", "x", true},         {"x", "d/../x", true},  {"x", "link", true}, {"x", "hard", true},
        {"new", "d/../new", true}, {"x", "new", false},   {"x", "d", false},   {"d/new", "new", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " " + c.b);
        EXPECT_EQ(host_tool::sameFile(dir.file(c.a), dir.file(c.b)), c.same);
    }
    // Relative to the working folder, as a person types them.
    const fs::path before = fs::current_path();
    fs::current_path(dir.file("d"));
    EXPECT_TRUE(host_tool::sameFile("../x", dir.file("x")));
    EXPECT_TRUE(host_tool::sameFile("./new", "new"));
    fs::current_path(before);
}

} // namespace
