#pragma once
// A report file split into lines. The module ends its lines with LF on POSIX
// and with CR LF on Windows; a file holds one kind only.
#include <string>
#include <vector>

namespace tarne_host {

struct ReportLines {
    std::vector<std::string> lines; // without their line ends
    bool crlf = false;              // true when the lines end with CR LF
};

// Reads the file at path. Fails, with a message naming the line, when the
// file cannot be opened, mixes LF and CR LF, or its last line has no end.
bool readReportLines(const std::string& path, ReportLines& out, std::string& error);

} // namespace tarne_host
