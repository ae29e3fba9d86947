// The password check's decisions, driven by a scripted person.
#include "passwords/PasswordCheck.h"

#include "files/Codec.h"
#include "files/Keys.h"
#include "passwords/PasswordRegister.h"
#include "support/ExamFiles.h"
#include "texts/Cp1251.h"
#include "texts/FormatNumbers.h"
#include "util/FileBackends.h"

#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>

namespace kavro {
namespace {

using test::Cp1251Text;

// Answers from a script and records what it was asked: with no answer left, a retyping counts as cancelled.
struct ScriptedAsker : PasswordAsker {
    enum class Asked { Retype, ChooseAnother, Warning, Error };
    // For a retyping, Text holds the prompt. The record is made before the answer is looked up, so
    // cancelled questions are listed too.
    struct Record {
        Asked What;
        std::string Caption;
        std::string Text;
    };
    std::deque<std::optional<std::string>> retyped;
    std::deque<bool> chooseAnother;
    std::vector<Record> asked;

    std::optional<std::string> RetypePassword(const std::string& caption, const std::string& prompt) override {
        asked.push_back({Asked::Retype, caption, prompt});
        // A cancellation can be scripted in two ways: by an empty queue, or by a nullopt entry in
        // it.
        if (retyped.empty())
            return std::nullopt;
        std::optional<std::string> answer = retyped.front();
        retyped.pop_front();
        return answer;
    }
    bool ChooseAnotherPassword(const std::string& caption, const std::string& text) override {
        asked.push_back({Asked::ChooseAnother, caption, text});
        // The size test comes first because front() on an empty deque is undefined. With no answer
        // left the result is false, which means the examinee insists on the password he typed.
        const bool answer = !chooseAnother.empty() && chooseAnother.front();
        if (!chooseAnother.empty())
            chooseAnother.pop_front();
        return answer;
    }
    void Tell(NoticeKind kind, const std::string& caption, const std::string& text) override {
        // Whatever is not an Error is recorded as a Warning.
        asked.push_back({kind == NoticeKind::Error ? Asked::Error : Asked::Warning, caption, text});
    }
};
using Asked = ScriptedAsker::Asked;

class PasswordCheckTest : public ::testing::Test {
protected:
    // The date and the random source are fixed so that the registered lines can be compared
    // literally: 1 September 2024 appears in them as 01/09/24. The options keep pointers to
    // fixture members, which live as long as the test.
    void SetUp() override {
        settings.UsePasswords = true;
        settings.JournalDir = dir.path();
        options.Today = [] { return QDate(2024, 9, 1); };
        options.Random = &random;
        options.RegisterLines = &lines;
    }

    // Opening with WriteOnly truncates, so the old contents are replaced. A failed ASSERT leaves
    // only this helper, and the calling test goes on.
    void PutBytes(const std::string& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(bytes));
    }
    // Test texts are UTF-8 in the source, while a register holds Cp1251, so the conversion has to
    // come before the scrambling.
    void PutRegister(const std::string& utf8) {
        PutBytes(ScrambleWithHeader(Cp1251Text(utf8), RegisterFileKey(), 120));
    }
    // The marker stands for any file that cannot be opened, not just an absent one.
    std::string FileBytes() const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<missing>");
    }
    // Gives the register's text, so that files written by PutRegister and by the check itself can
    // be compared line by line.
    std::string PlainRegister() const { return UnscrambleBytes(FileBytes(), RegisterFileKey(), {}); }

    // The first examinee field comes back as the third one in the register: Check("Петров", "pw")
    // leads to Петров@pw@A1@01/09/24.
    PasswordCheckOutcome Check(const char* name, const char* password) {
        examinee = {"A1", Cp1251Text(name), Cp1251Text(password)};
        const RunContext context{settings, run, examText, texts, examFile, examinee};
        return CheckPassword(context, asker, options);
    }

    QTemporaryDir dir;
    // Initialised from dir, which therefore has to be declared before it.
    QString path = RegisterFilePath(dir.path());
    // Lasts as long as the fixture, so the tests that keep the register held do not sit through
    // the normal retries.
    ScopedRetryPolicy quick{{3, 10}};
    Random random{3};
    ExamSettings settings;
    ExamRun run;
    TextLines examText;
    TextLines lines;
    InterfaceTexts texts = DefaultInterfaceTexts();
    QString examFile;
    Examinee examinee;
    PasswordCheckOptions options;
    ScriptedAsker asker;
};

