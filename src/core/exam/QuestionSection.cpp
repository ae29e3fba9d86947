/*
 * Turns the raw lines of one exam question into a typed record. The small readers look up every
 * key in the question scope, and numbered keys such as B1 or S5 are built from a prefix and a
 * one-based number. The layout is settled before the answer count, which is worked out from it.
 */
#include "exam/QuestionSection.h"

#include "files/ExamKeys.h"
#include "files/TextLines.h"

namespace kavro {

namespace {

// Every question key goes through the key table, which holds its default.
std::string Key(const char* prefix, int k) {
    return prefix + std::to_string(k);
}

std::string Text(const TextLines& section, std::string_view key) {
    return ReadKeyString(section, KeyScope::Question, key);
}

int32_t Integer(const TextLines& section, std::string_view key) {
    return ReadKeyInteger(section, KeyScope::Question, key);
}

bool Flag(const TextLines& section, std::string_view key) {
    return ReadKeyFlag(section, KeyScope::Question, key);
}

} // namespace

QuestionSection ReadQuestionSection(const TextLines& section) {
    QuestionSection q;
    const int32_t form = Integer(section, "Form");
    if (form == static_cast<int>(QuestionLayout::PictureAnswers))
        q.Layout = QuestionLayout::PictureAnswers;
    else if (form == static_cast<int>(QuestionLayout::PictureQuestion))
        q.Layout = QuestionLayout::PictureQuestion;
    q.Question = DecodeLineBreaks(Text(section, "Vopros"));
    q.CorrectNumber = Integer(section, "CorNo");
    // Just the low byte of AllW is passed on, so 258 counts as 2 and a negative number arrives as
    // 0 to 255. Layout must already be set here.
    q.AnswerCount = AnswerCount(Integer(section, "AllW") & 0xFF, static_cast<int>(q.Layout));
    q.ShuffleAnswers = Flag(section, "AR");
    q.TimeLimitSeconds = Integer(section, "AT");
    for (int k = 0; k < MaxAnswers; ++k) {
        q.Visible[k] = Flag(section, Key("B", k + 1));
        q.Answers.Texts[k] = Text(section, Key("S", k + 1));
    }
    for (int k = 0; k < MaxAnswers - 1; ++k)
        q.Answers.Pictures[k] = Text(section, Key("P", k + 1));
    // P1 serves two layouts, so it is kept both as the first answer picture and as the question's
    // own.
    q.QuestionPicture = q.Answers.Pictures[0];
    return q;
}

} // namespace kavro
