/*
 * Checks where the interface texts come from: the built-in Russian ones, a section of
 * Language.fll, or a section carried in the exam. Tests of single rules hand a section straight to
 * ApplyLanguageSection; the LanguageFileTest fixture goes through LoadInterfaceTexts with real
 * files. Both change an InterfaceTexts record passed by reference and return captions, charset and
 * source beside it, so several tests fill the record first to see what was replaced. Loops over
 * LanguageKeys() cover a key added to that table without a new test.
 */
#include "files/LoadInterfaceTexts.h"

#include "texts/Cp1251.h"
#include "util/KavroError.h"

#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

namespace kavro {
namespace {

using Use = LanguageKey::KeyUse;

std::string Cp(const char* utf8) {
    return ToCp1251(QString::fromUtf8(utf8));
}

TextLines Section(std::initializer_list<std::string> lines) {
    TextLines t;
    for (const std::string& line : lines)
        t.Append(line);
    return t;
}

void WriteFile(const QString& path, const std::string& bytes) {
    QFile f(path);
    // A failed ASSERT returns from this helper only; the calling test would go on and fail at its
    // own checks.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// A record whose every field is a marker, to show which fields a load replaced.
InterfaceTexts Marked() {
    InterfaceTexts t;
    // Text points to a member of the record and is followed only for keys whose Use is Text, as in
    // the other loops that follow it.
    for (const LanguageKey& k : LanguageKeys())
        if (k.Use == Use::Text)
            t.*k.Text = "old";
    t.RSNOTKNOWW = t.M_SETEX1RES = t.NoExamineeText = "old";
    return t;
}

TEST(InterfaceTexts, DefaultsAreTheBuiltInRussianTexts) {
    const InterfaceTexts d = DefaultInterfaceTexts();
    // Spelled in bytes, so that this check does not depend on ToCp1251 as the ones through Cp do.
    EXPECT_EQ(d.U_ERROR, "\xCE\xF8\xE8\xE1\xEA\xE0"); // Ошибка
    EXPECT_EQ(d.U_LMASKRESULT, Cp("Вопрос %d из %d"));
    EXPECT_EQ(d.M_RAPORTOCN, Cp("Ответов \"Незнаю\""));
    EXPECT_EQ(d.RSNOTKNOWW, Cp("Не знаю"));
    EXPECT_EQ(d.M_SETEX1RES, Cp("Все ответы"));
    EXPECT_EQ(d.NoExamineeText, Cp("Не введены данные по экзаменуемому."));
    EXPECT_EQ(DefaultControlCaptions().U_GRPGRUPPFIO, Cp("Данные об экзаменуемому"));
    // The texts an examinee meets on every run, written out rather than taken from the table that makes them.
    const struct {
        std::string InterfaceTexts::*field;
        const char* utf8;
    } shown[] = {
        {&InterfaceTexts::U_WARNING, "Внимание"},
        {&InterfaceTexts::U_BUTNEXT, "Далее>>"},
        {&InterfaceTexts::U_BUTEXIT, "Конец"},
        {&InterfaceTexts::U_LABDATEKV, "Сегодня - dddd, d mmmm yyyy"},
        {&InterfaceTexts::U_TANSV1, "Осталось %d сек."},
        {&InterfaceTexts::U_LABNOTGRUPPKV, "Не введены данные по группе."},
        {&InterfaceTexts::U_NOPASSW, "Не введен пароль!"},
        {&InterfaceTexts::U_NOTPASSWORD, "Введен неверный пароль. Повторите ввод."},
        {&InterfaceTexts::U_YESPASSW, "Введенный пароль уже зарегистрирован в системе. Повторите ввод."},
        {&InterfaceTexts::U_DLGEXITPROGRAMM, "Закончить работу с программой?"},
        {&InterfaceTexts::U_ERRORNONETDB, "Сетевой ресурс недоступен. Нет доступа к сети. Программа будет закрыта."},
        {&InterfaceTexts::U_RESST, "Вы ответили правильно на %d процентов ответов"},
        {&InterfaceTexts::U_PLZWAIT, "Подождите пожалуйста!"},
    };
    for (const auto& text : shown)
        EXPECT_EQ(d.*text.field, Cp(text.utf8)) << text.utf8;
    // The default is what a key missing from a section falls back to, so an empty one would leave
    // a blank on the screen. This covers keys of every Use, not just the texts.
    for (const LanguageKey& k : LanguageKeys())
        EXPECT_FALSE(k.DefaultText.empty()) << k.Key;
}

TEST(InterfaceTexts, AnEmptySectionGivesEveryDefault) {
    // Starting from "old" in the fields shows that an empty section replaces them; one that the
    // load skipped would still say so.
    InterfaceTexts texts = Marked();
    const LanguageLoadResult r = ApplyLanguageSection(TextLines(), 0, texts);
    EXPECT_TRUE(r.SourceFound);
    EXPECT_EQ(r.Charset, 0);
    EXPECT_EQ(r.DontKnowCaption, Cp("Не знаю"));
    EXPECT_EQ(r.Captions.U_LABOPISANIEKV, DefaultControlCaptions().U_LABOPISANIEKV);
    for (const LanguageKey& k : LanguageKeys())
        if (k.Use == Use::Text) {
            EXPECT_EQ(texts.*k.Text, k.DefaultText) << k.Key;
        }
    EXPECT_EQ(texts.M_SETEX1RES, DefaultInterfaceTexts().M_SETEX1RES);
    EXPECT_EQ(texts.NoExamineeText, DefaultInterfaceTexts().NoExamineeText);
}

TEST(InterfaceTexts, SectionValuesFollowTheKeyRules) {
    InterfaceTexts texts;
    // Keys match regardless of case, and the first of two equal keys wins, so U_ERROR is Err, not
    // second. A blank before the equals sign makes U_WARNING another key. An empty value counts as
    // missing, while a value of blanks is kept.
    const LanguageLoadResult r = ApplyLanguageSection(
        Section({"u_error=Err", "U_WARNING =no", "U_BUTNEXT=", "U_BUTEXIT=   ", "U_LABFIOMEKV=Name", "U_ERROR=second",
                 "U_CHARSET=460"}),
        0, texts);
    EXPECT_EQ(texts.U_ERROR, "Err");
    EXPECT_EQ(texts.U_WARNING, DefaultInterfaceTexts().U_WARNING);
    EXPECT_EQ(texts.U_BUTNEXT, DefaultInterfaceTexts().U_BUTNEXT);
    EXPECT_EQ(texts.U_BUTEXIT, "   ");
    EXPECT_EQ(r.Captions.U_LABFIOMEKV, "Name");
    EXPECT_EQ(r.Captions.U_LABGRUPPMEKV, DefaultControlCaptions().U_LABGRUPPMEKV);
    // 460 is 256 + 204, and only the low byte is kept.
    EXPECT_EQ(r.Charset, 204);
}

TEST(InterfaceTexts, CharsetTakesTheLowByteOrZero) {
    const struct {
        // nullopt leaves the key out of the section, while an empty string writes it without a
        // value; both end as charset 0. $CC is hexadecimal, 12 * 16 + 12 = 204, and -1 has all
        // bits set, which leaves 255 in the low byte.
        std::optional<std::string> value;
        uint8_t charset;
    } cases[] = {{"204", 204}, {"$CC", 204}, {"460", 204}, {"-1", 255}, {"abc", 0}, {"", 0}, {std::nullopt, 0}};
    for (const auto& c : cases) {
        InterfaceTexts texts;
        TextLines section;
        if (c.value)
            section.Append("U_CHARSET=" + *c.value);
        EXPECT_EQ(ApplyLanguageSection(section, 0, texts).Charset, c.charset) << c.value.value_or("(missing)");
    }
}

TEST(InterfaceTexts, DontKnowCaptionPrefersTrimmedNotKnowKey) {
    const std::string fallback = Cp("Не знаю");
    const struct {
        // `preferred` goes under M_NOTKNOWW, `older` under RSNOTKNOWW. The first is trimmed and
        // used if anything is left; otherwise the second is used as written, and the built-in
        // caption only if that is missing or empty.
        std::optional<std::string> preferred, older;
        std::string caption;
    } cases[] = {
        {"A", "B", "A"},
        {" \t A b \x01", "B", "A b"}, // trimmed of blanks and control characters at both ends only
        {" \t\x01", "  B ", "  B "},  // nothing left: the older key, untrimmed
        {"", "B", "B"},
        {std::nullopt, "B", "B"},
        {std::nullopt, "", fallback},
        {"   ", std::nullopt, fallback},
        {std::nullopt, std::nullopt, fallback},
    };
    for (const auto& c : cases) {
        TextLines section;
        // The older key is written first, so the result shows precedence by key and not by
        // position in the section.
        if (c.older)
            section.Append("RSNOTKNOWW=" + *c.older);
        if (c.preferred)
            section.Append("M_NOTKNOWW=" + *c.preferred);
        InterfaceTexts texts;
        const LanguageLoadResult r = ApplyLanguageSection(section, 0, texts);
        EXPECT_EQ(texts.RSNOTKNOWW, c.caption) << testing::PrintToString(c.preferred);
        EXPECT_EQ(r.DontKnowCaption, c.caption);
    }
}

TEST(InterfaceTexts, ReportKindNameIsReadUnderItsNumber) {
    // The number is joined to the key as text, so kind -1 reads M_SETEX1RES-1. Kind 3 has no line
    // here and falls back to the built-in name.
    const TextLines section = Section({"M_SETEX1RES0=all", "M_SETEX1RES2=right only", "M_SETEX1RES-1=odd"});
    const struct {
        int32_t kind;
        std::string name;
    } cases[] = {{0, "all"}, {2, "right only"}, {-1, "odd"}, {3, Cp("Все ответы")}};
    for (const auto& c : cases) {
        InterfaceTexts texts;
        ApplyLanguageSection(section, c.kind, texts);
        EXPECT_EQ(texts.M_SETEX1RES, c.name) << c.kind;
    }
}

TEST(InterfaceTexts, NoExamineeTextIsAlwaysTheBuiltInOne) {
    InterfaceTexts texts;
    ApplyLanguageSection(Section({"NoExamineeText=x", "U_NOEXAMINEE=x"}), 0, texts);
    EXPECT_EQ(texts.NoExamineeText, DefaultInterfaceTexts().NoExamineeText);
}

// Gives a test three directories for LoadInterfaceTexts to search: `elsewhere` for the path passed
// in, `program` and `current`. They start empty, and a test puts Language.fll into those it needs.
class LanguageFileTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        for (const char* dir : {"program", "elsewhere", "current"})
            ASSERT_TRUE(QDir(root.path()).mkpath(QLatin1String(dir)));
    }
    QString Path(const char* relative) const { return root.filePath(QLatin1String(relative)); }
    LanguageLoadResult Load(InterfaceTexts& texts, int32_t index = 1, bool inExam = false,
                            const TextLines& exam = TextLines()) {
        return LoadInterfaceTexts(texts, index, Path("elsewhere/Language.fll"), Path("program"), Path("current"),
                                  inExam, exam, 0);
    }
    QTemporaryDir root;
};

TEST_F(LanguageFileTest, LooksInThreePlacesInOrder) {
    // The files are added from the last place searched to the first, and each new one has to win
    // over those already there. They also end their lines differently: CR LF, then LF, then CR
    // alone.
    InterfaceTexts texts = Marked();
    EXPECT_FALSE(Load(texts).SourceFound);
    EXPECT_EQ(texts.U_ERROR, "old"); // no file: the previous texts stay
    EXPECT_EQ(texts.RSNOTKNOWW, "old");

    WriteFile(Path("current/Language.fll"), "[1]\r\nU_ERROR=current\r\n");
    LanguageLoadResult r = Load(texts);
    EXPECT_TRUE(r.SourceFound);
    EXPECT_EQ(texts.U_ERROR, "current");
    EXPECT_EQ(r.SourcePath, Path("current/Language.fll"));

    WriteFile(Path("program/Language.fll"), "[1]\nU_ERROR=program\n");
    Load(texts);
    EXPECT_EQ(texts.U_ERROR, "program");

    WriteFile(Path("elsewhere/Language.fll"), "[0]\rU_ERROR=zero\r[1]\rU_ERROR=given\r");
    Load(texts);
    EXPECT_EQ(texts.U_ERROR, "given");
    Load(texts, 0);
    EXPECT_EQ(texts.U_ERROR, "zero");

    r = Load(texts, 7); // a missing section: every default, charset 0
    EXPECT_TRUE(r.SourceFound);
    EXPECT_EQ(r.Charset, 0);
    EXPECT_EQ(texts.U_ERROR, DefaultInterfaceTexts().U_ERROR);
}

TEST_F(LanguageFileTest, AFirstLoadWithoutAFileStillHasTexts) {
    InterfaceTexts texts; // as the window creates it
    // One field is set beforehand, the others are as constructed. After the failed load the set
    // one stays and the others checked below hold built-in texts, so there is something to show
    // although SourceFound is false.
    texts.U_WARNING = "kept";
    const LanguageLoadResult r = Load(texts);
    EXPECT_FALSE(r.SourceFound);
    EXPECT_EQ(texts.U_WARNING, "kept");
    EXPECT_EQ(texts.U_ERROR, DefaultInterfaceTexts().U_ERROR);
    EXPECT_EQ(texts.U_BUTNEXT, DefaultInterfaceTexts().U_BUTNEXT);
    EXPECT_EQ(texts.RSNOTKNOWW, DefaultInterfaceTexts().RSNOTKNOWW);
    EXPECT_EQ(texts.NoExamineeText, DefaultInterfaceTexts().NoExamineeText);
}

TEST_F(LanguageFileTest, ADirectoryIsNoLanguageFile) {
    // A directory of the right name in the first place searched must be passed over, and the
    // search has to go on to the file in `current`.
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("elsewhere/Language.fll")));
    WriteFile(Path("current/Language.fll"), "[1]\r\nU_ERROR=current\r\n");
    InterfaceTexts texts;
    Load(texts);
    EXPECT_EQ(texts.U_ERROR, "current");
}

