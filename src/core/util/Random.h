#pragma once
// The program's one pseudo-random generator: seeded once at start-up, it draws question orders,
// answer orders and the codec's variants. Operations take it by reference so tests can seed it.

#include <cstdint>
#include <random>

namespace kavro {

class Random {
public:
    explicit Random(uint32_t seed = 1) : engine(seed) {}
    void Seed(uint32_t seed) { engine.seed(seed); }
    /// Uniform integer in 0..n-1 (n > 0).
    int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine); }

private:
    std::mt19937 engine;
};

/// The program-wide generator; main() seeds it from the clock.
Random& ProgramRandom();

} // namespace kavro
