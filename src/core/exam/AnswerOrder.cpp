/*
 * Settles how many answers a question has, which slot is right and in what order the answers
 * appear. OrderAnswers takes the starting position from CorrectSlot, then either shuffles or
 * stores the identity order, and puts the resulting position in the run. Both paths check the
 * question number before they index the run's order table.
 */
#include "exam/AnswerOrder.h"

#include "util/Random.h"

#include <algorithm>
#include <stdexcept>

namespace kavro {
namespace {

void CheckQuestion(int n) {
    if (n < 0 || n >= MaxQuestions)
        throw std::out_of_range("question number outside the run state");
}

int ClampCount(int count) {
    return std::clamp(count, 1, MaxAnswers);
}

} // namespace

int AnswerCount(int allW, int form) {
    const bool pictureLayout = (form & 0xFF) >= 2;
    return std::clamp(allW & 0xFF, 1, pictureLayout ? MaxAnswers - 1 : MaxAnswers);
}

int CorrectSlot(int corNo) {
    return corNo >= 1 && corNo <= MaxAnswers ? corNo : 0;
}

void ShuffleAnswers(ExamRun& run, int n, int count, QuestionAnswers& answers, int& correct, Random& random) {
    CheckQuestion(n);
    count = ClampCount(count);
    std::array<std::string, MaxAnswers> texts = answers.Texts;
    std::array<std::string, MaxAnswers> pictures; // the fifth slot has no picture
    std::copy(answers.Pictures.begin(), answers.Pictures.end(), pictures.begin());

    // Redrawing until the value is new keeps each answer order equally likely; with five answers at
    // most this takes a handful of draws.
    constexpr int emptyMark = 100;
    // perm[i] is the 0-based source slot shown at position i, while `correct` counts from 1.
    std::array<int, MaxAnswers> perm;
    perm.fill(emptyMark);
    for (int i = 0; i < count; ++i) {
        int r;
        do
            r = random.Below(count);
        while (std::find(perm.begin(), perm.begin() + i, r) != perm.begin() + i);
        perm[i] = r;
    }

    int newCorrect = correct;
    for (int i = 0; i < count; ++i) {
        answers.Texts[i] = texts[perm[i]];
        if (i < MaxAnswers - 1)
            answers.Pictures[i] = pictures[perm[i]];
        // Compares with the untouched `correct`: with perm {2, 0, 1} and correct 1, the answer
        // lands at position 2. Updating `correct` in place would match again at the next step and
        // give 3.
        if (correct == perm[i] + 1)
            newCorrect = i + 1;
        run.AnswerOrder[n][i] = perm[i];
    }
    correct = newCorrect;
}

void KeepAnswerOrder(ExamRun& run, int n, int count) {
    CheckQuestion(n);
    count = ClampCount(count);
    for (int k = 0; k < count; ++k)
        run.AnswerOrder[n][k] = k;
}

void OrderAnswers(ExamRun& run, int n, int count, bool shuffle, int corNo, QuestionAnswers& answers, Random& random) {
    int correct = CorrectSlot(corNo);
    if (shuffle)
        ShuffleAnswers(run, n, count, answers, correct, random);
    else
        KeepAnswerOrder(run, n, count);
    run.CurrentCorrect = correct;
}

} // namespace kavro