TEST_F(LanguageFileTest, TextsInExamIgnoreTheFile) {
    WriteFile(Path("elsewhere/Language.fll"), "[1]\r\nU_ERROR=file\r\n");
    // Only lines under [1] count, so U_WARNING in [V0] is ignored. The section is picked by the
    // index passed in: the second load below asks for 2 while UniLang still says 1.
    const TextLines exam("[Setup]\r\nUniLang=1\r\n[1]\r\nU_ERROR=exam\r\nU_CHARSET=204\r\n[V0]\r\nU_WARNING=no");
    InterfaceTexts texts;
    LanguageLoadResult r = Load(texts, 1, true, exam);
    EXPECT_TRUE(r.SourceFound);
    EXPECT_EQ(texts.U_ERROR, "exam");
    EXPECT_EQ(texts.U_WARNING, DefaultInterfaceTexts().U_WARNING);
    EXPECT_EQ(r.Charset, 204);
    EXPECT_TRUE(r.SourcePath.isEmpty());

    // An exam without the section still counts as the source: every text takes its default.
    r = Load(texts, 2, true, exam);
    EXPECT_TRUE(r.SourceFound);
    EXPECT_EQ(texts.U_ERROR, DefaultInterfaceTexts().U_ERROR);
}

TEST_F(LanguageFileTest, AnUnreadableFileIsReported) {
    const QString path = Path("elsewhere/Language.fll");
    WriteFile(path, "[1]\r\nU_ERROR=x\r\n");
    // Takes every permission away, so the file is there but cannot be opened. That must end in an
    // error, not in a search of the next place.
    QFile::setPermissions(path, QFileDevice::Permissions());
    // Root reads any file: the load runs as a user whom the permissions stop.
    const int status = test::InChildWithoutPrivileges(QFile::encodeName(root.path()).toStdString(), [&] {
        // The outcome leaves the child as a number, so the checks are return values here and the
        // EXPECT on them follows outside.
        InterfaceTexts texts = Marked();
        try {
            Load(texts);
        } catch (const EFOpenError&) {
            // The open has to fail before a field is written, so that the caller keeps its earlier
            // texts.
            return texts.U_ERROR == "old" ? 0 : 2;
        } catch (...) {
            return 3;
        }
        return 1;
    });
    EXPECT_EQ(status, 0) << "1: no error, 2: the texts changed anyway, 3: another error";
}

