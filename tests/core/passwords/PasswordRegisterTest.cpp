// The register file and the decision of the password check, on real files in a temporary directory.
#include "passwords/PasswordRegister.h"

#include "files/Codec.h"
#include "files/Keys.h"
#include "files/MemoryStream.h"
#include "support/CrashPoints.h"
#include "support/ExamFiles.h"
#include "support/FileLimit.h"
#include "util/FileBackends.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace kavro {
namespace {

using test::Cp1251Text;

// An unreadable file gives "<missing>" and not an empty string, so a test can tell a register that
// is gone from one that holds zero bytes.
std::string Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<missing>");
}

// WriteOnly truncates, so the file ends up with exactly these bytes whatever it held before. The
// QFile closes and flushes when it goes out of scope, before the caller opens the path again. A
// failed ASSERT_TRUE returns from this helper only; the calling test runs on.
void Put(const QString& path, const std::string& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

class PasswordRegisterTest : public ::testing::Test {
protected:
    // The register as another workstation would have written it, from UTF-8 lines.
    void PutRegister(const std::string& utf8) {
        // The conversion from UTF-8 happens here, so pass plain literals and not text that has
        // already been through Cp1251Text.
        Put(path, ScrambleWithHeader(Cp1251Text(utf8), RegisterFileKey(), 100));
    }
    // Reads the disk and not the lines held in memory, so a test sees what the next workstation
    // would get.
    std::string PlainRegister() const { return UnscrambleBytes(Bytes(path), RegisterFileKey(), {}); }

    // Members are initialised in the order they are declared, and path is built from dir, so dir
    // has to stay first. Being destroyed last, it also removes the directory only after the other
    // members are gone.
    QTemporaryDir dir;
    QString path = RegisterFilePath(dir.path());
    // Keeps the tests that expect NotOpened short, since they sit through every retry. A test that
    // needs a longer wait sets its own policy in a local scope.
    ScopedRetryPolicy quick{{3, 10}};
    // A fixed seed makes the scrambling repeat from run to run.
    Random random{7};
    TextLines lines;
};

// The name is looked up first and the password only afterwards. A name found in the register is
// settled by its first line alone: KnownName if the password matches, WrongPassword if not. Only
// for an unknown name are the passwords of all lines searched, which gives TakenPassword or
// NewName. A name or password holding a separator or a line break is refused as WrongPassword
// before it can reach the file.
TEST(PasswordCaseTest, FirstLineOfTheNameDecidesElseAnyPasswordTakes) {
    const std::string reg = "Иванов@abc@A1@01/09/24\n"
                            "Петров@one@A1@01/09/24\n"
                            "Петров@two@B2@02/09/24\n"
                            "Сидоров\n"
                            "Иванова@p@A1@03/09/24\n";
    struct Case {
        const char* name;
        const char* password;
        PasswordCase expected;
    } const cases[] = {
        {"ИВАНОВ", "abc", PasswordCase::KnownName},     // names fold Cyrillic case
        {"иванов", "Abc", PasswordCase::WrongPassword}, // passwords do not
        {"Петров", "one", PasswordCase::KnownName},
        {"Петров", "two", PasswordCase::WrongPassword}, // a later line of the same name has no say
        {"Петров", "abc", PasswordCase::WrongPassword}, // a known name is never a taken password
        {"Сидоров", "x", PasswordCase::WrongPassword},  // a line without a password field
        {"Иван", "p", PasswordCase::TakenPassword},     // whole fields only: Иванова is someone else
        {"Кузнецов", "ab", PasswordCase::NewName},
        {"Кузнецов", "two", PasswordCase::TakenPassword},
        {"Кузнецов", "A1", PasswordCase::NewName},        // the group is no password
        {"Иванов@abc", "x", PasswordCase::WrongPassword}, // would split its own line
        {"Кузнецов", "a@b", PasswordCase::WrongPassword},
        {"Кузнецов\r\nИванов", "abc", PasswordCase::WrongPassword},
    };
    const TextLines lines(Cp1251Text(reg));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.password);
        // Only the name is converted, because every password in the table is ASCII and has the
        // same bytes in both encodings.
        EXPECT_EQ(DecidePasswordCase(lines, Cp1251Text(c.name), c.password), c.expected);
    }
    // With no lines there is neither a name nor a password to collide with, so the very first
    // examinee counts as new.
    EXPECT_EQ(DecidePasswordCase(TextLines(), "Anyone", "pw"), PasswordCase::NewName);
}