TEST_F(PasswordCheckTest, EachCaseAsksWhatItMustAndRegistersOnlyWhenAccepted) {
    // The rows work against a register that holds only Иванов with abc. ИВАНОВ is known, so names
    // are compared without regard to case, whereas pW does not confirm pw. The rows with a taken
    // password supply a retyping that is not asked for: the question about choosing another one
    // replaces the confirmation.
    struct Case {
        const char* name;
        const char* password;
        bool confirm;
        std::deque<std::optional<std::string>> retyped;
        std::deque<bool> chooseAnother;
        bool accepted, cleared;
        std::vector<Asked> asked;
        bool saved;
    } const cases[] = {
        {"ИВАНОВ", "abc", true, {}, {}, true, false, {}, false},                                 // known
        {"Иванов", "abd", true, {}, {}, false, true, {Asked::Warning}, false},                   // wrong
        {"Петров", "pw", true, {"pw"}, {}, true, false, {Asked::Retype}, true},                  // new, confirmed
        {"Петров", "pw", true, {std::nullopt}, {}, false, false, {Asked::Retype}, false},        // new, cancelled
        {"Петров", "pw", true, {"pW"}, {}, false, true, {Asked::Retype, Asked::Warning}, false}, // typed differently
        {"Петров", "pw", false, {}, {}, true, false, {}, true},                                  // no confirmation
        {"Петров", "abc", true, {"abc"}, {true}, false, true, {Asked::ChooseAnother}, false},    // taken, types another
        {"Петров", "abc", true, {"abc"}, {false}, true, false, {Asked::ChooseAnother}, true},    // taken, insists
        {"Петров", "abc", false, {}, {false}, true, false, {Asked::ChooseAnother}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.password + (c.confirm ? " confirming" : ""));
        // Written anew for every row, because an accepted newcomer adds a line that would make him
        // a known examinee in the next row.
        PutRegister("Иванов@abc@A1@01/09/24\n");
        const std::string before = PlainRegister();
        settings.ConfirmPassword = c.confirm;
        asker = {};
        asker.retyped = c.retyped;
        asker.chooseAnother = c.chooseAnother;

        const PasswordCheckOutcome outcome = Check(c.name, c.password);
        EXPECT_EQ(outcome.Accepted, c.accepted);
        EXPECT_EQ(outcome.ClearPassword, c.cleared);
        // Has to stop the test on a mismatch, since the loop below indexes both lists by the same
        // k.
        ASSERT_EQ(asker.asked.size(), c.asked.size());
        for (size_t k = 0; k < c.asked.size(); ++k) {
            const ScriptedAsker::Record& record = asker.asked[k];
            EXPECT_EQ(record.What, c.asked[k]);
            // The kind of box decides its caption and text, so the rows need to name only the
            // kind. The only warning these rows can raise is the one about a wrong password.
            const std::pair<std::string, std::string> expected =
                record.What == Asked::Retype          ? std::pair{texts.U_DLDPASSW, texts.U_DLDPASSWEDIT}
                : record.What == Asked::ChooseAnother ? std::pair{texts.U_WARNING, texts.U_YESPASSW}
                                                      : std::pair{texts.U_WARNING, texts.U_NOTPASSWORD};
            EXPECT_EQ(std::pair(record.Caption, record.Text), expected);
        }
        // Saving rewrites the whole text: the line that ended in a bare LF is now followed by CR
        // LF, and the last line has no line end. A row that saves nothing keeps its original LF.
        const std::string saved =
            Cp1251Text(std::string("Иванов@abc@A1@01/09/24\r\nПетров@") + c.password + "@A1@01/09/24");
        EXPECT_EQ(PlainRegister(), c.saved ? saved : before);
    }
}

TEST_F(PasswordCheckTest, AFirstExamineeStartsTheRegister) {
    settings.ConfirmPassword = false;
    // The temporary directory holds no register yet, and its absence must count as an empty one
    // rather than as a read error.
    EXPECT_TRUE(Check("Петров", "pw").Accepted);
    EXPECT_EQ(PlainRegister(), Cp1251Text("Петров@pw@A1@01/09/24"));
    EXPECT_EQ(lines.Count(), 1) << "the caller's register holds the file's lines";
    // The entry made above now decides: the name matches in lower case, but the password in
    // capitals is refused.
    EXPECT_TRUE(Check("петров", "pw").Accepted);
    EXPECT_FALSE(Check("петров", "PW").Accepted);
}

