/*
 * Keeps one constant table with a row for each described key of an exam's section text: where the
 * key stands, its kind, default, range, and a label and explanation in Russian and in English.
 * Lookups go by scope and name together, in two forms: a lenient one that answers null for an
 * unknown key, and a strict one that throws. The typed read functions all take the strict path and
 * then hand the row's default to the general section readers, so the defaults are kept in the
 * table and not at the places that read an exam. The table is the only state and nothing here
 * changes it, so the functions can be called in any order.
 */
#include "files/ExamKeys.h"

#include "files/QuestionCount.h"
#include "texts/Cp1251.h"

#include <stdexcept>

namespace kavro {

namespace {

using S = KeyScope;
using G = KeyGroup;
using T = KeyType;

// Fills the minimum column of rows without limits and means something only together with the -1
// beside it. A minimum of 0 alone does not mark a row as unlimited: AllZ also has 0 there, but
// with MaxLastQuestion as its maximum it has a real range. Code that checks values must therefore
// look at the maximum first; taken literally, 0 to -1 is an empty range and would reject every
// number. A new row without limits needs both values.
constexpr int32_t Any = 0; // with Max = -1: no range

// clang-format off
const ExamKey Table[] = {
    // [Setup], in the order the loader reads it.
    {"Version", S::Setup, G::WindowAndLanguage, T::Real, "1.1", Any, -1,
     "Версия формата", "Версия формата файла экзамена; программа её не использует.",
     "Format version", "Version of the exam format; nothing depends on it."},
    {"AllZ", S::Setup, G::QuestionsAndTiming, T::Integer, "1", 0, MaxLastQuestion,
     "Номер последнего вопроса", "Номер последнего вопроса, то есть число вопросов минус один: вопросы — разделы [V0]…[V<AllZ>].",
     "Last question number", "Number of the last question, the count of questions minus one: the questions are the sections [V0] to [V<AllZ>]."},
    {"UniLang", S::Setup, G::WindowAndLanguage, T::Flag, "0", 0, 1,
     "Тексты интерфейса в экзамене", "Слова интерфейса берутся из раздела [<Language>] самого экзамена, а не из файла языков.",
     "Interface texts in the exam", "The interface words come from the section [<Language>] of the exam itself instead of the language file."},
    {"Language", S::Setup, G::WindowAndLanguage, T::Integer, "0", 0, 255,
     "Язык", "Номер языка (раздела) файла языков Language.fll; отрицательный номер означает 0.",
     "Language", "Number of the language (section) of the language file Language.fll; a negative number means 0."},
    {"TipResult", S::Setup, G::ScoringAndGrades, T::Integer, "0", 0, 255,
     "Вид подробного отчёта", "Вид подробного отчёта; выбирает его название M_SETEX1RES<n> в текстах интерфейса.",
     "Report kind", "Kind of the detailed report; chooses its name M_SETEX1RES<n> among the interface texts."},
    {"YTime", S::Setup, G::QuestionsAndTiming, T::Flag, "0", 0, 1,
     "Ограничивать время ответа", "Время ответа на вопрос ограничено его ключом AT; без этого флага AT не действует.",
     "Limit answer times", "Answers are timed against each question's AT; without this flag no AT is enforced."},
    {"GrStretch", S::Setup, G::TitlePage, T::Flag, "0", 0, 1,
     "Растянуть картинку титула", "Картинка титульной страницы растягивается на всю страницу, иначе стоит по центру в своём размере.",
     "Stretch the title picture", "The title picture fills the title page; otherwise it is centred at its own size."},
    {"TopEdit", S::Setup, G::TitlePage, T::Text, "", Any, -1,
     "Верхняя строка титула", "Текст вверху титульной страницы.",
     "Title top line", "Text at the top of the title page."},
    {"CEdit", S::Setup, G::TitlePage, T::MultiLineText, "", Any, -1,
     "Тема экзамена", "Тема в центре титульной страницы и заголовок окна; &<hr> — перевод строки.",
     "Subject", "Subject in the centre of the title page and the window's caption; &<hr> breaks the line."},
    {"ButEdit", S::Setup, G::TitlePage, T::Text, "", Any, -1,
     "Нижняя строка титула", "Текст внизу титульной страницы.",
     "Title bottom line", "Text at the bottom of the title page."},
    {"PathGraph", S::Setup, G::TitlePage, T::Picture, "", Any, -1,
     "Картинка титула", "Имя картинки титульной страницы (BMP, ICO, JPEG, PNG, GIF, WMF, EMF); имя из 4 знаков и короче — без картинки.",
     "Title picture", "Name of the title page's picture (BMP, ICO, JPEG, PNG, GIF, WMF, EMF); a name of 4 characters or fewer is none."},
    {"Jobtitle", S::Setup, G::TitlePage, T::Text, "", Any, -1,
     "Должность автора", "Должность составителя, справа внизу титульной страницы.",
     "Author's position", "The author's position, bottom right of the title page."},
    {"Surname", S::Setup, G::TitlePage, T::Text, "", Any, -1,
     "Фамилия автора", "Имя составителя, под должностью.",
     "Author's name", "The author's name, below the position."},
    {"FontTopStr", S::FontSection, G::TitleFont, T::FontSection, "", Any, -1,
     "Шрифт верхней строки", "Раздел [FontTopStr]: шрифт верхней строки титула.",
     "Font of the top line", "Section [FontTopStr]: font of the title's top line."},
    {"FontCEdit", S::FontSection, G::TitleFont, T::FontSection, "", Any, -1,
     "Шрифт темы", "Раздел [FontCEdit]: шрифт темы; без раздела — шрифт верхней строки.",
     "Font of the subject", "Section [FontCEdit]: font of the subject; without it the top line's font."},
    {"FontButEdit", S::FontSection, G::TitleFont, T::FontSection, "", Any, -1,
     "Шрифт нижней строки", "Раздел [FontButEdit]: шрифт нижней строки; без раздела — шрифт темы.",
     "Font of the bottom line", "Section [FontButEdit]: font of the bottom line; without it the subject's font."},
    {"FontJobEdit", S::FontSection, G::TitleFont, T::FontSection, "", Any, -1,
     "Шрифт автора", "Раздел [FontJobEdit]: шрифт должности и имени автора; без раздела — шрифт нижней строки.",
     "Font of the author", "Section [FontJobEdit]: font of the author's position and name; without it the bottom line's font."},
    {"SaveJuornal", S::Setup, G::JournalsAndShare, T::Flag, "1", 0, 1,
     "Вести журналы", "Записывать журналы и файлы отчётов; только тогда показывается страница регистрации.",
     "Keep journals", "Journals and report files are written; only then is the registration page shown."},
    {"Spisok", S::Setup, G::Registration, T::Flag, "1", 0, 1,
     "Только из списка", "1: группу и имя можно лишь выбрать из списка JSpisok.fqj администратора; 0: их можно вписать.",
     "List only", "1: group and name can only be chosen from the administrator's list JSpisok.fqj; 0: they may be typed."},
    {"AnRand", S::Setup, G::QuestionsAndTiming, T::Flag, "0", 0, 1,
     "Вопросы вразброс", "Вопросы задаются в случайном порядке.",
     "Shuffle questions", "The questions are asked in a random order."},
    {"YesReport", S::Setup, G::JournalsAndShare, T::Flag, "1", 0, 1,
     "Файл отчёта", "После прогона записывается файл отчёта в каталог report/ журналов.",
     "Report file", "A report file is written into the journals' report/ directory after each run."},
    {"HelpExam", S::Setup, G::TitlePage, T::MultiLineText, "", Any, -1,
     "Правила экзамена", "Текст страницы правил; пусто — файл SetDefault/Rules.txt программы.",
     "Instructions", "Text of the instructions page; empty: the program's file SetDefault/Rules.txt."},
    {"FontHelpExam", S::Setup, G::TitlePage, T::Font, "MS Sans Serif,0,0,-2147483640,0,10", Any, -1,
     "Шрифт правил", "Шрифт страницы правил: имя,стиль,набор,цвет,шаг,размер.",
     "Instructions font", "Font of the instructions page: name,style,charset,colour,pitch,size."},
    {"FontQuestion", S::Setup, G::QuestionsAndTiming, T::Font, "MS Sans Serif,0,0,-2147483640,0,10", Any, -1,
     "Шрифт вопросов", "Шрифт текста вопросов во всех трёх видах страниц.",
     "Question font", "Font of the question texts on all three layouts."},
    {"FontAnswer", S::Setup, G::QuestionsAndTiming, T::Font, "MS Sans Serif,0,0,-2147483640,0,8", Any, -1,
     "Шрифт ответов", "Шрифт ответов и кнопки «Не знаю».",
     "Answer font", "Font of the answers and of the don't-know choice."},
    {"FontRes", S::Setup, G::ScoringAndGrades, T::Font, "MS Sans Serif,0,0,-2147483640,0,10", Any, -1,
     "Шрифт итогов", "Шрифт итогов на странице результата.",
     "Result font", "Font of the result summary."},
    {"TrueLimDate", S::Setup, G::Registration, T::Flag, "0", 0, 1,
     "Срок действия", "У экзамена есть последний день (LimDate).",
     "Expiry date on", "The exam has a last day (LimDate)."},
    {"LimDate", S::Setup, G::Registration, T::Date, "", Any, -1,
     "Последний день", "Последний день, когда экзамен можно сдавать: день/месяц/год; позже экзамен не откроется.",
     "Last day", "Last day on which the exam may be taken, day/month/year; later the exam refuses to open."},
    {"LimDel", S::Setup, G::Registration, T::Flag, "0", 0, 1,
     "Удалять просроченный", "Просроченный файл экзамена удаляется при попытке открыть его.",
     "Delete when expired", "An expired exam file is deleted when it is opened."},
    {"YesResult", S::Setup, G::ScoringAndGrades, T::Flag, "0", 0, 1,
     "Кнопка подробного отчёта", "Страница результата предлагает подробный отчёт.",
     "Detailed report button", "The result page offers the detailed report."},
    {"YesPassword", S::Setup, G::Registration, T::Flag, "0", 0, 1,
     "Пароли", "Экзаменуемые подтверждают себя паролем из реестра паролей.",
     "Passwords", "Examinees confirm themselves with a password kept in the password register."},
    {"DublPwrd", S::Setup, G::Registration, T::Flag, "1", 0, 1,
     "Повтор нового пароля", "Новый пароль нужно ввести дважды.",
     "Repeat a new password", "A new password must be typed twice."},
    {"DbNet", S::Setup, G::JournalsAndShare, T::Flag, "0", 0, 1,
     "Журналы в сети", "Журналы, список и реестр паролей лежат в сетевом каталоге PathDbNet.",
     "Journals on a share", "Journals, the examinee list and the password register live in the network directory PathDbNet."},
    {"PathDbNet", S::Setup, G::JournalsAndShare, T::SharePath, "\\\\", Any, -1,
     "Сетевой каталог", "Каталог журналов: \\\\сервер\\ресурс\\каталог. Читается только при DbNet=1.",
     "Share directory", "Directory of the journals: \\\\server\\share\\dir. Read only with DbNet=1."},
    {"LoginDbNet", S::Setup, G::JournalsAndShare, T::Text, "", Any, -1,
     "Пользователь", "Пользователь сетевого ресурса (ДОМЕН\\имя); пусто — текущий пользователь.",
     "User", "User of the share (DOMAIN\\name); empty: the current user."},
    {"PaswDbNet", S::Setup, G::JournalsAndShare, T::Secret, "", Any, -1,
     "Пароль", "Пароль пользователя сетевого ресурса.",
     "Password", "Password of the share's user."},
    {"DbNetLocal", S::Setup, G::JournalsAndShare, T::Flag, "1", 0, 1,
     "Иначе локально", "Если ресурс недоступен, журналы ведутся в каталоге программы; 0 — программа закрывается.",
     "Fall back to local", "When the share cannot be reached the program's directory is used; 0: the program ends."},
    {"DbNet_1", S::Setup, G::JournalsAndShare, T::Flag, "1", 0, 1,
     "Держать подключение", "Ресурс остаётся подключённым; 0 — подключается перед каждым обращением.",
     "Stay connected", "The share stays connected; 0: it is connected before each use and released after."},
    {"InfIP1", S::Setup, G::ResultServers, T::Flag, "0", 0, 1,
     "Сервер 1", "Сообщать ход экзамена серверу результатов 1 (нужны журналы).",
     "Server 1", "Report the run to result server 1 (needs journals)."},
    {"InfIP2", S::Setup, G::ResultServers, T::Flag, "0", 0, 1,
     "Сервер 2", "Сообщать ход экзамена серверу результатов 2.",
     "Server 2", "Report the run to result server 2."},
    {"InfIP3", S::Setup, G::ResultServers, T::Flag, "0", 0, 1,
     "Сервер 3", "Сообщать ход экзамена серверу результатов 3.",
     "Server 3", "Report the run to result server 3."},
    {"IP1", S::Setup, G::ResultServers, T::Address, "", Any, -1,
     "Адрес сервера 1", "IPv4-адрес сервера 1 цифрами через точку (192.168.0.10), не имя; порт 2578.",
     "Address of server 1", "IPv4 address of server 1 in dotted form (192.168.0.10), not a host name; port 2578."},
    {"IP2", S::Setup, G::ResultServers, T::Address, "", Any, -1,
     "Адрес сервера 2", "IPv4-адрес сервера 2 цифрами через точку.",
     "Address of server 2", "IPv4 address of server 2 in dotted form."},
    {"IP3", S::Setup, G::ResultServers, T::Address, "", Any, -1,
     "Адрес сервера 3", "IPv4-адрес сервера 3 цифрами через точку.",
     "Address of server 3", "IPv4 address of server 3 in dotted form."},
    {"VisiTackBar", S::Setup, G::WindowAndLanguage, T::Flag, "0", 0, 1,
     "Скрыть панель задач", "Окно экзамена во весь экран поверх других окон.",
     "Hide the taskbar", "The exam window is full-screen and stays above other windows."},
    {"TaskBar", S::Setup, G::WindowAndLanguage, T::Flag, "0", 0, 1,
     "Переключение задач", "Быстрое переключение задач разрешено (на Linux не действует).",
     "Task switching", "Fast task switching stays on (no effect on Linux)."},
    {"BolNotKnow", S::Setup, G::ScoringAndGrades, T::Flag, "0", 0, 1,
     "Ответ «Не знаю»", "Предлагать ответ «Не знаю»; только тогда читаются ключи RNotKnow… и NotKnow….",
     "Don't-know answer", "A don't-know answer is offered; only then are the RNotKnow… and NotKnow… keys read."},
    {"RNotKnow1", S::Setup, G::ScoringAndGrades, T::Flag, "1", 0, 1,
     "«Не знаю» ничего не даёт", "Правило 1: ответ «Не знаю» не прибавляет процентов. Пока оно включено, правила 2 и 3 не действуют.",
     "Don't-know adds nothing", "Rule 1: a don't-know answer adds nothing. While it is on, rules 2 and 3 do not apply."},
    {"RNotKnow2", S::Setup, G::ScoringAndGrades, T::Flag, "0", 0, 1,
     "За каждое «Не знаю»", "Правило 2: каждый ответ «Не знаю» прибавляет NotKnowPlus процентов, но не выше NotKnowLimit.",
     "Bonus per don't-know", "Rule 2: each don't-know answer adds NotKnowPlus percent, up to NotKnowLimit."},
    {"NotKnowPlus", S::Setup, G::ScoringAndGrades, T::Integer, "5", 0, 100,
     "Прибавка за «Не знаю»", "Процентов за каждый ответ «Не знаю» (правило 2).",
     "Bonus per answer", "Percent added per don't-know answer (rule 2)."},
    {"NotKnowLimit", S::Setup, G::ScoringAndGrades, T::Integer, "60", 0, 100,
     "Предел прибавки", "Выше этого процента правило 2 не поднимает.",
     "Bonus limit", "Rule 2 raises no percentage above this."},
    {"RNotKnow3", S::Setup, G::ScoringAndGrades, T::Flag, "0", 0, 1,
     "Разовая прибавка", "Правило 3 действует, когда правила 1 и 2 выключены; сам флаг ни на что не влияет.",
     "One-off bonus", "Rule 3 applies whenever rules 1 and 2 are off; this flag itself changes nothing."},
    {"NotKnowPlus3", S::Setup, G::ScoringAndGrades, T::Integer, "10", 0, 100,
     "Разовая прибавка, %", "Правило 3: один раз прибавляется столько процентов, есть ли ответы «Не знаю» или нет.",
     "One-off bonus, %", "Rule 3: this many percent are added once, whether or not a don't-know answer was given."},
    {"NotKnowLimit3", S::Setup, G::ScoringAndGrades, T::Integer, "60", 0, 100,
     "Предел разовой прибавки", "Выше этого процента правило 3 не поднимает.",
     "One-off bonus limit", "Rule 3 raises no percentage above this."},
    {"AnsvTm", S::Setup, G::QuestionsAndTiming, T::Integer, "0", 0, 1,
     "Показ времени", "0 — сколько секунд прошло, 1 — сколько осталось.",
     "Time shown", "0: the seconds spent on the answer, 1: the seconds left."},
    {"AnsvTmBol", S::Setup, G::QuestionsAndTiming, T::Flag, "1", 0, 1,
     "Показывать время", "Время ответа видно в заголовке вопроса.",
     "Show the time", "The answer time shows in the question's header."},
    {"NCurr", S::Setup, G::ScoringAndGrades, T::Integer, "5", Any, -1,
     "Шкала оценок", "Записывается в журнал тем; больше ни на что не влияет.",
     "Grade scale", "Written into the subject journal; nothing else uses it."},
    {"TipOc", S::Setup, G::ScoringAndGrades, T::Integer, "0", 0, 255,
     "Без оценки", "0 — прогон оценивается; другое значение — итогов и оценки нет.",
     "No grading", "0: the run is scored and graded; any other value: no score and no grade."},
    {"Oc", S::Setup, G::ScoringAndGrades, T::Text, "", Any, -1,
     "Подпись оценки", "Текст перед оценкой на странице результата.",
     "Grade caption", "Text in front of the grade on the result page."},
    {"O5", S::Setup, G::ScoringAndGrades, T::Text, "", Any, -1,
     "Текст оценки 5", "Как называется оценка 5.", "Text of grade 5", "What grade 5 is called."},
    {"O4", S::Setup, G::ScoringAndGrades, T::Text, "", Any, -1,
     "Текст оценки 4", "Как называется оценка 4.", "Text of grade 4", "What grade 4 is called."},
    {"O3", S::Setup, G::ScoringAndGrades, T::Text, "", Any, -1,
     "Текст оценки 3", "Как называется оценка 3.", "Text of grade 3", "What grade 3 is called."},
    {"O2", S::Setup, G::ScoringAndGrades, T::Text, "", Any, -1,
     "Текст оценки 2", "Как называется оценка 2.", "Text of grade 2", "What grade 2 is called."},
    {"PO5", S::Setup, G::ScoringAndGrades, T::Integer, "80", 0, 100,
     "Порог оценки 5, %", "Наименьший процент для оценки 5.", "Threshold of grade 5, %", "Lowest percentage for grade 5."},
    {"PO4", S::Setup, G::ScoringAndGrades, T::Integer, "60", 0, 100,
     "Порог оценки 4, %", "Наименьший процент для оценки 4.", "Threshold of grade 4, %", "Lowest percentage for grade 4."},
    {"PO3", S::Setup, G::ScoringAndGrades, T::Integer, "40", 0, 100,
     "Порог оценки 3, %", "Наименьший процент для оценки 3; ниже — оценка 2.",
     "Threshold of grade 3, %", "Lowest percentage for grade 3; below it grade 2."},
    {"PO2", S::Setup, G::ScoringAndGrades, T::Integer, "20", 0, 100,
     "Порог оценки 2, %", "Читается, но не используется: всё ниже PO3 — оценка 2.",
     "Threshold of grade 2, %", "Read but unused: every percentage below PO3 is grade 2."},

    // A question section [V{n}].
    {"Form", S::Question, G::Question, T::Integer, "0", 0, 3,
     "Вид страницы", "0 или 1 — текстовые ответы, 2 — ответы-картинки, 3 — вопрос с картинкой и списком ответов.",
     "Layout", "0 or 1: text answers, 2: picture answers, 3: a picture question with a list of answers."},
    {"Vopros", S::Question, G::Question, T::MultiLineText, "", Any, -1,
     "Текст вопроса", "Текст вопроса; &<hr> — перевод строки.", "Question text", "The question; &<hr> breaks the line."},
    {"CorNo", S::Question, G::Question, T::Integer, "1", 1, 5,
     "Верный ответ", "Номер верного ответа по порядку в файле (S1 — 1), от 1 до AllW.",
     "Right answer", "Number of the right answer in file order (S1 is 1), from 1 to AllW."},
    {"AllW", S::Question, G::Question, T::Integer, "2", 1, 5,
     "Число ответов", "Сколько первых ответов делят место и перемешиваются: 1–5, для картинок 1–4.",
     "Number of answers", "How many answers, from S1 on, share the area and are shuffled: 1 to 5, 1 to 4 on picture layouts."},
    {"AR", S::Question, G::Question, T::Flag, "0", 0, 1,
     "Ответы вразброс", "Ответы показываются в случайном порядке.", "Shuffle answers", "The answers are shown in a random order."},
    {"AT", S::Question, G::Question, T::Integer, "0", 0, 86400,
     "Время на ответ, с", "Секунд на ответ, 0 — без ограничения; действует только при YTime=1.",
     "Answer time, s", "Seconds for the answer, 0 for none; enforced only with YTime=1."},
    {"B1", S::Question, G::Question, T::Flag, "1", 0, 1, "Показать ответ 1", "Строка ответа 1 видна.", "Show answer 1", "Answer row 1 is shown."},
    {"B2", S::Question, G::Question, T::Flag, "1", 0, 1, "Показать ответ 2", "Строка ответа 2 видна.", "Show answer 2", "Answer row 2 is shown."},
    {"B3", S::Question, G::Question, T::Flag, "0", 0, 1, "Показать ответ 3", "Строка ответа 3 видна.", "Show answer 3", "Answer row 3 is shown."},
    {"B4", S::Question, G::Question, T::Flag, "0", 0, 1, "Показать ответ 4", "Строка ответа 4 видна.", "Show answer 4", "Answer row 4 is shown."},
    {"B5", S::Question, G::Question, T::Flag, "0", 0, 1, "Показать ответ 5", "Строка ответа 5 видна (только текстовые ответы).", "Show answer 5", "Answer row 5 is shown (text answers only)."},
    {"S1", S::Question, G::Question, T::MultiLineText, "", Any, -1, "Ответ 1", "Текст ответа 1.", "Answer 1", "Text of answer 1."},
    {"S2", S::Question, G::Question, T::MultiLineText, "", Any, -1, "Ответ 2", "Текст ответа 2.", "Answer 2", "Text of answer 2."},
    {"S3", S::Question, G::Question, T::MultiLineText, "", Any, -1, "Ответ 3", "Текст ответа 3.", "Answer 3", "Text of answer 3."},
    {"S4", S::Question, G::Question, T::MultiLineText, "", Any, -1, "Ответ 4", "Текст ответа 4.", "Answer 4", "Text of answer 4."},
    {"S5", S::Question, G::Question, T::MultiLineText, "", Any, -1, "Ответ 5", "Текст ответа 5 (только текстовые ответы).", "Answer 5", "Text of answer 5 (text answers only)."},
    {"P1", S::Question, G::Question, T::Picture, "", Any, -1,
     "Картинка 1", "Картинка ответа 1; при Form=3 — картинка вопроса.", "Picture 1", "Picture of answer 1; with Form=3 the question's picture."},
    {"P2", S::Question, G::Question, T::Picture, "", Any, -1, "Картинка 2", "Картинка ответа 2 (Form=2).", "Picture 2", "Picture of answer 2 (Form=2)."},
    {"P3", S::Question, G::Question, T::Picture, "", Any, -1, "Картинка 3", "Картинка ответа 3 (Form=2).", "Picture 3", "Picture of answer 3 (Form=2)."},
    {"P4", S::Question, G::Question, T::Picture, "", Any, -1, "Картинка 4", "Картинка ответа 4 (Form=2).", "Picture 4", "Picture of answer 4 (Form=2)."},

    // The keys of a [Font<name>] section.
    {"Name", S::FontKey, G::TitleFont, T::Text, "MS Sans Serif", Any, -1, "Шрифт", "Имя шрифта.", "Typeface", "Name of the typeface."},
    {"Style", S::FontKey, G::TitleFont, T::Integer, "0", 0, 15,
     "Начертание", "Сумма: 1 жирный, 2 курсив, 4 подчёркнутый, 8 зачёркнутый.", "Style", "Sum of 1 bold, 2 italic, 4 underline, 8 strike-out."},
    {"Charset", S::FontKey, G::TitleFont, T::Integer, "0", 0, 255,
     "Набор знаков", "0 ANSI, 1 системный, 204 кириллица.", "Charset", "0 ANSI, 1 the system's default, 204 Cyrillic."},
    {"Color", S::FontKey, G::TitleFont, T::Colour, "0", Any, -1,
     "Цвет", "$00BBGGRR (синий, зелёный, красный) или системный цвет, напр. -2147483640.",
     "Colour", "$00BBGGRR (blue, green, red) or a system colour such as -2147483640."},
    {"Pitch", S::FontKey, G::TitleFont, T::Integer, "0", 0, 2,
     "Шаг", "0 по умолчанию, 1 переменный, 2 моноширинный.", "Pitch", "0 the default, 1 variable, 2 fixed."},
    {"Size", S::FontKey, G::TitleFont, T::Integer, "8", 1, 200, "Размер", "Размер в пунктах.", "Size", "Size in points."},
};
// clang-format on

} // namespace

// Turns the row's default from text into a number on each call. The column is text because the
// same field also serves fonts, names and dates, so the result is meaningful only for rows whose
// default is a whole number: PO5 has "80" and gives 80, while "MS Sans Serif,0,0,-2147483640,0,10"
// has no sensible integer form. The row's type is not checked here; choosing a suitable key is up
// to the caller.
int32_t ExamKey::IntegerDefault() const {
    // Set before the parse so that the function returns a defined number even if ParseInteger
    // stores nothing.
    int32_t value = 0;
    // The outcome of the parse is not passed on, so a caller cannot tell a default of "0" from a 0
    // that was merely left standing. A default mistyped in the table would therefore not be
    // reported at this point.
    ParseInteger(Default, value);
    return value;
}

// Gives a view of the table itself, not a copy. The rows live as long as the program, so the span
// and pointers to its elements may be kept. The order is that of the table, and rows of one scope
// are not all adjacent: the FontSection rows stand between the Setup rows Surname and SaveJuornal.
// Code that wants one scope or group has to filter the whole span instead of stopping at the first
// row that differs.
std::span<const ExamKey> ExamKeys() {
    // The span takes its length from the array type, so an added or removed row needs no count to
    // be changed elsewhere.
    return Table;
}

// The lookup for names that may be unknown, such as those found in an exam's text. Letter case is
// ignored, so "allz" in the scope Setup finds the row AllZ. The scope must match as well: "AllZ"
// looked up as a Question key finds nothing. The pointer leads into the constant table, so it
// stays valid and must not be deleted.
const ExamKey* FindExamKey(KeyScope scope, std::string_view name) {
    // The first match wins. Two rows of one scope must therefore not have names that differ only
    // in letter case: this search would always return the earlier one, while DescribedKey, which
    // compares exactly, could return the later one, and the two lookups would disagree about
    // default and range.
    for (const ExamKey& key : Table)
        if (key.Scope == scope && EqualsNoCase(key.Name, name))
            return &key;
    // An ordinary result rather than an error, so each caller has to test for null before using
    // the row.
    return nullptr;
}

// The lookup for names written in the program's own code, where a missing row is a programming
// mistake. Unlike FindExamKey it compares letter case exactly: "AllZ" in Setup is found, "allz"
// raises the exception. It returns a reference, which cannot stand for "not found", so callers use
// the row without a test. A key that is renamed or moved to another scope in the table must be
// changed in the same way wherever it is read through the functions below.
const ExamKey& DescribedKey(KeyScope scope, std::string_view name) {
    for (const ExamKey& key : Table)
        if (key.Scope == scope && name == key.Name)
            return key;
    // Reached for a misspelt name and also for a right name under the wrong scope, such as AllZ
    // with Question. The message gives the name but not the scope, so check both when it appears.
    // The contents of an exam cannot lead here, because the section being read plays no part in
    // this search.
    throw std::logic_error("the key table does not describe the key " + std::string(name));
}

// Reads a key as text, with the table's default as the fallback, so the caller supplies none. For
// FontRes in Setup the fallback is "MS Sans Serif,0,0,-2147483640,0,10"; for TopEdit it is an
// empty text. The caller must pass the section that belongs to the scope, since the two are not
// compared: the scope selects only the row, and the lines searched are those of `section`. A key
// without a row raises std::logic_error even if the section contains it.
std::string ReadKeyString(const TextLines& section, KeyScope scope, std::string_view name) {
    const ExamKey& key = DescribedKey(scope, name);
    return ReadString(section, key.Name, key.Default);
}

// Reads a key as a number with the row's default as the fallback. For a question section without
// any keys the fallbacks fit together: AllW is 2, CorNo is 1 and AT is 0, which means two answers,
// the first one right and no time limit. Changing one of these defaults in the table affects every
// exam that leaves the key out, so related rows should be changed together.
int32_t ReadKeyInteger(const TextLines& section, KeyScope scope, std::string_view name) {
    const ExamKey& key = DescribedKey(scope, name);
    // Only the name and the default are handed on; the row's minimum and maximum are not. A caller
    // that relies on the range, for instance on CorNo lying between 1 and 5 before using it as an
    // index, has to limit the value itself.
    return ReadInteger(section, key.Name, key.IntegerDefault());
}

// Reads a yes/no key with the row's default as the fallback. Defaults differ from flag to flag, so
// a key left out does not simply mean "off": SaveJuornal and DublPwrd fall back to true, YTime and
// AnRand to false.
bool ReadKeyFlag(const TextLines& section, KeyScope scope, std::string_view name) {
    const ExamKey& key = DescribedKey(scope, name);
    // The default is stored as text like the others, so it goes through the integer form first:
    // "1" becomes 1 and then true, "0" becomes 0 and then false. Any other nonzero default would
    // also count as true.
    return ReadFlag(section, key.Name, key.IntegerDefault() != 0);
}

// Reads a whole font section instead of a single key, so it takes the complete exam text and not
// one section's lines. `sectionName` is the full name as in the table, "FontCEdit" and not
// "CEdit"; any other spelling raises std::logic_error. `font` is passed on as the caller filled
// it, with nothing reset here. That matters because the table describes a chain: a missing
// [FontCEdit] takes the top line's font, a missing [FontButEdit] the subject's, and a missing
// [FontJobEdit] the bottom line's.
void ReadKeyFontSection(const TextLines& examText, std::string_view sectionName, FontSpec& font) {
    // The view refers to the name stored in the constant table, not to the argument, so it remains
    // valid for the call below.
    const std::string_view name = DescribedKey(KeyScope::FontSection, sectionName).Name;
    // Cuts off the four letters "Font", because ReadFontSection is given the name without them:
    // "FontTopStr" becomes "TopStr" and "FontJobEdit" becomes "JobEdit". Each row of the scope
    // FontSection must therefore begin with "Font". A name with another beginning would lose its
    // first four letters, and one shorter than four would make substr raise std::out_of_range.
    ReadFontSection(examText, name.substr(4), font);
}

// Gives the Russian heading of a group of keys. The pointer refers to a string literal, so it is
// never null, needs no release and may be kept. GroupLabelEn is its English counterpart with the
// same cases, and a new group needs an entry in both; otherwise its heading would be empty in one
// language and present in the other.
const char* GroupLabelRu(KeyGroup group) {
    // There is no default label, so a compiler that checks switches over enumerations can point
    // out a group that was added without a heading.
    switch (group) {
    case G::TitlePage:
        return "Титульная страница";
    case G::Registration:
        return "Регистрация";
    case G::QuestionsAndTiming:
        return "Вопросы и время";
    case G::ScoringAndGrades:
        return "Баллы и оценки";
    case G::JournalsAndShare:
        return "Журналы и сетевой ресурс";
    case G::ResultServers:
        return "Серверы результатов";
    case G::WindowAndLanguage:
        return "Окно и язык";
    case G::Question:
        return "Вопрос";
    case G::TitleFont:
        return "Шрифты титула";
    }
    // Reached only for a value without a case above, such as a number cast to KeyGroup. An empty
    // text lets callers print the result without testing for null.
    return "";
}

// Chosen by calling this function instead of GroupLabelRu; neither takes a language argument, so
// the caller decides which language applies. The texts are meant for display, and the group itself
// should be compared by its KeyGroup value, so that a reworded heading changes nothing else.
const char* GroupLabelEn(KeyGroup group) {
    switch (group) {
    case G::TitlePage:
        return "Title page";
    case G::Registration:
        return "Registration";
    case G::QuestionsAndTiming:
        return "Questions and timing";
    case G::ScoringAndGrades:
        return "Scoring and grades";
    case G::JournalsAndShare:
        return "Journals and share";
    case G::ResultServers:
        return "Result servers";
    case G::WindowAndLanguage:
        return "Window and language";
    case G::Question:
        return "Question";
    case G::TitleFont:
        return "Title fonts";
    }
    // Keeps the same promise as the Russian version: a value without a case gives an empty text,
    // never null.
    return "";
}

} // namespace kavro
