#pragma once

#include <cstdint>
#include <cstdio>

// The one output stream of the report file; every line goes through it.
extern FILE* report;

// Formats one line and hands it to the report whole (see report.cpp: MinGW's
// C runtime would otherwise let Wine flush it character by character);
// tarne_latency writes its own lines through it too.
[[gnu::format(gnu_printf, 1, 2)]] void printLine(const char* format, ...);

// Creates or truncates the report at path. Returns 0 when it cannot.
int openReport(const char* path);
// Title, notice, system summary and parameter section, then a flush.
void writeReportHeader();
// The only line of a report whose working buffer could not be allocated;
// flushed, and the report closed.
void writeMemoryError();
// One verification failure; the kernels say whether it is flushed.
void writeVerificationFailure(bool flush);
// RAM runs: the megabytes of one call, then its throughput (not flushed).
void writeMegabytes(double megabytes);
void writeReadWrite(int32_t megabytesPerSecond);
void writeReadOnly(int32_t megabytesPerSecond);
// A periodic or final result: "MF" for CPU and CACHE runs, "AV" for RAM runs; flushed.
void writeResult(int32_t modeNumber, int32_t value);
// Flushes and closes the report, when it is open.
void closeReport();

// A quotient written as an integer: truncated toward zero and held to the
// 32-bit range, so that a tiny divisor cannot overflow the conversion; NaN gives 0.
int32_t truncatedQuotient(double dividend, double divisor);
