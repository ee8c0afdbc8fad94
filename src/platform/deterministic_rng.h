// A small deterministic random sequence (xorshift64*): the same numbers on every platform and standard
// library, for generated sample data and benchmark inputs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orlamo::platform {

class DeterministicRng {
public:
    explicit DeterministicRng(std::uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    std::uint32_t Next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return static_cast<std::uint32_t>((state_ * 0x2545F4914F6CDD1Dull) >> 32);
    }
    // A number in 0 ... n-1 (n > 0).
    std::size_t Below(std::size_t n) { return Next() % n; }
    template <class T, std::size_t N> const T& Pick(const T (&items)[N]) { return items[Below(N)]; }

private:
    std::uint64_t state_;
};

} // namespace orlamo::platform