// The order changes on the way to the file: the braces give group, name, password, while the line
// has name, password, group, date. 5 March 2024 is written as 05/03/24. CR and LF each turn into
// one space, so "G\r\n1" becomes "G  1" with two of them.
TEST(PasswordCaseTest, EntryHoldsNameThenPasswordThenGroupAndDate) {
    EXPECT_EQ(RegisterEntry({"G-1", "Ivanov", "s3cret"}, QDate(2024, 3, 5)), "Ivanov@s3cret@G-1@05/03/24");
    // A line break in the group would start a line of its own.
    EXPECT_EQ(RegisterEntry({"G\r\n1", "Ivanov", "pw"}, QDate(2024, 3, 5)), "Ivanov@pw@G  1@05/03/24");
}

TEST_F(PasswordRegisterTest, SavedEntriesComeBackInOrderFromAScrambledFile) {
    LoadRegister(path, lines);
    EXPECT_TRUE(QFile::exists(path)) << "the check creates a missing register";
    EXPECT_EQ(FileSizeOf(path), 0);

    EXPECT_EQ(SaveRegisterEntry(path, "Ivanov@pw1@A@01/09/24", lines, random), RegisterSave::Saved);
    // The second save goes on with the lines the first one left, so the order in the file is the
    // order of the calls.
    EXPECT_EQ(SaveRegisterEntry(path, "Petrov@pw2@A@01/09/24", lines, random), RegisterSave::Saved);
    EXPECT_EQ(Bytes(path).find("pw1"), std::string::npos) << "the file is scrambled";
    EXPECT_EQ(PlainRegister(), "Ivanov@pw1@A@01/09/24\r\nPetrov@pw2@A@01/09/24") << "no line end after the last entry";

    TextLines loaded;
    LoadRegister(path, loaded);
    // After a save the caller's lines must equal what a fresh load gives, otherwise later
    // decisions would be made on a register that differs from the file.
    EXPECT_EQ(loaded, lines);
    EXPECT_EQ(DecidePasswordCase(loaded, "PETROV", "pw2"), PasswordCase::KnownName);
}

TEST_F(PasswordRegisterTest, FilesOfFewerThanTwoBytesAreEmptyRegisters) {
    for (const std::string& content : {std::string(), std::string("\x64")}) {
        SCOPED_TRACE(content.size());
        Put(path, content);
        // On the second pass lines still holds two entries from the first, so this also shows that
        // a load drops what the caller had before.
        LoadRegister(path, lines);
        EXPECT_TRUE(lines.Empty());
        // Nothing to read back, so the lines the check holds are what the file gets.
        lines.Append("Old@p@A@01/09/24");
        EXPECT_EQ(SaveRegisterEntry(path, "New@q@A@02/09/24", lines, random), RegisterSave::Saved);
        EXPECT_EQ(PlainRegister(), "Old@p@A@01/09/24\r\nNew@q@A@02/09/24");
    }
}

TEST_F(PasswordRegisterTest, EntriesAddedAfterTheCheckAreKept) {
    PutRegister("First@1@A@01/09/24\n");
    LoadRegister(path, lines); // this workstation's check

    TextLines other; // another workstation checks and registers meanwhile
    LoadRegister(path, other);
    ASSERT_EQ(SaveRegisterEntry(path, "Second@2@A@01/09/24", other, random), RegisterSave::Saved);

    // At this point lines knows only First. The save has to read the file again under its own hold
    // and append to that; writing back the caller's lines would drop Second.
    EXPECT_EQ(SaveRegisterEntry(path, "Third@3@A@01/09/24", lines, random), RegisterSave::Saved);
    EXPECT_EQ(PlainRegister(), "First@1@A@01/09/24\r\nSecond@2@A@01/09/24\r\nThird@3@A@01/09/24");
    EXPECT_EQ(lines.Count(), 3);
}

TEST_F(PasswordRegisterTest, ANameRegisteredMeanwhileIsNotAddedTwice) {
    // The file does not exist yet, so this leaves an empty register on disk and empty lines in
    // memory.
    LoadRegister(path, lines);
    TextLines other;
    ASSERT_EQ(SaveRegisterEntry(path, Cp1251Text("Иванов@theirs@A@01/09/24"), other, random), RegisterSave::Saved);
    const std::string before = Bytes(path);

    // Names are compared without regard to case here as well, so ИВАНОВ collides with the Иванов
    // that arrived after the check.
    EXPECT_EQ(SaveRegisterEntry(path, Cp1251Text("ИВАНОВ@mine@B@01/09/24"), lines, random), RegisterSave::NameTaken);
    EXPECT_EQ(Bytes(path), before);
    // The refused save has brought the other workstation's entry into lines. Had they stayed
    // empty, the answer would be NewName and the examinee could try to register again.
    EXPECT_EQ(DecidePasswordCase(lines, Cp1251Text("ИВАНОВ"), "mine"), PasswordCase::WrongPassword);
}

