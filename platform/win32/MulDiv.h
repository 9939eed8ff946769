#pragma once
// Windows' scaled multiply: number × numerator / denominator.

// Through a 64-bit product, rounded half away from zero. -1 for a zero denominator or a
// result outside int.
int MulDiv(int number, int numerator, int denominator);
