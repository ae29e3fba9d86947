#include "exam/QuestionSection.h"

#include "files/TextLines.h"

namespace kavro {

namespace {

std::string Key(const char* prefix, int k) {
    return prefix + std::to_string(k);
}

} // namespace

QuestionSection ReadQuestionSection(const TextLines& section) {
    QuestionSection q;
    const int32_t form = ReadInteger(section, "Form", 0);
    if (form == static_cast<int>(QuestionLayout::PictureAnswers))
        q.Layout = QuestionLayout::PictureAnswers;
    else if (form == static_cast<int>(QuestionLayout::PictureQuestion))
        q.Layout = QuestionLayout::PictureQuestion;
    q.Question = DecodeLineBreaks(ReadString(section, "Vopros", ""));
    q.CorrectNumber = ReadInteger(section, "CorNo", 1);
    q.AnswerCount = AnswerCount(ReadInteger(section, "AllW", 2) & 0xFF, static_cast<int>(q.Layout));
    q.ShuffleAnswers = ReadFlag(section, "AR", false);
    q.TimeLimitSeconds = ReadInteger(section, "AT", 0);
    for (int k = 0; k < MaxAnswers; ++k) {
        q.Visible[k] = ReadFlag(section, Key("B", k + 1), k < 2);
        q.Answers.Texts[k] = ReadString(section, Key("S", k + 1), "");
    }
    for (int k = 0; k < MaxAnswers - 1; ++k)
        q.Answers.Pictures[k] = ReadString(section, Key("P", k + 1), "");
    q.QuestionPicture = q.Answers.Pictures[0];
    return q;
}

} // namespace kavro
