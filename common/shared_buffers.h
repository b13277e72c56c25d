#pragma once

#include <cstdint>

constexpr int32_t operandCount = 1024;

// Operands every kernel computes on, filled once from a fixed seed.
struct OperandTables {
    float* operandSingles = nullptr;  // 16-byte aligned heap buffer
    double* operandDoubles = nullptr; // 16-byte aligned heap buffer
};

// Results the kernels write, and the reference captured in calibration.
struct ReferenceResults {
    float* outSingles = nullptr;  // 16-byte aligned heap buffer
    double* outDoubles = nullptr; // 16-byte aligned heap buffer
    float refSingles[operandCount] = {};
    double refDoubles[operandCount] = {};
};

extern OperandTables operandTables;
extern ReferenceResults referenceResults;
