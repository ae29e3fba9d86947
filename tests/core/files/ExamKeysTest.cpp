// The key table: the loader reads no key it does not describe, a form can be built from it, and the
// teachers' reference names every key.
#include "files/ExamKeys.h"

#include "exam/QuestionSection.h"
#include "files/LoadExamSettings.h"

#include <QFile>
#include <gtest/gtest.h>
#include <set>

namespace kavro {
namespace {

TEST(ExamKeysTest, AKeyTheTableDoesNotDescribeCannotBeRead) {
    const TextLines setup("AllZ=3\nNoSuchKey=1\n");
    EXPECT_EQ(ReadKeyInteger(setup, KeyScope::Setup, "AllZ"), 3);
    // The key is present in the text above, so the error comes from the table and not from a
    // missing line.
    EXPECT_THROW(ReadKeyFlag(setup, KeyScope::Setup, "NoSuchKey"), std::logic_error);
    EXPECT_THROW(ReadKeyString(setup, KeyScope::Question, "AllZ"), std::logic_error) << "scopes are kept apart";
    EXPECT_THROW(DescribedKey(KeyScope::Setup, "allz"), std::logic_error) << "the loader spells keys as the table";
    EXPECT_NE(FindExamKey(KeyScope::Setup, "allz"), nullptr) << "files may spell them in any case";
}

// Every branch of the loader that reads keys, taken at once: a key read outside the table throws.
TEST(ExamKeysTest, TheLoaderReadsOnlyDescribedKeys) {
    // The values open the branches: BolNotKnow=1 leads to the don't-know keys, DbNet=1 to the
    // journal share and TrueLimDate=1 to the date. With a switch left off, its keys would go
    // unread and an undescribed one among them would go unnoticed.
    const TextLines exam("[Setup]\nAllZ=0\nBolNotKnow=1\nDbNet=1\nPathDbNet=\\\\s\\j\nTrueLimDate=1\nLimDate=1/1/40\n"
                         "[FontTopStr]\nSize=9\n[FontCEdit]\n[FontButEdit]\n[FontJobEdit]\n[V0]\nForm=2\nAT=5\n");
    ExamSettings settings;
    SetupContext context;
    // The day is fixed so that the limit 1/1/40 has not passed; an expired exam would not come
    // back as Loaded.
    context.Today = QDate(2026, 12, 22);
    // Answers as a connected share without touching a network.
    context.ConnectShare = [](const QString&, const std::string&, const std::string&) { return ShareConnected; };
    TextLines scratch;
    EXPECT_EQ(ReadExamSettings(exam, settings, context, scratch), SetupOutcome::Loaded);
    EXPECT_EQ(settings.TitleTopFont.Size, 9);
    TextLines question;
    ASSERT_TRUE(FindSection(exam, question, "V0"));
    EXPECT_NO_THROW(ReadQuestionSection(question));
}

TEST(ExamKeysTest, EveryEntryCanMakeAFormField) {
    // Scope and name together form the identity of a key, so one name may appear in two scopes but
    // not twice in one.
    std::set<std::pair<int, std::string>> names;
    for (const ExamKey& key : ExamKeys()) {
        SCOPED_TRACE(key.Name);
        EXPECT_TRUE(names.emplace(static_cast<int>(key.Scope), key.Name).second) << "described twice";
        for (const char* words : {key.LabelRu, key.HelpRu, key.LabelEn, key.HelpEn})
            EXPECT_STRNE(words, "");
        EXPECT_STRNE(GroupLabelRu(key.Group), "");
        EXPECT_STRNE(GroupLabelEn(key.Group), "");
        if (key.Type == KeyType::Flag || key.Type == KeyType::Integer) {
            int32_t value = 0;
            EXPECT_TRUE(ParseInteger(key.Default, value)) << "default " << key.Default;
            // The default has to lie inside the key's own limits, both ends included; a key
            // without a range is only checked for being a number.
            if (key.HasRange()) {
                EXPECT_GE(value, key.Min);
                EXPECT_LE(value, key.Max);
            }
        }
    }
}

TEST(ExamKeysTest, TheReferenceNamesEveryKey) {
    QFile reference(QStringLiteral(KAVRO_SOURCE_DIR "/docs/exam-format.md"));
    ASSERT_TRUE(reference.open(QIODevice::ReadOnly));
    const std::string text = reference.readAll().toStdString();
    for (const ExamKey& key : ExamKeys()) {
        // The backticks are part of what is searched for, so a key whose name is the beginning of
        // a longer one is not taken as described by it. A font key names a section and is looked
        // for with its brackets.
        const std::string written = key.Scope == KeyScope::FontSection ? "`[" + std::string(key.Name) + "]`"
                                                                       : "`" + std::string(key.Name) + "`";
        EXPECT_NE(text.find(written), std::string::npos) << written << " is not in docs/exam-format.md";
    }
}

} // namespace
} // namespace kavro