TEST_F(PasswordRegisterTest, AHeldRegisterIsWaitedForAndNeverWrittenBlind) {
    PutRegister("First@1@A@01/09/24\n");
    const std::string before = Bytes(path);
    {
        // ShareNone shuts out every other open, even one from this same process, so no second
        // process is needed to play the other workstation.
        auto holder = OpenFile(path, ReadWriteShareNone);
        ASSERT_TRUE(holder);
        EXPECT_EQ(LoadRegister(path, lines), RegisterLoad::NotOpened) << "held through every retry: not read";
        EXPECT_TRUE(lines.Empty());
        EXPECT_EQ(SaveRegisterEntry(path, "Second@2@A@01/09/24", lines, random), RegisterSave::NotOpened);
        EXPECT_EQ(Bytes(path), before);
    }
    // Released during the retries: the save goes through and keeps what the file held.
    ScopedRetryPolicy patient{{50, 10}};
    auto holder = OpenFile(path, ReadWriteShareNone);
    // A single-shot timer fires only while Qt events are processed, so the holder is released only
    // if the wait between retries lets them run. The policy above has to outlast these 60 ms.
    QTimer::singleShot(60, [&] { holder.reset(); });
    EXPECT_EQ(SaveRegisterEntry(path, "Second@2@A@01/09/24", lines, random), RegisterSave::Saved);
    EXPECT_EQ(PlainRegister(), "First@1@A@01/09/24\r\nSecond@2@A@01/09/24");
}

TEST_F(PasswordRegisterTest, ARegisterThatDoesNotReadAsLinesIsLeftAlone) {
    // The text is a valid register in itself; only the key differs. Unscrambled with our key it is
    // noise, and it must be reported as NotRegister and not as an empty register, which the next
    // save would overwrite.
    const std::string otherKey =
        ScrambleWithHeader("Ivanov@pw@A@01/09/24\r\nPetrov@pw2@A@01/09/24\r\n", "another key of another site", 100);
    Put(path, otherKey);
    EXPECT_EQ(LoadRegister(path, lines), RegisterLoad::NotRegister);
    EXPECT_TRUE(lines.Empty());
    EXPECT_EQ(SaveRegisterEntry(path, "Ivanov@pw@A@01/09/24", lines, random), RegisterSave::NotRegister);
    EXPECT_EQ(Bytes(path), otherKey);

    // The literal is split because a hex escape takes every hex digit that follows: "\x20abcdef"
    // would be read as one oversized character.
    const std::string noData = std::string("\x20", 1) + "abcdef"; // a header that selects no transform
    Put(path, noData);
    EXPECT_EQ(SaveRegisterEntry(path, "Ivanov@pw@A@01/09/24", lines, random), RegisterSave::NotRegister);
    EXPECT_EQ(Bytes(path), noData);
}