TEST_F(PasswordCheckTest, ANameRegisteredBetweenTheDecisionAndTheRegistrationDecidesAgain) {
    // Another workstation registers the same new name while this examinee types his password again.
    for (const char* theirs : {"pw", "other"}) {
        SCOPED_TRACE(theirs);
        // Each round has to begin without a register, or the entry from the round before would
        // make the name known from the start.
        ForceDeleteFile(path);
        asker = {};
        asker.retyped = {"pw"};
        const std::string entry = Cp1251Text(std::string("Петров@") + theirs + "@B2@31/08/24");
        // The date is asked for just before the save: the other workstation writes at that moment.
        options.Today = [&, entry] {
            // A separate list stands in for the other workstation's copy, leaving the fixture's
            // own lines untouched.
            TextLines other;
            EXPECT_EQ(SaveRegisterEntry(path, entry, other, random), RegisterSave::Saved);
            return QDate(2024, 9, 1);
        };
        const PasswordCheckOutcome outcome = Check("Петров", "pw");
        // The second decision treats the name as registered. Typed pw against their pw is a match
        // and admits him without another question. Against other it is a wrong password, which
        // adds a warning as the second box.
        EXPECT_EQ(outcome.Accepted, std::string(theirs) == "pw");
        EXPECT_EQ(asker.asked.size(), std::string(theirs) == "pw" ? 1u : 2u) << "the retyping, then the wrong box";
        // Only the other workstation's line with B2 remains, even when this examinee was admitted.
        EXPECT_EQ(PlainRegister(), entry) << "no second line for the name";
    }
}

TEST_F(PasswordCheckTest, ARegisterThatCannotBeReadAdmitsNobody) {
    // Whatever the examinee types, a register that was not read never lets him in nor takes his entry.
    const std::string foreign =
        ScrambleWithHeader(Cp1251Text("Петров@pw@A1@01/09/24"), "the key of another workstation", 120);
    // The box names the register's path, converted to Cp1251 like the texts it is inserted into.
    const std::string busy = FormatTexts(texts.U_PWLBUSY, {ToCp1251(path)});
    const std::string notRegister = FormatTexts(texts.U_PWLNOTREGISTER, {ToCp1251(path)});
    enum class State { Held, Foreign, TurnsForeign, HeldAtRegistration };
    // The Foreign row uses a name and password that really are in the foreign register, so a
    // refusal there shows that they were not accepted from a file this key cannot read. The last
    // two states start with a readable register and change it later, which takes a new name, since
    // only that gets as far as registration.
    const struct {
        State state;
        const char* name;
        const char* password;
        std::string box;
    } cases[] = {
        {State::Held, "Иванов", "wrong", busy}, // a registered name with a wrong password
        {State::Held, "Новиков", "any", busy},  // a new name
        {State::Foreign, "Петров", "pw", notRegister},
        {State::TurnsForeign, "Новиков", "any", notRegister}, // foreign between decision and registration
        {State::HeldAtRegistration, "Новиков", "any", busy},  // held between decision and registration
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.password + " / " + std::to_string(static_cast<int>(c.state)));
        if (c.state == State::Foreign)
            PutBytes(foreign);
        else
            PutRegister("Иванов@abc@A1@01/09/24\n");
        // Read before anyone holds the file, because an exclusive holder can keep FileBytes from
        // opening it.
        const std::string before = FileBytes();
        settings.ConfirmPassword = true;
        asker = {};
        asker.retyped = {Cp1251Text(c.password)};
        std::unique_ptr<SharedFile> holder;
        if (c.state == State::Held)
            holder = OpenFile(path, ReadWriteShareNone);
        // The hook runs after the decision and before the save, so the register goes bad in
        // exactly that gap. The holder is kept outside the lambda so that the file stays held
        // after the hook returns.
        options.Today = [&] {
            if (c.state == State::TurnsForeign)
                PutBytes(foreign);
            if (c.state == State::HeldAtRegistration)
                holder = OpenFile(path, ReadWriteShareNone);
            return QDate(2024, 9, 1);
        };

        const PasswordCheckOutcome outcome = Check(c.name, c.password);
        // The file must be released before FileBytes reads it below, or the comparison would see
        // the marker for an unreadable file.
        holder.reset();
        EXPECT_FALSE(outcome.Accepted);
        ASSERT_FALSE(asker.asked.empty());
        // Only the last box is examined, because a new name may first be asked to retype the
        // password.
        EXPECT_EQ(asker.asked.back().What, Asked::Error);
        EXPECT_EQ(asker.asked.back().Caption, texts.U_ERROR);
        EXPECT_EQ(asker.asked.back().Text, c.box);
        if (c.state == State::TurnsForeign)
            EXPECT_EQ(FileBytes(), foreign) << "a foreign register is never written over";
        else
            EXPECT_EQ(FileBytes(), before);
    }
    EXPECT_NE(texts.U_PWLNOTREGISTER.find(ToCp1251(QStringLiteral(u"Файл паролей"))), std::string::npos);
}

