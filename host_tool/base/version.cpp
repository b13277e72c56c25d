/*
 * Hands out the version and commit set at build time and joins them into one line, with a phrase
 * replacing an empty commit.
 */
#include "host_tool/base/version.h"

#include "commit_id.h"

namespace host_tool {

std::string versionNumber()
{
    return TARNE_VERSION;
}

std::string commitId()
{
    return TARNE_COMMIT;
}

std::string versionText()
{
    const std::string commit = commitId();
    return "tarne_host " + versionNumber() + " ("
           + (commit.empty() ? std::string("built from sources without git: commit not known")
                             : "commit " + commit)
           + ")";
}

} // namespace host_tool
