#include "host/report_lines.h"

#include <fstream>
#include <iterator>

namespace module_host {

bool readReportLines(const std::string& path, ReportLines& out, std::string& error)
{
    // Binary mode: text mode on Windows would drop the CRs we check for.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return splitReportLines(bytes, out, error);
}

bool splitReportLines(const std::string& bytes, ReportLines& out, std::string& error)
{
    out = ReportLines();
    std::string::size_type start = 0;
    while (start < bytes.size()) {
        const std::string::size_type end = bytes.find('\n', start);
        const int lineNumber = static_cast<int>(out.lines.size()) + 1;
        if (end == std::string::npos) {
            error = "line " + std::to_string(lineNumber) + ": no line end";
            return false;
        }
        std::string line = bytes.substr(start, end - start);
        const bool endsWithCr = !line.empty() && line.back() == '\r';
        if (endsWithCr) {
            line.pop_back();
        }
        if (lineNumber == 1) {
            out.crlf = endsWithCr;
        } else if (endsWithCr != out.crlf) {
            error = "line " + std::to_string(lineNumber) + ": line end differs from line 1";
            return false;
        }
        out.lines.push_back(line);
        start = end + 1;
    }
    return true;
}

} // namespace module_host
