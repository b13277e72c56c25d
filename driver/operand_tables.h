#pragma once

#include <cstdint>

// The linear congruential generator that fills the operand tables.
struct OperandGenerator {
    uint32_t state = 0;
};
void seedGenerator(OperandGenerator& generator, uint32_t seed);
int32_t drawOperand(OperandGenerator& generator); // 0 .. 32767

constexpr uint32_t operandSeed = 456;

// Allocates the four shared buffers and sets tablesAllocated; on a failure
// nothing stays allocated and the result is 0.
int allocateOperandTables();
// Fills both operand tables from the fixed seed.
void fillOperandTables();
// Releases the four buffers; called by shutdownModule while tablesAllocated is set.
void releaseOperandTables();