int CountPlaceholders(const std::string& text) {
    int n = 0;
    // i + 1 < size() leaves out the last character, which has no successor, and works for an empty
    // text too, where size() - 1 would wrap around. "Вопрос %d из %d" counts 2.
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '%' && (text[i + 1] == 'd' || text[i + 1] == 's'))
            ++n;
    return n;
}

TEST(ShippedLanguageFile, RussianIsTheDefaultsAndEnglishIsComplete) {
    QFile file(QStringLiteral(KAVRO_SOURCE_DIR "/data/Language.fll"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const std::string text(bytes.constData(), static_cast<size_t>(bytes.size()));
    // The first LF must be the second half of the first CR LF. With no CR LF in the file, npos + 1
    // wraps to 0, which does not match an LF found further on.
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1) << "lines end with CR LF";
    const TextLines lines(text);

    TextLines russian, english;
    ASSERT_TRUE(FindSection(lines, russian, "0"));
    ASSERT_TRUE(FindSection(lines, english, "1"));
    // -1 as the default tells a missing key from a written one, which matters for the English
    // section, where 0 is the value expected.
    EXPECT_EQ(ReadInteger(russian, "U_CHARSET", -1), 204);
    EXPECT_EQ(ReadInteger(english, "U_CHARSET", -1), 0);
    for (const LanguageKey& k : LanguageKeys()) {
        SCOPED_TRACE(k.Key);
        // The Russian section repeats the built-in texts byte for byte, so a default changed in
        // the program must be changed in the file too.
        EXPECT_EQ(ReadString(russian, k.Key, ""), k.DefaultText);
        const std::string translated = ReadString(english, k.Key, "");
        EXPECT_FALSE(translated.empty());
        // A text with %d or %s is filled in later; a translation with more or fewer placeholders
        // would not fit the arguments meant for the Russian one.
        EXPECT_EQ(CountPlaceholders(translated), CountPlaceholders(k.DefaultText));
    }

    InterfaceTexts texts;
    // The loop above compared raw values; this sends the section through the loading rules, which
    // must arrive at the same texts.
    const LanguageLoadResult r = ApplyLanguageSection(russian, 0, texts);
    const InterfaceTexts d = DefaultInterfaceTexts();
    for (const LanguageKey& k : LanguageKeys())
        if (k.Use == Use::Text) {
            EXPECT_EQ(texts.*k.Text, d.*k.Text) << k.Key;
        }
    EXPECT_EQ(texts.RSNOTKNOWW, d.RSNOTKNOWW);
    EXPECT_EQ(texts.M_SETEX1RES, d.M_SETEX1RES);
    EXPECT_EQ(r.Captions.U_LABOPISANIEKV, DefaultControlCaptions().U_LABOPISANIEKV);
    EXPECT_EQ(r.Captions.U_GRPGRUPPFIO, DefaultControlCaptions().U_GRPGRUPPFIO);
}

} // namespace
} // namespace kavro
