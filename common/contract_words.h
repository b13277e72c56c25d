#pragma once
// The words of the module's command line and the class of its hidden window:
// the module reads them, and every host writes them or looks them up. Plain
// constants, so that a host includes them without any of the module.
// cmake/marker_word.cmake reads the words and option letters from this file,
// so that no marker word can read as one: each stays a declaration of one line.

namespace contract {

// Test words. The module also accepts a longer word that begins with one.
constexpr char cpuWord[] = "CPU";
constexpr char cacheWord[] = "CACHE";
constexpr char ramWord[] = "RAM";

// Instruction-set words. The report's Mode line names the sets in its own
// spelling (contract_report.h).
constexpr char sseWord[] = "SSE";
constexpr char sse2Word[] = "SSE2";
constexpr char amd3dnowWord[] = "3DNOW";

// Option words, each followed by its value word: the module reads the first
// letter of a word.
constexpr char reportPathOption = 'F';
constexpr char sizeKbOption = 'K';
constexpr char secondsOption = 'T';

// Windows: the class of the module's hidden window, by which a host finds the
// window to post WM_QUIT to.
constexpr char windowClassName[] = "tarne_mark32";

} // namespace contract
