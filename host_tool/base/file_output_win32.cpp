/*
 * Replaces a file through a temporary in the same folder: written in pieces, flushed, closed, then
 * moved over the old one. Each step runs only while ok holds, and reason keeps the system code of
 * the first failure for the message.
 */
#include "host_tool/base/file_output.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace host_tool {

namespace {

std::string systemReason(DWORD code)
{
    char text[256] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        text, sizeof text, nullptr);
    std::string reason(text, length);
    // System messages end in a full stop and a line break: "Access is denied.\r\n" becomes "Access
    // is denied".
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) {
        reason.pop_back();
    }
    return reason.empty() ? "system error " + std::to_string(code) : reason;
}

} // namespace

bool replaceFile(const std::string& path, const std::string& bytes, std::string& error)
{
    std::error_code ignored;
    const fs::path target = path;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    char temporary[MAX_PATH] = {};
    // With 0 as the number the call also creates the file, which claims the name; CreateFileA
    // below then opens that file again.
    if (GetTempFileNameA(folder.string().c_str(), "trn", 0, temporary) == 0) {
        error = "cannot write " + path + ": " + systemReason(GetLastError());
        return false;
    }
    const HANDLE file = CreateFileA(temporary, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = file != INVALID_HANDLE_VALUE;
    DWORD reason = ok ? 0 : GetLastError();
    size_t done = 0;
    while (ok && done < bytes.size()) {
        DWORD written = 0;
        // WriteFile counts in a DWORD, so the bytes go in pieces of at most 1 MiB: 2.5 MiB takes
        // three calls.
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20));
        ok = WriteFile(file, bytes.data() + done, chunk, &written, nullptr) && written > 0;
        reason = ok ? 0 : GetLastError();
        done += written;
    }
    if (ok && !FlushFileBuffers(file)) {
        ok = false;
        reason = GetLastError();
    }
    // Closed before the move, because the handle was opened without sharing and would block it.
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
    }
    if (ok && !MoveFileExA(temporary, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        reason = GetLastError();
    }
    if (!ok) {
        DeleteFileA(temporary);
        error = "cannot write " + path + ": " + systemReason(reason);
        return false;
    }
    return true;
}

} // namespace host_tool
