#pragma once

#include "platform/platform.h"

// Processor-level operations shared by the win32 and posix backends.
namespace x86 {

bool identificationAvailable();
platform::Registers identify(uint32_t leaf);
void useDoublePrecisionArithmetic();

} // namespace x86

// The trial instructions: each starts at its label and is followed by a
// return at its End label, so a guard that catches a fault can resume there.
extern "C" {
void trialXorps();
void trialXorpsEnd();
void trialXorpd();
void trialXorpdEnd();
void trialUndefined();
void trialUndefinedEnd();
}
