#pragma once
// A question section [V{n}] of the exam text read into the record the question page shows.

#include "exam/AnswerOrder.h"

#include <array>
#include <cstdint>
#include <string>

namespace kavro {

class TextLines;

/// The three question layouts; their values are the section's Form values.
enum class QuestionLayout { TextAnswers = 1, PictureAnswers = 2, PictureQuestion = 3 };

struct QuestionSection {
    /// Form; a value outside 1..3 (0 included) is no layout of its own and shows text answers.
    QuestionLayout Layout = QuestionLayout::TextAnswers;
    std::string Question;         ///< Vopros, "&<hr>" decoded into CR LF
    int32_t CorrectNumber = 1;    ///< CorNo: file slot 1..5 of the right answer (anything else matches none)
    int AnswerCount = 2;          ///< AllW through AnswerCount: the answers that share the area and are shuffled
    bool ShuffleAnswers = false;  ///< AR
    int32_t TimeLimitSeconds = 0; ///< AT; 0 = none
    /// B1..B5: whether the answer row of each file slot is shown (B1 and B2 default to shown).
    std::array<bool, MaxAnswers> Visible{};
    QuestionAnswers Answers; ///< S1..S5 and P1..P4 as written
    /// P1 as written: the question's own picture on the picture-question layout.
    std::string QuestionPicture;
};

/// Reads a question section (found with FindSection) into its record; missing keys take their defaults.
QuestionSection ReadQuestionSection(const TextLines& section);

} // namespace kavro
