#include "tests/fuzz/report_grammar.h"

namespace {

// The host's bound on a line: no report line comes near it.
constexpr size_t maxLineLength = 1024;

// The lines of the file and their one kind of line end; false when the file
// is empty, a line has no end or the kinds differ.
bool splitLines(const std::string& bytes, std::vector<std::string>& lines, bool& crlf)
{
    if (bytes.empty() || bytes.back() != '\n') {
        return false;
    }
    std::string line;
    for (char c : bytes) {
        if (c != '\n') {
            line += c;
            continue;
        }
        const bool endsWithCr = !line.empty() && line.back() == '\r';
        if (lines.empty()) {
            crlf = endsWithCr;
        } else if (endsWithCr != crlf) {
            return false;
        }
        if (endsWithCr) {
            line.pop_back();
        }
        if (line.size() > maxLineLength) {
            return false;
        }
        lines.push_back(line);
        line.clear();
    }
    return true;
}

// Text of a line: no CR inside it (it would end the line for some readers).
bool isText(const std::string& text)
{
    return text.find('\r') == std::string::npos;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads an optional "-" and at least one digit from text at position at.
bool readInteger(const std::string& text, size_t& at)
{
    if (at < text.size() && text[at] == '-') {
        ++at;
    }
    const size_t first = at;
    while (at < text.size() && isDigit(text[at])) {
        ++at;
    }
    return at > first;
}

// Reads a literal from text at position at.
bool readLiteral(const std::string& text, size_t& at, const std::string& literal)
{
    if (text.compare(at, literal.size(), literal) != 0) {
        return false;
    }
    at += literal.size();
    return true;
}

bool isInteger(const std::string& text)
{
    size_t at = 0;
    return readInteger(text, at) && at == text.size();
}

bool isFixed2(const std::string& text)
{
    size_t at = 0;
    return readInteger(text, at) && readLiteral(text, at, ".") && at + 2 == text.size() && isDigit(text[at]) &&
           isDigit(text[at + 1]);
}

bool readCpuLine(const std::string& line, GrammarReading& reading)
{
    const std::string prefix = "CPU : ";
    const size_t tail = 13; // " (0x" + 8 digits + ")"
    if (line.size() < prefix.size() + tail || line.compare(0, prefix.size(), prefix) != 0 || !isText(line)) {
        return false;
    }
    const size_t end = line.size() - tail;
    if (line.compare(end, 4, " (0x") != 0 || line.back() != ')') {
        return false;
    }
    const std::string signature = line.substr(end + 4, 8);
    for (char c : signature) {
        if (!isDigit(c) && !(c >= 'A' && c <= 'F')) {
            return false;
        }
    }
    reading.processorName = line.substr(prefix.size(), end - prefix.size());
    reading.signature = signature;
    return true;
}

bool isOsLine(const std::string& line)
{
    size_t at = 0;
    return readLiteral(line, at, "OS : ") && readInteger(line, at) && readLiteral(line, at, ".") &&
           readInteger(line, at) && readLiteral(line, at, ".") && readInteger(line, at) && at == line.size();
}

bool isMemoryLine(const std::string& line)
{
    size_t at = 0;
    return readLiteral(line, at, "MEMORY : ") && readInteger(line, at) && readLiteral(line, at, " (free ") &&
           readInteger(line, at) && readLiteral(line, at, ")") && at == line.size();
}

bool readHeader(const std::vector<std::string>& lines, GrammarReading& reading)
{
    if (lines.size() < 9) {
        return false;
    }
    const std::string title = "VANTORIX TARNE_MARK1 v7.3 (";
    if (lines[0] == title + "x86-32)") {
        reading.architecture = "x86-32";
    } else if (lines[0] == title + "x86-64)") {
        reading.architecture = "x86-64";
    } else {
        return false;
    }
    if (lines[1].empty() || lines[1].find('%') != std::string::npos || !isText(lines[1])) {
        return false;
    }
    reading.notice = lines[1];
    if (!lines[2].empty() || !readCpuLine(lines[3], reading) || !isOsLine(lines[4]) || !isMemoryLine(lines[5]) ||
        !lines[6].empty() || lines[7] != "[Params]" || lines[8].compare(0, 5, "Mode=") != 0) {
        return false;
    }
    reading.modeLabel = lines[8].substr(5);
    return reading.modeLabel == "SSE2" || reading.modeLabel == "SSE" || reading.modeLabel == "3DNow" ||
           reading.modeLabel.empty();
}

// One result line: its key and value, or false.
bool readResult(const std::string& line, std::string& key, std::string& value)
{
    const size_t equals = line.find('=');
    if (equals == std::string::npos) {
        return false;
    }
    key = line.substr(0, equals);
    value = line.substr(equals + 1);
    if (key == "ERR") {
        return value == "1";
    }
    if (key == "MF" || key == "RW" || key == "RO" || key == "AV") {
        return isInteger(value);
    }
    if (key == "MB") {
        return isFixed2(value);
    }
    return false;
}

// The order of the results. CPU and CACHE: ERR and MF lines in any order.
// RAM: err*, MB, RW, err*, MB, RO, err*, then (AV, err*)*; the state counts
// the opening lines seen.
bool resultsInOrder(const std::vector<module_host::ResultLine>& results, module_host::TestFamily family)
{
    if (family == module_host::TestFamily::CpuOrCache) {
        for (const module_host::ResultLine& result : results) {
            if (result.key != "ERR" && result.key != "MF") {
                return false;
            }
        }
        return true;
    }
    int state = 0;
    for (const module_host::ResultLine& result : results) {
        const std::string& key = result.key;
        switch (state) {
        case 0:
        case 2:
            if (key == "MB") {
                ++state;
            } else if (key != "ERR") {
                return false;
            }
            break;
        case 1:
            if (key != "RW") {
                return false;
            }
            ++state;
            break;
        case 3:
            if (key != "RO") {
                return false;
            }
            ++state;
            break;
        default:
            if (key != "AV" && key != "ERR") {
                return false;
            }
            break;
        }
    }
    return state == 4;
}

} // namespace

GrammarReading readByGrammar(const std::string& bytes, module_host::TestFamily family)
{
    GrammarReading reading;
    if (bytes == "MEM ERR=1\n" || bytes == "MEM ERR=1\r\n") {
        reading.valid = true;
        reading.memoryFailure = true;
        reading.crlf = bytes.size() == 11;
        return reading;
    }
    std::vector<std::string> lines;
    if (!splitLines(bytes, lines, reading.crlf) || !readHeader(lines, reading)) {
        return reading;
    }
    for (size_t i = 9; i < lines.size(); ++i) {
        std::string key, value;
        if (!readResult(lines[i], key, value)) {
            return reading;
        }
        reading.results.push_back({static_cast<int>(i) + 1, key, value});
    }
    reading.valid = resultsInOrder(reading.results, family);
    return reading;
}
