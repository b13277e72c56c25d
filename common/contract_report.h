#pragma once
// The fixed text of the report file: the module writes it, and a host checks
// and reads it, so one byte changed here changes both. Lines are given
// without their line end (LF, or CR LF on Windows).

namespace contract {

// The title: titleOpening, the architecture of the module's build, titleClosing.
constexpr char titleOpening[] = "VANTORIX TARNE_MARK1 v7.3 (";
constexpr char titleClosing[] = ")";
constexpr char architecture32[] = "x86-32";
constexpr char architecture64[] = "x86-64";
// The architecture of the build that includes this: the one its title names.
#if defined(__x86_64__)
constexpr const char* buildArchitecture = architecture64;
#else
constexpr const char* buildArchitecture = architecture32;
#endif

// The second line; an empty line follows it.
constexpr char noticeLine[] =
    "Floating-point and memory benchmark: MF in MFLOP/s; MB in megabytes; RW, RO and AV in MB/s.";

// The system summary's three lines begin so.
constexpr char processorLabel[] = "CPU : ";
constexpr char systemLabel[] = "OS : ";
constexpr char memoryLabel[] = "MEMORY : ";

// The parameter section: its line, then the Mode line, "Mode=" and a label.
constexpr char paramsLine[] = "[Params]";
constexpr char modeKey[] = "Mode";
constexpr char sse2Label[] = "SSE2";
constexpr char sseLabel[] = "SSE";
constexpr char amd3dnowLabel[] = "3DNow";
constexpr char noSetLabel[] = ""; // no instruction-set word was given

// Result lines read key=value.
constexpr char failureKey[] = "ERR"; // a kernel found a wrong result; its value is always failureValue
constexpr char failureValue[] = "1";
constexpr char mflopsKey[] = "MF";    // CPU and CACHE: MFLOP/s, periodic and final
constexpr char megabytesKey[] = "MB"; // RAM: megabytes moved by one of the first two calls
constexpr char readWriteKey[] = "RW"; // RAM: MB/s of the first call
constexpr char readOnlyKey[] = "RO";  // RAM: MB/s of the second call
constexpr char averageKey[] = "AV";   // RAM: MB/s, periodic and final

// The whole report when the working buffer could not be allocated.
constexpr char memoryErrorLine[] = "MEM ERR=1";

} // namespace contract
