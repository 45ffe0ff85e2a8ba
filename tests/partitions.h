// p(n) by a method of its own: Euler's pentagonal number recurrence
//   p(m) = sum over k >= 1 of (-1)^(k+1) (p(m - k(3k-1)/2) + p(m - k(3k+1)/2)),
// in 128-bit arithmetic, far beyond the 64-bit range of the program. The 128-bit numbers
// are two 64-bit halves, so that the reference is the same on every compiler and processor,
// 32-bit ones included.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A number modulo 2^128; the counts it holds are below 2^128, and the alternating sum
// comes out right modulo 2^128 whatever its partial sums are.
struct Count128 {
    uint64_t high = 0;
    uint64_t low = 0;

    bool fits_in_64_bits() const { return high == 0; }
};

inline Count128 operator+(Count128 x, Count128 y)
{
    Count128 sum;
    sum.low = x.low + y.low;
    sum.high = x.high + y.high + (sum.low < x.low ? 1 : 0);
    return sum;
}

inline Count128 operator-(Count128 x, Count128 y)
{
    Count128 difference;
    difference.low = x.low - y.low;
    difference.high = x.high - y.high - (x.low < y.low ? 1 : 0);
    return difference;
}

inline std::vector<Count128> partitions_up_to(int limit)
{
    std::vector<Count128> p(limit + 1);
    p[0].low = 1;
    for (int m = 1; m <= limit; ++m) {
        Count128 sum;
        for (int k = 1;; ++k) {
            const int first = m - k * (3 * k - 1) / 2;
            if (first < 0)
                break;
            const int second = m - k * (3 * k + 1) / 2;
            const Count128 term = second >= 0 ? p[first] + p[second] : p[first];
            sum = (k % 2 == 1) ? sum + term : sum - term;
        }
        p[m] = sum;
    }
    return p;
}

// Long division by 10, 32 bits at a time, so that no step needs more than 64 bits.
inline std::string decimal(Count128 value)
{
    uint32_t parts[4] = {static_cast<uint32_t>(value.high >> 32), static_cast<uint32_t>(value.high),
                         static_cast<uint32_t>(value.low >> 32), static_cast<uint32_t>(value.low)};
    std::string digits;
    bool zero;
    do {
        uint64_t remainder = 0;
        zero = true;
        for (uint32_t &part : parts) {
            const uint64_t current = (remainder << 32) | part;
            part = static_cast<uint32_t>(current / 10);
            remainder = current % 10;
            zero = zero && part == 0;
        }
        digits.insert(digits.begin(), static_cast<char>('0' + remainder));
    } while (!zero);
    return digits;
}
