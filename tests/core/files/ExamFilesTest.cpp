/*
 * Checks that a uniform exam, a text with its pictures scrambled into one container, survives
 * building and loading. LoadUniformExam unscrambles the bytes with a key into a StreamContainer,
 * which then answers for the exam text and for each picture by name. Two tests scramble a
 * container of their own instead, to choose its entry names or its key.
 */
#include "files/ExamFiles.h"

#include "files/Codec.h"
#include "files/Keys.h"
#include "files/StreamContainer.h"
#include "util/KavroError.h"

#include <gtest/gtest.h>

namespace kavro {
namespace {

std::string Entry(const StreamContainer& container, const std::string& name) {
    MemoryStream content;
    container.GetStream(name, content);
    return content.Data();
}

TEST(UniformExam, WhatIsBuiltIsReadBackWithItsPictures) {
    // The second picture has bytes outside ASCII in its name and no content; it must still count
    // as an entry.
    const std::vector<std::pair<std::string, std::string>> pictures = {{"A.bmp", "BM.."}, {"\xF0\xE8\xF1.jpg", ""}};
    for (const bool compressed : {true, false}) {
        const std::string file = BuildUniformExam("[Setup]\r\nAllZ=0\r\n", pictures, compressed);
        StreamContainer container;
        LoadUniformExam(file, ExamFileKey(), container);
        EXPECT_EQ(container.Compressed, compressed);
        EXPECT_TRUE(HasExamText(container));
        EXPECT_EQ(UniformExamText(container), "[Setup]\r\nAllZ=0\r\n");
        EXPECT_EQ(Entry(container, "a.BMP"), "BM..");
        // The text is an entry too: one text and two pictures make 3.
        EXPECT_EQ(container.Count(), 3u);
    }
}

TEST(UniformExam, TheTextEntryIsFoundInAnyCaseAndMayBeMissing) {
    StreamContainer container;
    MemoryStream scrambled;
    ScrambleStream(MemoryStream(SaveContainer({{"UNIFILEEXAM", "[Setup]"}}, false)), scrambled, ExamFileKey());
    LoadUniformExam(scrambled.Data(), ExamFileKey(), container);
    EXPECT_TRUE(HasExamText(container));
    EXPECT_EQ(UniformExamText(container), "[Setup]");

    // The stream and the container are used a second time, so the checks below would also fail if
    // the text of the first load were left behind.
    ScrambleStream(MemoryStream(SaveContainer({{"pic.bmp", "BM"}}, false)), scrambled, ExamFileKey());
    LoadUniformExam(scrambled.Data(), ExamFileKey(), container);
    EXPECT_FALSE(HasExamText(container));
    EXPECT_EQ(UniformExamText(container), "");
}

TEST(UniformExam, AFileScrambledUnderAnotherKeyIsDamage) {
    MemoryStream scrambled;
    ScrambleStream(MemoryStream(SaveContainer({{std::string(ExamTextEntry), "[Setup]"}}, true)), scrambled,
                   "another key");
    StreamContainer container;
    EXPECT_THROW(LoadUniformExam(scrambled.Data(), ExamFileKey(), container), ECorruptFile);
}

} // namespace
} // namespace kavro
