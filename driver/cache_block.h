#pragma once

// Writes the CACHE block pattern into the working buffer: groups of four
// sections (0.6 / a, 0.5 a, -0.7 a, 1.4 a) over consecutive operand slices.
void fillCacheBlock();
