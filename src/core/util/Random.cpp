/*
 * Holds the one shared Random, which starts with seed 1.
 */
#include "util/Random.h"

namespace kavro {

Random& ProgramRandom() {
    static Random generator;
    return generator;
}

} // namespace kavro
