/*
 * Keeps one table of language keys with readable UTF-8 defaults and derives from it the key list,
 * the default interface texts and the default control captions. The table is converted to
 * Windows-1251 once, on the first call of LanguageKeys(), and both default builders read that
 * converted list instead of the table. Each row's use decides which builder takes its text:
 * captions go to the control captions, unused keys to neither, the rest to the interface texts.
 * One message has no key, so it bypasses the table and is converted separately. No call order is
 * needed, since the shared lists are built on demand.
 */
#include "texts/InterfaceTexts.h"

#include "texts/Cp1251.h"

#include <QString>

namespace kavro {

namespace {

using Use = LanguageKey::KeyUse;
using IT = InterfaceTexts;
using CC = ControlCaptions;

// One row of the table, filled by position. Key and Utf8Default have the same type, so swapping
// these two in a row still compiles; the two member pointers have different types, so swapping a
// filled one does not.
struct KeySource {
    // Points at a string literal, so copying the bare pointer into a LanguageKey is enough: the
    // characters live as long as the program.
    const char* Key;
    // Must be UTF-8 and use only characters that Windows-1251 has, because the conversion writes
    // '?' for others and nobody here asks whether that happened.
    const char* Utf8Default; // kept readable here; stored as Windows-1251
    // Decides which pointer below may be followed: Text needs a filled Text pointer, Caption a
    // filled Caption pointer, and the remaining uses leave both null.
    LanguageKey::KeyUse Use;
    // Pointer to member: it names a field, not an object, so the same row can fill whichever
    // InterfaceTexts a caller applies it to.
    std::string IT::*Text;
    // The same for the registration page's captions, a separate struct and hence a separate
    // pointer type.
    std::string CC::*Caption;
};

// In the order of the shipped language file.
const KeySource Keys[] = {
    {"U_LABGRUPPMEKV", "Группа (класс, организация)", Use::Caption, nullptr, &CC::U_LABGRUPPMEKV},
    {"U_LABFIOMEKV", "Фамилия, Инициалы", Use::Caption, nullptr, &CC::U_LABFIOMEKV},
    {"U_LABPASSWORDKV", "Введите пароль", Use::Caption, nullptr, &CC::U_LABPASSWORDKV},
    {"U_LABOPISANIEKV",
     "В списках данных об экзамениуемых введите или выберите:  Вашу группу (класс или организацию) и Ваши "
     "фамилию и имя.",
     Use::Caption, nullptr, &CC::U_LABOPISANIEKV},
    {"U_GRPGRUPPFIO", "Данные об экзаменуемому", Use::Caption, nullptr, &CC::U_GRPGRUPPFIO},

    {"U_LMASKRESULT", "Вопрос %d из %d", Use::Text, &IT::U_LMASKRESULT, nullptr},
    {"U_LABDATEKV", "Сегодня - dddd, d mmmm yyyy", Use::Text, &IT::U_LABDATEKV, nullptr},
    {"U_BUTNEXT", "Далее>>", Use::Text, &IT::U_BUTNEXT, nullptr},
    {"U_BUTEXIT", "Конец", Use::Text, &IT::U_BUTEXIT, nullptr},
    {"U_TANSV0", "Текущее время ответа %d сек.", Use::Text, &IT::U_TANSV0, nullptr},
    {"U_TANSV1", "Осталось %d сек.", Use::Text, &IT::U_TANSV1, nullptr},
    {"M_NOTKNOWW", "Не знаю", Use::DontKnow, nullptr, nullptr},
    {"RSNOTKNOWW", "Не знаю", Use::DontKnow, nullptr, nullptr},
    {"U_REPORTBUTTON1", "Подробно...", Use::Text, &IT::U_REPORTBUTTON1, nullptr},
    {"U_REPORTSAVE", "Сохранить", Use::Text, &IT::U_REPORTSAVE, nullptr},
    {"U_PLZWAIT", "Подождите пожалуйста!", Use::Text, &IT::U_PLZWAIT, nullptr},

    {"U_ERROR", "Ошибка", Use::Text, &IT::U_ERROR, nullptr},
    {"U_WARNING", "Внимание", Use::Text, &IT::U_WARNING, nullptr},
    {"U_LABNOTGRUPPKV", "Не введены данные по группе.", Use::Text, &IT::U_LABNOTGRUPPKV, nullptr},
    {"U_NOPASSW", "Не введен пароль!", Use::Text, &IT::U_NOPASSW, nullptr},
    {"U_NOTPASSWORD", "Введен неверный пароль. Повторите ввод.", Use::Text, &IT::U_NOTPASSWORD, nullptr},
    {"U_YESPASSW", "Введенный пароль уже зарегистрирован в системе. Повторите ввод.", Use::Text, &IT::U_YESPASSW,
     nullptr},
    {"U_DLDPASSW", "Подтверждение пароля", Use::Text, &IT::U_DLDPASSW, nullptr},
    {"U_DLDPASSWEDIT", "Введите свой пароль", Use::Text, &IT::U_DLDPASSWEDIT, nullptr},
    {"U_DLGEXITPROGRAMM", "Закончить работу с программой?", Use::Text, &IT::U_DLGEXITPROGRAMM, nullptr},
    {"U_ERRORNONETDB", "Сетевой ресурс недоступен. Нет доступа к сети. Программа будет закрыта.", Use::Text,
     &IT::U_ERRORNONETDB, nullptr},
    // Keys of this program's own: the registration page's lists could not be read.
    {"U_JOURNALBUSY",
     "Не удалось прочитать журнал результатов: он занят другой рабочей станцией или недоступен. Списки групп и фамилий "
     "пусты, введите данные вручную.",
     Use::Text, &IT::U_JOURNALBUSY, nullptr},
    {"U_LISTBUSY",
     "Не удалось прочитать список экзаменуемых: он занят или недоступен. Списки групп и фамилий пусты; попробуйте "
     "начать заново немного позже.",
     Use::Text, &IT::U_LISTBUSY, nullptr},
    // ...the password register does not read as one, and characters a register line cannot hold.
    // ...the exam needs a service this workstation lacks.
    {"U_NOJOURNALS", "Экзамен ведёт журналы, но эта программа не может их записывать. Экзамен не будет запущен.",
     Use::Text, &IT::U_NOJOURNALS, nullptr},
    {"U_NOPASSWORDCHECK", "Экзамен требует пароли, но эта программа не может их проверять. Экзамен не будет запущен.",
     Use::Text, &IT::U_NOPASSWORDCHECK, nullptr},
    {"U_PWLBUSY",
     "Файл паролей %s занят другой рабочей станцией или недоступен. Пароль проверить нельзя: попробуйте ещё раз "
     "немного позже.",
     Use::Text, &IT::U_PWLBUSY, nullptr},
    {"U_PWLNOTREGISTER",
     "Файл паролей %s не читается как реестр паролей (он повреждён или записан другим ключом). Пароль проверить "
     "нельзя: обратитесь к администратору.",
     Use::Text, &IT::U_PWLNOTREGISTER, nullptr},
    {"U_NAMECHARS", "В фамилии и имени нельзя использовать символ \"@\" и переводы строки.", Use::Text,
     &IT::U_NAMECHARS, nullptr},
    {"U_PASSWCHARS", "В пароле нельзя использовать символ \"@\" и переводы строки.", Use::Text, &IT::U_PASSWCHARS,
     nullptr},
    // ...a run's records could not be written or read: the supervisor is told.
    {"U_RESULTKEPT",
     "Результат экзамена не удалось записать в журнал. Он сохранён на этой "
     "рабочей станции и будет записан при следующем запуске программы или "
     "после следующего экзамена. Сообщите об этом преподавателю.",
     Use::Text, &IT::U_RESULTKEPT, nullptr},
    {"U_RESULTFORSHARE",
     "Сервер журналов не отвечает. Результаты экзаменов записываются в журнал этой "
     "рабочей станции и будут переданы в журнал на сервере, как только он ответит. "
     "Сообщите об этом преподавателю.",
     Use::Text, &IT::U_RESULTFORSHARE, nullptr},
    {"U_RESULTKEPTFORACCOUNT",
     "Результат экзамена не удалось записать в журнал. Он сохранён в папке %s "
     "этой учётной записи и будет записан только при следующем запуске программы "
     "под этой же учётной записью. Сообщите об этом преподавателю: файл записи "
     "можно перенести в папку inprogress каталога программы.",
     Use::Text, &IT::U_RESULTKEPTFORACCOUNT, nullptr},
    {"U_REPORTNOTSAVED",
     "Файл отчёта не удалось записать. Результат записан в журнал без "
     "отчёта. Сообщите об этом преподавателю.",
     Use::Text, &IT::U_REPORTNOTSAVED, nullptr},
    {"U_RECORDSASIDE",
     "Не удалось прочитать записи незавершённых экзаменов: %s. Они "
     "перенесены в папку inprogress/damaged журналов.",
     Use::Text, &IT::U_RECORDSASIDE, nullptr},

    {"U_RESST", "Вы ответили правильно на %d процентов ответов", Use::Text, &IT::U_RESST, nullptr},
    {"M_RAPORTALLQU", "Всего вопросов в экзамене:", Use::Text, &IT::M_RAPORTALLQU, nullptr},
    {"U_REPORTALL", "Всего:", Use::Text, &IT::U_REPORTALL, nullptr},
    {"U_REPORTQ5", "правильных ответов", Use::Text, &IT::U_REPORTQ5, nullptr},
    {"U_REPORTQ2", "неправильных ответов", Use::Text, &IT::U_REPORTQ2, nullptr},
    {"M_RAPORTOCN", "Ответов \"Незнаю\"", Use::Text, &IT::M_RAPORTOCN, nullptr},
    {"U_ALLTIMEEXAM", "Общее время экзамена", Use::Text, &IT::U_ALLTIMEEXAM, nullptr},
    {"U_ALLTIMEQ", "Общее время ответов", Use::Text, &IT::U_ALLTIMEQ, nullptr},
    {"U_TIMEQ1", "Время на ответ", Use::Text, &IT::U_TIMEQ1, nullptr},
    {"M_RAPORTEXAM", "Экзамен", Use::Text, &IT::M_RAPORTEXAM, nullptr},
    {"M_SETEXDATETIME", "Дата и время экзамена", Use::Text, &IT::M_SETEXDATETIME, nullptr},
    {"M_RAPORTAUTHOR", "Автор:", Use::Text, &IT::M_RAPORTAUTHOR, nullptr},
    {"RSEXAMINED", "Экзаменуемый", Use::Text, &IT::RSEXAMINED, nullptr},
    {"RSGRUPP", "Группа", Use::Text, &IT::RSGRUPP, nullptr},
    {"M_RAPORTLIMITTIME", "Временное ограничение на ответы", Use::Text, &IT::M_RAPORTLIMITTIME, nullptr},
    {"M_RAPORTYES", "Разрешен", Use::Text, &IT::M_RAPORTYES, nullptr},
    {"M_RAPORTNO", "Не разрешен", Use::Text, &IT::M_RAPORTNO, nullptr},
    {"M_SETEXRAPORT", "Вывод результатов ответов на экзамен", Use::Text, &IT::M_SETEXRAPORT, nullptr},
    {"M_SETEX1RES0", "Все ответы", Use::ReportKindName, nullptr, nullptr},
    {"U_LABELQUESTION", "Вопрос", Use::Text, &IT::U_LABELQUESTION, nullptr},
    {"M_RAPORTOPISQUE", "Вопрос:", Use::Text, &IT::M_RAPORTOPISQUE, nullptr},
    {"U_REPQ", "Ответы:", Use::Text, &IT::U_REPQ, nullptr},
    {"U_REP0", "Правильный:", Use::Text, &IT::U_REP0, nullptr},
    {"U_REP1", "Выбранный :", Use::Text, &IT::U_REP1, nullptr},
    {"U_REPORTQVEST", "Ответ:", Use::Text, &IT::U_REPORTQVEST, nullptr},
    {"U_REPORTYES", "верен", Use::Text, &IT::U_REPORTYES, nullptr},
    {"U_REPORTNOT", "неверен", Use::Text, &IT::U_REPORTNOT, nullptr},
    // A key of this program's own: the report's line for a question whose time ran out unanswered.
    {"U_REPORTTIMEOUT", "Время ответа истекло", Use::Text, &IT::U_REPORTTIMEOUT, nullptr},
    // Keys of this program's own: the keys an examinee without a mouse uses, on the line at the bottom.
    {"U_KEYSNEXT", "Enter - далее", Use::Text, &IT::U_KEYSNEXT, nullptr},
    {"U_KEYSREGISTRATION", "Enter - к следующему полю, в последнем поле - далее", Use::Text, &IT::U_KEYSREGISTRATION,
     nullptr},
    {"U_KEYSQUESTION", "Стрелки вверх и вниз - выбор ответа, Enter - ответить, F3 - рисунок крупно", Use::Text,
     &IT::U_KEYSQUESTION, nullptr},

    {"U_INFORMATION", "Информация", Use::Unused, nullptr, nullptr},
    {"U_DLGREGFILEFKV", "Произвести регистрацию расширения .%s за файлом %s расположенного в %s ?", Use::Unused,
     nullptr, nullptr},
    {"U_ERRORNOGRAPHFILE", "Графический файл %s не найден", Use::Unused, nullptr, nullptr},
    {"M_RAPORTTIPSPISOK0", "с возможностью ввода и выбора из списка", Use::Unused, nullptr, nullptr},
    {"M_RAPORTTIPSPISOK1", "только из списка", Use::Unused, nullptr, nullptr},
    {"M_RAPORTTRUESAVEDB", "Сохранение результатов экзамена в базе данных", Use::Unused, nullptr, nullptr},
    {"M_RAPORTSETUPOPISANIE", "Описание установок для определения результатов экзамена", Use::Unused, nullptr, nullptr},
    {"M_RAPORTSETUPOSNOVN", "Основное описание:", Use::Unused, nullptr, nullptr},
    {"M_RAPORTPRROCOC", "Процент оценки", Use::Unused, nullptr, nullptr},
    {"M_RAPORTOFOPIS", "С описанием", Use::Unused, nullptr, nullptr},
    {"M_RAPORTOFOPISKVU", "Описание вопросов экзамена.", Use::Unused, nullptr, nullptr},
    {"M_RAPORTOUESTIP", "Тип вопроса - %d", Use::Unused, nullptr, nullptr},
    {"M_RAPORTPOAYSNQUE", "Пояснение к вопросу :", Use::Unused, nullptr, nullptr},
    {"M_RAPORTOC5", "Правильный", Use::Unused, nullptr, nullptr},
    {"M_RAPORTOC2", "Неправильный", Use::Unused, nullptr, nullptr},
    {"M_RAPORTVSEGOQUE", "Всего возможных ответов:", Use::Unused, nullptr, nullptr},
    {"U_REP2", "Выбранный правильный:", Use::Unused, nullptr, nullptr},
};

// The default for NoExamineeText, the field that no row of the table points at; without this
// constant it would stay empty.
const char* const NoExamineeUtf8 = "Не введены данные по экзаменуемому.";

// Goes through QString because the code page conversion takes Unicode. "Ошибка" is 12 bytes in
// UTF-8 and comes back as 6, one per letter; ASCII such as "%d" keeps its bytes, so placeholders
// survive.
std::string Cp1251(const char* utf8) {
    // The `ok` argument is left out, so an unmappable character in a default shows up only as a
    // '?' in the text.
    return ToCp1251(QString::fromUtf8(utf8));
}

} // namespace

// Callers share one list through a reference that stays valid until the program ends, so pointers
// and references to its entries can be kept.
const std::vector<LanguageKey>& LanguageKeys() {
    // A function-local static is initialized on first use, and once even when threads arrive
    // together. The initializer must not lead back to LanguageKeys(), since re-entering it while
    // it runs is undefined.
    static const std::vector<LanguageKey> keys = [] {
        std::vector<LanguageKey> out;
        // Walks the table front to back, so the list keeps the order of the rows; unused keys are
        // carried over too.
        for (const KeySource& k : Keys)
            out.push_back(LanguageKey{k.Key, Cp1251(k.Utf8Default), k.Use, k.Text, k.Caption});
        return out;
    }();
    return keys;
}

// Returns a copy, so a caller can overwrite fields with texts from a language source without
// touching the defaults that the next call returns.
InterfaceTexts DefaultInterfaceTexts() {
    // Assembled once and then only copied; building it also triggers the conversion of the key
    // list if nothing has asked for it yet.
    static const InterfaceTexts defaults = [] {
        InterfaceTexts texts;
        // M_NOTKNOWW and RSNOTKNOWW both write RSNOTKNOWW, and the later row wins. Their defaults
        // are equal, "Не знаю", so the order has no effect unless one of them is changed.
        for (const LanguageKey& k : LanguageKeys()) {
            // The use is checked before the pointer is followed: applying a null member pointer,
            // as rows of the other uses hold, is undefined. Caption and Unused rows match no
            // branch and are passed over.
            if (k.Use == Use::Text)
                texts.*k.Text = k.DefaultText;
            else if (k.Use == Use::DontKnow)
                texts.RSNOTKNOWW = k.DefaultText;
            else if (k.Use == Use::ReportKindName)
                texts.M_SETEX1RES = k.DefaultText;
        }
        // Set after the loop by hand, as no key leads to this field.
        texts.NoExamineeText = Cp1251(NoExamineeUtf8);
        return texts;
    }();
    return defaults;
}

// Builds a fresh struct on every call, but without converting anything again: the texts are copied
// from the list that is already in Windows-1251.
ControlCaptions DefaultControlCaptions() {
    ControlCaptions captions;
    // Takes just the Caption rows, the ones whose Caption pointer is set. A field added to
    // ControlCaptions stays empty here until the table has a row pointing at it.
    for (const LanguageKey& k : LanguageKeys())
        if (k.Use == Use::Caption)
            captions.*k.Caption = k.DefaultText;
    return captions;
}

} // namespace kavro