// Blank lines are skipped and an empty group is allowed, but the last field must be a date that
// exists: 29/02/24 passes because 2024 is a leap year, 31/02/24 does not. The final row passes its
// length of 15, 14 characters and the NUL, since a plain literal would end before the NUL.
TEST(RegisterText, EveryLineHoldsFourFieldsEndingInADate) {
    const struct {
        std::string text;
        bool isRegister;
    } cases[] = {
        {"a@b@c@01/09/24\r\n\r\nd@e@@29/02/24", true},
        {"", true},
        {"a@b@c@01/09/24\n", true},
        {"a@b\r\n", false},
        {"a@b@c@d@01/09/24", false},
        {"a@b@c@31/02/24", false},
        {"a@b@c@noise", false},
        {std::string("a@b@c@01/09/24\0", 15), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LooksLikeRegister(c.text), c.isRegister) << c.text;
}

// A workstation with another KAVRO_REGISTER_KEY must see the register as foreign, never as empty lines of
// its own: a false "register" would be written over for everyone.
TEST(RegisterText, ARegisterUnderAnyForeignKeyIsRecognisedAsForeign) {
    const std::string text = Cp1251Text("Иванов@pw@10А@01/09/24\r\nPetrov@x@B@02/09/24\r\nSidorov@y@C@03/09/24");
    Random keys(2026);
    // Counting rather than failing at the first hit lets a failure show how many of the 1000 keys
    // slipped through.
    int taken = 0;
    for (int i = 0; i < 1000; ++i) {
        std::string key(1 + keys.Below(60), ' ');
        for (char& c : key)
            c = static_cast<char>(33 + keys.Below(94));
        // Under our own key the text rightly reads as a register, so such a draw would be counted
        // wrongly.
        if (key == RegisterFileKey())
            continue;
        MemoryStream scrambled;
        ScrambleStream(MemoryStream(text), scrambled, key, keys);
        taken += LooksLikeRegister(UnscrambleBytes(scrambled.Data(), RegisterFileKey(), {}));
    }
    EXPECT_EQ(taken, 0);
}

TEST_F(PasswordRegisterTest, ADirectoryInThePlaceOfTheRegisterIsNoRegister) {
    // A directory of that name exists but cannot be opened as a file, so the save answers
    // NotOpened and not NotRegister.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QLatin1String(RegisterFileName)));
    LoadRegister(path, lines);
    EXPECT_TRUE(lines.Empty());
    EXPECT_EQ(SaveRegisterEntry(path, "Ivanov@pw@A@01/09/24", lines, random), RegisterSave::NotOpened);
}

TEST_F(PasswordRegisterTest, AFullDiskLeavesTheRegisterByteForByte) {
    PutRegister("Иванов@abc@A1@01/09/24\nПетров@one@A1@01/09/24\n");
    const std::string before = Bytes(path);
    // Five bytes of room are fewer than the entry needs, so the write fails partway and the old
    // bytes have to be put back. The limit applies to a child process, whose changes to lines do
    // not reach this one; the outcome therefore returns as its exit code.
    const int saved = test::InChildWithFileSizeLimit(static_cast<off_t>(before.size() + 5), [&] {
        return static_cast<int>(SaveRegisterEntry(path, "Сидоров@pw@B2@05/03/06", lines, random));
    });
    EXPECT_EQ(saved, static_cast<int>(RegisterSave::NotWritten));
    EXPECT_EQ(Bytes(path), before);
    // With room again the entry goes in whole.
    EXPECT_EQ(SaveRegisterEntry(path, Cp1251Text("Сидоров@pw@B2@05/03/06"), lines, random), RegisterSave::Saved);
    EXPECT_EQ(PlainRegister(), Cp1251Text("Иванов@abc@A1@01/09/24\nПетров@one@A1@01/09/24\nСидоров@pw@B2@05/03/06"));
}

TEST_F(PasswordRegisterTest, AWriterKilledAtAnyStepLeavesTheOldRegisterOrTheNew) {
    if (!test::CanTraceChildren())
        GTEST_SKIP() << "strace cannot watch a process here";
    const std::string before = Cp1251Text("Иванов@abc@A1@01/09/24\r\nПетров@one@A1@01/09/24");
    const std::string entry = Cp1251Text("Сидоров@pw@B2@05/03/06");
    const std::string next = Cp1251Text("Фёдоров@xyz@B2@05/03/06");
    // The first lambda sets up a register, the second is the save that gets killed, the third
    // judges what is left. A failed ASSERT in the third ends only that round.
    const int kills = test::KillAtEveryWrite(
        [&] {
            // A writer killed in the round before may have left its side file, which would
            // otherwise influence this round.
            ForceDeleteFile(path + QLatin1String(".new"));
            // Shorter than the content with the entry, so the rewrite in place takes two writes.
            PutRegister("Иванов@abc@A1@01/09/24\nПетров@one@A1@01/09/24");
        },
        [&] { return static_cast<int>(SaveRegisterEntry(path, entry, lines, random)); },
        [&](const std::string& syscall, int occurrence) {
            const std::string moment = syscall + " #" + std::to_string(occurrence);
            ASSERT_EQ(LoadRegister(path, lines), RegisterLoad::Loaded) << moment;
            const std::string read = lines.JoinedText();
            // No mixture is allowed: either the entry is missing altogether or it stands whole
            // after the old lines.
            ASSERT_TRUE(read == before || read == before + "\r\n" + entry) << moment << ": " << read;
            // The next writer finds a register it can add to, holding what the first one left.
            ASSERT_EQ(SaveRegisterEntry(path, next, lines, random), RegisterSave::Saved) << moment;
            EXPECT_EQ(PlainRegister(), read + "\r\n" + next) << moment;
            // The next save has to use up or remove the dead writer's side file, so that it cannot
            // be mistaken for newer content later.
            EXPECT_FALSE(QFile::exists(path + QLatin1String(".new"))) << moment;
        });
    EXPECT_GE(kills, 4) << "every write of the sequence was a moment to die at";
}

} // namespace
} // namespace kavro
