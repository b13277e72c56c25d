#pragma once

#include <string>

namespace host_tool {

// The project's version, from the build's one source of it.
std::string versionNumber();

// The commit this build comes from ("" where the sources had no git, such as
// a source archive), with "-modified" when tracked files differed from it.
std::string commitId();

// What `tarne_host --version` prints.
std::string versionText();

} // namespace host_tool