TEST_F(PasswordCheckTest, NamesAndPasswordsARegisterLineCannotHoldAreRefused) {
    // A register line separates its fields with @ and ends at a line break, so either character
    // inside a field would change how the line is read back. A bad name leaves the typed password
    // in place, while a bad password is cleared.
    const struct {
        const char* name;
        const char* password;
        std::string box;
        bool cleared;
    } cases[] = {
        {"Пет@ров", "pw", texts.U_NAMECHARS, false},
        {"Петров", "p@w", texts.U_PASSWCHARS, true},
        {"Петров", "p\r\nw", texts.U_PASSWCHARS, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.password);
        asker = {};
        // A matching retyping is at hand, so the single recorded box proves that the refusal comes
        // before any confirmation.
        asker.retyped = {c.password};
        const PasswordCheckOutcome outcome = Check(c.name, c.password);
        EXPECT_FALSE(outcome.Accepted);
        EXPECT_EQ(outcome.ClearPassword, c.cleared);
        ASSERT_EQ(asker.asked.size(), 1u) << "nothing to confirm";
        EXPECT_EQ(asker.asked[0].What, Asked::Warning);
        EXPECT_EQ(asker.asked[0].Text, c.box);
    }
}

TEST_F(PasswordCheckTest, ShareConnectionsAreCancelledUnlessTheCheckEndedAtOnce) {
    std::vector<QString> cancelled;
    // Records the names in the order of the calls, which the first comparison below relies on: the
    // share, then the journal directory.
    options.DisconnectShare = [&](const QString& share) { cancelled.push_back(share); };
    settings.JournalOnShare = true;
    settings.StayConnected = false;
    settings.SharePath = "\\\\server\\exams";
    settings.ConfirmPassword = true;
    const QString share = QStringLiteral("\\\\server\\exams");

    // The cancelled confirmation ends the check at once, before it reaches the release of the
    // connections.
    asker.retyped = {std::nullopt};
    EXPECT_FALSE(Check("Петров", "pw").Accepted);
    EXPECT_TRUE(cancelled.empty()) << "a cancelled confirmation leaves the share alone";

    asker.retyped = {"pw"};
    EXPECT_TRUE(Check("Петров", "pw").Accepted);
    EXPECT_EQ(cancelled, (std::vector<QString>{share, dir.path()}));

    cancelled.clear();
    // Staying connected spares the share itself, but the journal directory's connection is still
    // cancelled.
    settings.StayConnected = true;
    // Петров was registered with pw a few steps above, so bad is a wrong password. The release
    // therefore happens after a refusal as well as after an admission.
    EXPECT_FALSE(Check("Петров", "bad").Accepted);
    EXPECT_EQ(cancelled, std::vector<QString>{dir.path()});

    cancelled.clear();
    // Held to the end of the test, so the correct password cannot be looked up and the check fails
    // on reading the register.
    const auto holder = OpenFile(path, ReadWriteShareNone);
    EXPECT_FALSE(Check("Петров", "pw").Accepted);
    EXPECT_EQ(cancelled, std::vector<QString>{dir.path()}) << "a held register releases the share too";
}

} // namespace
} // namespace kavro
