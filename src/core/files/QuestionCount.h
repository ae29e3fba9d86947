#pragma once
// How many questions an exam can have: the capacity of a run, and the count every loop over an exam's
// questions uses; and the shortest name that names a picture.

#include <cstddef>
#include <cstdint>

namespace kavro {

/// Questions a run can hold: V0..V1023.
inline constexpr int MaxQuestions = 1024;
/// The largest AllZ (the number of the last question).
inline constexpr int MaxLastQuestion = MaxQuestions - 1;
/// A picture name (trimmed) of this many characters or fewer names no picture.
inline constexpr std::size_t LongestNoPictureName = 4;

/// Number of questions of an exam whose last question is `lastQuestion`, limited to 0..MaxQuestions
/// so that loops over the arrays stay inside them whatever the exam says.
int QuestionCount(int64_t lastQuestion);

} // namespace kavro
