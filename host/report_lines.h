#pragma once
// A report file split into lines. The module ends its lines with LF on POSIX
// and with CR LF on Windows; a file holds one kind only.
#include <string>
#include <vector>

namespace module_host {

struct ReportLines {
    std::vector<std::string> lines; // without their line ends
    bool crlf = false;              // true when the lines end with CR LF
};

// Splits the bytes of a report file into lines. Fails, with a message naming
// the line, when they mix LF and CR LF or the last line has no end.
bool splitReportLines(const std::string& bytes, ReportLines& out, std::string& error);

// Reads the file at path and splits it; fails also when it cannot be opened.
bool readReportLines(const std::string& path, ReportLines& out, std::string& error);

} // namespace module_host
