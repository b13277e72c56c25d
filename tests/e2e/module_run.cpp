#include "module_run.h"

#include "host/module_location.h"
#include "host/report_lines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

using module_host::ChildProcess;

const std::string marker = TARNE_MARKER_WORD;

std::vector<std::string> wordsOf(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream stream(line);
    std::string word;
    while (stream >> word) {
        words.push_back(word);
    }
    return words;
}

testing::AssertionResult startModule(ChildProcess& process, const std::string& line, const ScratchDir& dir,
                                     const std::vector<std::string>& emulator)
{
    return startModuleWithArguments(process, wordsOf(line), dir, emulator);
}

testing::AssertionResult startModuleWithArguments(ChildProcess& process, const std::vector<std::string>& arguments,
                                                  const ScratchDir& dir, const std::vector<std::string>& emulator)
{
    module_host::ChildLaunch launch;
    launch.program = module_host::moduleNextToThisProgram();
    launch.arguments = arguments;
    launch.workingDirectory = dir.path();
    launch.emulator = emulator;
    std::string error;
    if (!process.start(launch, error)) {
        return testing::AssertionFailure() << "cannot start the module: " << error;
    }
    return testing::AssertionSuccess();
}

RunEnd runModule(const std::string& line, const ScratchDir& dir, const std::vector<std::string>& emulator,
                 double timeoutSeconds)
{
    ChildProcess process;
    RunEnd end;
    EXPECT_TRUE(startModule(process, line, dir, emulator));
    end.ended = process.wait(timeoutSeconds, end.exitCode);
    return end; // the process's destructor kills a module that did not end
}

RunEnd runModuleWithArguments(const std::vector<std::string>& arguments, const ScratchDir& dir)
{
    ChildProcess process;
    RunEnd end;
    EXPECT_TRUE(startModuleWithArguments(process, arguments, dir));
    end.ended = process.wait(moduleTimeoutSeconds, end.exitCode);
    return end;
}

bool waitForHeader(const std::string& path, double timeoutSeconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        module_host::ReportLines lines;
        std::string error;
        if (module_host::readReportLines(path, lines, error)) {
            for (const std::string& line : lines.lines) {
                if (line.compare(0, 5, "Mode=") == 0) {
                    return true;
                }
            }
        }
        pauseSeconds(0.05);
    }
    return false;
}

std::string reportNameAsStored(const std::string& written)
{
    std::string name = written;
#ifdef _WIN32
    for (char& c : name) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
#endif
    return name;
}

void pauseSeconds(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void expectHeaderOfThisBuild(const module_host::Report& report)
{
#if defined(__x86_64__)
    EXPECT_EQ(report.architecture, "x86-64");
#else
    EXPECT_EQ(report.architecture, "x86-32");
#endif
#ifdef _WIN32
    EXPECT_TRUE(report.crlf) << "Windows reports end their lines with CR LF";
#else
    EXPECT_FALSE(report.crlf) << "POSIX reports end their lines with LF";
#endif
}
