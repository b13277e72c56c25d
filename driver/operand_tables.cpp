#include "driver/operand_tables.h"

#include "common/run_state.h"
#include "common/shared_buffers.h"
#include "platform/platform.h"

#include <cmath>

OperandTables operandTables;
ReferenceResults referenceResults;

void seedGenerator(OperandGenerator& generator, uint32_t seed)
{
    generator.state = seed;
}

int32_t drawOperand(OperandGenerator& generator)
{
    generator.state = generator.state * 214013u + 2531011u;
    return static_cast<int32_t>((generator.state >> 16) & 0x7FFFu);
}

int allocateOperandTables()
{
    // In this order; a failure releases what exists, in the same order.
    void* buffers[4] = {};
    const size_t sizes[4] = {operandCount * sizeof(float), operandCount * sizeof(double),
                             operandCount * sizeof(double), operandCount * sizeof(float)};
    for (int i = 0; i < 4; ++i) {
        buffers[i] = platform::alignedAllocate(sizes[i]);
        if (buffers[i] == nullptr) {
            for (int j = 0; j < i; ++j) {
                platform::alignedRelease(buffers[j]);
            }
            return 0;
        }
    }
    operandTables.operandSingles = static_cast<float*>(buffers[0]);
    operandTables.operandDoubles = static_cast<double*>(buffers[1]);
    referenceResults.outDoubles = static_cast<double*>(buffers[2]);
    referenceResults.outSingles = static_cast<float*>(buffers[3]);
    shellState.tablesAllocated = 1;
    return 1;
}

void fillOperandTables()
{
    const double twoToMinus15 = 1.0 / 32768.0;
    const double twoToMinus14 = 1.0 / 16384.0;
    OperandGenerator generator;
    seedGenerator(generator, operandSeed);
    for (int32_t i = 0; i < operandCount; ++i) {
        const int32_t r1 = drawOperand(generator);
        const int32_t r2 = drawOperand(generator);
        const int32_t r3 = drawOperand(generator);
        const int32_t r4 = drawOperand(generator);
        const double exponentSingle = r1 * twoToMinus15 * 240.0 - 120.0;
        const double powerSingle = std::pow(2.0, exponentSingle);
        operandTables.operandSingles[i] = static_cast<float>((r2 * powerSingle) * twoToMinus14);
        const double exponentDouble = r3 * twoToMinus15 * 2020.0 - 1010.0;
        const double powerDouble = std::pow(2.0, exponentDouble);
        operandTables.operandDoubles[i] = (r4 * powerDouble) * twoToMinus14;
    }
}

void releaseOperandTables()
{
    platform::alignedRelease(operandTables.operandSingles);
    platform::alignedRelease(operandTables.operandDoubles);
    platform::alignedRelease(referenceResults.outDoubles);
    platform::alignedRelease(referenceResults.outSingles);
    operandTables.operandSingles = nullptr;
    operandTables.operandDoubles = nullptr;
    referenceResults.outDoubles = nullptr;
    referenceResults.outSingles = nullptr;
}
