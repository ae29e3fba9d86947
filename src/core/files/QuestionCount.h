#pragma once
// How many questions an exam can have: the capacity of a run, and the count every loop over an exam's
// questions uses.

#include <cstdint>

namespace kavro {

/// Questions a run can hold: V0..V1023.
inline constexpr int MaxQuestions = 1024;

/// Number of questions of an exam whose last question is `lastQuestion`, limited to 0..MaxQuestions
/// so that loops over the arrays stay inside them whatever the exam says.
int QuestionCount(int64_t lastQuestion);

} // namespace kavro
