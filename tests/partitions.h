// p(n) by a method of its own: Euler's pentagonal number recurrence
//   p(m) = sum over k >= 1 of (-1)^(k+1) (p(m - k(3k-1)/2) + p(m - k(3k+1)/2)),
// in 128-bit arithmetic, far beyond the 64-bit range of the program.
#pragma once

#include <string>
#include <vector>

// __extension__: the 128-bit types are a GCC and Clang extension, used knowingly.
__extension__ typedef __int128 int128;
__extension__ typedef unsigned __int128 uint128;

inline std::vector<uint128> partitions_up_to(int limit)
{
    std::vector<int128> p(limit + 1, 0);
    p[0] = 1;
    for (int m = 1; m <= limit; ++m) {
        int128 sum = 0;
        for (int k = 1;; ++k) {
            const int first = m - k * (3 * k - 1) / 2;
            if (first < 0)
                break;
            const int second = m - k * (3 * k + 1) / 2;
            const int128 term = p[first] + (second >= 0 ? p[second] : 0);
            sum += (k % 2 == 1) ? term : -term;
        }
        p[m] = sum;
    }
    return std::vector<uint128>(p.begin(), p.end());
}

inline std::string decimal(uint128 value)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    return digits;
}
