// The limits of tarne_host's control group read from fixture trees of
// /proc/self/cgroup and /sys/fs/cgroup, as v2 and v1 hierarchies write them.
#include "host_tool/machine/linux_files.h"

#include "tests/support/scratch_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <vector>

namespace {

struct CgroupTree {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files; // path under the root, text
    std::optional<long long> memoryLimitKb;
    std::optional<std::vector<int>> cpus;
};

TEST(Cgroup, MemoryLimitAndCpusOfTheProcessesGroup)
{
    const CgroupTree trees[] = {
        {"v2, a limit on the group and a lower one on its parent",
         {{"/proc/self/cgroup", "0::/jobs/job42\n"},
          {"/sys/fs/cgroup/jobs/job42/memory.max", "4294967296\n"},
          {"/sys/fs/cgroup/jobs/memory.max", "2147483648\n"},
          {"/sys/fs/cgroup/jobs/job42/cpuset.cpus.effective", "2-3,6\n"}},
         2097152, std::vector<int>{2, 3, 6}},
        {"v2, no limit anywhere",
         {{"/proc/self/cgroup", "0::/user.slice\n"}, {"/sys/fs/cgroup/user.slice/memory.max", "max\n"}},
         std::nullopt, std::nullopt},
        {"v2, a container's own group at the root of its namespace",
         {{"/proc/self/cgroup", "0::/\n"}, {"/sys/fs/cgroup/memory.max", "1073741824\n"},
          {"/sys/fs/cgroup/cpuset.cpus.effective", "0\n"}},
         1048576, std::vector<int>{0}},
        {"v1, memory and cpuset in hierarchies of their own",
         {{"/proc/self/cgroup", "5:cpu,cpuacct:/docker/abc\n4:memory:/docker/abc\n3:cpuset:/docker/abc\n"},
          {"/sys/fs/cgroup/memory/docker/abc/memory.limit_in_bytes", "536870912\n"},
          {"/sys/fs/cgroup/memory/docker/memory.limit_in_bytes", "9223372036854771712\n"},
          {"/sys/fs/cgroup/cpuset/docker/abc/cpuset.effective_cpus", "1,3\n"}},
         524288, std::vector<int>{1, 3}},
        {"v1 without a limit: its largest count of bytes",
         {{"/proc/self/cgroup", "4:memory:/\n"},
          {"/sys/fs/cgroup/memory/memory.limit_in_bytes", "9223372036854771712\n"}},
         std::nullopt, std::nullopt},
        {"no control groups at all", {}, std::nullopt, std::nullopt},
    };
    for (const CgroupTree& tree : trees) {
        SCOPED_TRACE(tree.name);
        ScratchDir dir;
        for (const auto& [path, text] : tree.files) {
            std::filesystem::create_directories(std::filesystem::path(dir.path() + path).parent_path());
            std::ofstream(dir.path() + path) << text;
        }
        EXPECT_EQ(host_tool::cgroupMemoryLimitKb(dir.path()), tree.memoryLimitKb);
        EXPECT_EQ(host_tool::cgroupCpus(dir.path()), tree.cpus);
    }
}

} // namespace
