#pragma once
// The order in which a question's answers are shown, and where its correct answer lands.

#include "exam/ExamRun.h"

#include <array>
#include <string>

namespace kavro {

class Random;

/// A question's answer texts S1..S5 and pictures P1..P4, by 0-based slot.
struct QuestionAnswers {
    std::array<std::string, MaxAnswers> Texts;
    std::array<std::string, MaxAnswers - 1> Pictures;
};

/// Number of answers that take part in shuffling and share the answer area: the low 8 bits of AllW,
/// clamped to 1..5, or 1..4 on the picture layouts (Form 2 and 3), which have four rows.
int AnswerCount(int allW, int form);

/// Display position of the correct answer before any shuffling: CorNo when it names a slot 1..5,
/// else 0, which matches no answer (a CorNo of 99 would otherwise make "don't know" right).
int CorrectSlot(int corNo);

/// Puts the first `count` answers of question n in a random order: rewrites the texts, pictures and
/// `correct` (a display position) in place and writes AnswerOrder[n]. `count` is clamped to 1..5;
/// slots after it and a `correct` outside 1..count stay as they are.
void ShuffleAnswers(ExamRun& run, int n, int count, QuestionAnswers& answers, int& correct, Random& random);

/// The unshuffled order: AnswerOrder[n][k] = k for the first `count` (clamped to 1..5) positions.
void KeepAnswerOrder(ExamRun& run, int n, int count);

/// Orders the answers of question n as the question asks (shuffled when `shuffle`) and sets
/// CurrentCorrect to the display position of its correct answer; `count` as from AnswerCount.
void OrderAnswers(ExamRun& run, int n, int count, bool shuffle, int corNo, QuestionAnswers& answers, Random& random);

} // namespace kavro
