/*
 * Turns a last question's index into a count: -1 gives 0, 1023 gives 1024.
 */
#include "files/QuestionCount.h"

#include <algorithm>

namespace kavro {

int QuestionCount(int64_t lastQuestion) {
    return static_cast<int>(std::clamp<int64_t>(lastQuestion + 1, 0, MaxQuestions));
}

} // namespace kavro
