#!/usr/bin/env python3
"""Writes data/Language.fll: section [0] Russian (the built-in texts), section [1] English.

The file is Windows-1251 with CR LF line ends. Run from the source root after changing a text."""

import pathlib

# key, Russian, English
TEXTS = [
    ("U_LABGRUPPMEKV", "Группа (класс, организация)", "Group (class, organisation)"),
    ("U_LABFIOMEKV", "Фамилия, Инициалы", "Surname, initials"),
    ("U_LABPASSWORDKV", "Введите пароль", "Enter your password"),
    ("U_LABOPISANIEKV",
     "В списках данных об экзамениуемых введите или выберите:  Вашу группу (класс или организацию) и Ваши фамилию и имя.",
     "In the lists of examinees enter or choose:  your group (class or organisation) and your surname and name."),
    ("U_GRPGRUPPFIO", "Данные об экзаменуемому", "About the examinee"),
    ("U_LMASKRESULT", "Вопрос %d из %d", "Question %d of %d"),
    # Every Latin letter of the date line may be a pattern letter, so the English line is the pattern alone.
    ("U_LABDATEKV", "Сегодня - dddd, d mmmm yyyy", "dddd, d mmmm yyyy"),
    ("U_BUTNEXT", "Далее>>", "Next>>"),
    ("U_BUTEXIT", "Конец", "Finish"),
    ("U_TANSV0", "Текущее время ответа %d сек.", "Time spent on this answer: %d s"),
    ("U_TANSV1", "Осталось %d сек.", "Time left: %d s"),
    ("M_NOTKNOWW", "Не знаю", "I don't know"),
    ("RSNOTKNOWW", "Не знаю", "I don't know"),
    ("U_REPORTBUTTON1", "Подробно...", "Details..."),
    ("U_REPORTSAVE", "Сохранить", "Save"),
    ("U_PLZWAIT", "Подождите пожалуйста!", "Please wait!"),
    ("U_ERROR", "Ошибка", "Error"),
    ("U_WARNING", "Внимание", "Warning"),
    ("U_LABNOTGRUPPKV", "Не введены данные по группе.", "No group has been entered."),
    ("U_NOPASSW", "Не введен пароль!", "No password has been entered!"),
    ("U_NOTPASSWORD", "Введен неверный пароль. Повторите ввод.", "The password is wrong. Please enter it again."),
    ("U_YESPASSW", "Введенный пароль уже зарегистрирован в системе. Повторите ввод.",
     "This password is already registered. Please enter another one."),
    ("U_DLDPASSW", "Подтверждение пароля", "Password confirmation"),
    ("U_DLDPASSWEDIT", "Введите свой пароль", "Enter your password"),
    ("U_DLGEXITPROGRAMM", "Закончить работу с программой?", "Quit the program?"),
    ("U_ERRORNONETDB", "Сетевой ресурс недоступен. Нет доступа к сети. Программа будет закрыта.",
     "The network resource is unavailable. There is no network access. The program will close."),
    ("U_JOURNALBUSY", "Не удалось прочитать журнал результатов: он занят другой рабочей станцией или недоступен. Списки групп и фамилий пусты, введите данные вручную.",
     "The result journal could not be read: another workstation holds it, or it cannot be reached. The lists of groups and names are empty; please type your data."),
    ("U_LISTBUSY", "Не удалось прочитать список экзаменуемых: он занят или недоступен. Списки групп и фамилий пусты; попробуйте начать заново немного позже.",
     "The list of examinees could not be read: it is held or cannot be reached. The lists of groups and names are empty; please try again a little later."),
    ("U_NOJOURNALS", "Экзамен ведёт журналы, но эта программа не может их записывать. Экзамен не будет запущен.",
     "The exam keeps journals, but this program cannot write them. The exam will not start."),
    ("U_NOPASSWORDCHECK", "Экзамен требует пароли, но эта программа не может их проверять. Экзамен не будет запущен.",
     "The exam asks for passwords, but this program cannot check them. The exam will not start."),
    ("U_PWLBUSY", "Файл паролей %s занят другой рабочей станцией или недоступен. Пароль проверить нельзя: попробуйте ещё раз немного позже.",
     "The password file %s is held by another workstation or cannot be read. The password cannot be checked: please try again a little later."),
    ("U_PWLNOTREGISTER", "Файл паролей %s не читается как реестр паролей (он повреждён или записан другим ключом). Пароль проверить нельзя: обратитесь к администратору.",
     "The password file %s does not read as a password register (it is damaged or written with another key). The password cannot be checked: ask the administrator."),
    ("U_NAMECHARS", "В фамилии и имени нельзя использовать символ \"@\" и переводы строки.",
     "A name may not contain the character \"@\" or line breaks."),
    ("U_PASSWCHARS", "В пароле нельзя использовать символ \"@\" и переводы строки.",
     "A password may not contain the character \"@\" or line breaks."),
    ("U_RESULTKEPT", "Результат экзамена не удалось записать в журнал. Он сохранён на этой рабочей станции и будет записан при следующем запуске программы или после следующего экзамена. Сообщите об этом преподавателю.",
     "The result of the exam could not be written to the journal. It is kept on this workstation and will be written at the next start of the program or after the next exam. Please tell the supervisor."),
    ("U_REPORTNOTSAVED", "Файл отчёта не удалось записать. Результат записан в журнал без отчёта. Сообщите об этом преподавателю.",
     "The report file could not be written. The result was written to the journal without a report. Please tell the supervisor."),
    ("U_RECORDSASIDE", "Не удалось прочитать записи незавершённых экзаменов: %s. Они перенесены в папку inprogress/damaged журналов.",
     "The records of unfinished exams could not be read: %s. They were moved to the folder inprogress/damaged of the journals."),
    ("U_RESST", "Вы ответили правильно на %d процентов ответов", "You answered %d percent of the questions correctly"),
    ("M_RAPORTALLQU", "Всего вопросов в экзамене:", "Questions in the exam:"),
    ("U_REPORTALL", "Всего:", "Total:"),
    ("U_REPORTQ5", "правильных ответов", "right answers"),
    ("U_REPORTQ2", "неправильных ответов", "wrong answers"),
    ("M_RAPORTOCN", "Ответов \"Незнаю\"", "\"I don't know\" answers"),
    ("U_ALLTIMEEXAM", "Общее время экзамена", "Time allowed for the exam"),
    ("U_ALLTIMEQ", "Общее время ответов", "Total answering time"),
    ("U_TIMEQ1", "Время на ответ", "Answering time"),
    ("M_RAPORTEXAM", "Экзамен", "Exam"),
    ("M_SETEXDATETIME", "Дата и время экзамена", "Date and time of the exam"),
    ("M_RAPORTAUTHOR", "Автор:", "Author:"),
    ("RSEXAMINED", "Экзаменуемый", "Examinee"),
    ("RSGRUPP", "Группа", "Group"),
    ("M_RAPORTLIMITTIME", "Временное ограничение на ответы", "Time limit for answers"),
    ("M_RAPORTYES", "Разрешен", "On"),
    ("M_RAPORTNO", "Не разрешен", "Off"),
    ("M_SETEXRAPORT", "Вывод результатов ответов на экзамен", "Answers shown in the report"),
    ("M_SETEX1RES0", "Все ответы", "All answers"),
    # Names of the other report kinds; the program falls back to the kind 0 name when one is missing.
    ("M_SETEX1RES1", "Правильные и выбранные ответы", "Right and chosen answers"),
    ("M_SETEX1RES2", "Только правильные ответы", "Right answers only"),
    ("M_SETEX1RES3", "Только неправильные ответы", "Wrong answers only"),
    ("U_LABELQUESTION", "Вопрос", "Question"),
    ("M_RAPORTOPISQUE", "Вопрос:", "Question:"),
    ("U_REPQ", "Ответы:", "Answers:"),
    ("U_REP0", "Правильный:", "Right:"),
    ("U_REP1", "Выбранный :", "Chosen :"),
    ("U_REPORTQVEST", "Ответ:", "Answer:"),
    ("U_REPORTYES", "верен", "right"),
    ("U_REPORTNOT", "неверен", "wrong"),
    ("U_REPORTTIMEOUT", "Время ответа истекло", "The time for the answer ran out"),
    ("U_KEYSNEXT", "Enter - далее", "Enter: next"),
    ("U_KEYSREGISTRATION", "Enter - к следующему полю, в последнем поле - далее",
     "Enter: to the next field, from the last field on"),
    ("U_KEYSQUESTION", "Стрелки вверх и вниз - выбор ответа, Enter - ответить, F3 - рисунок крупно",
     "Arrow keys up and down: choose an answer; Enter: answer; F3: the picture enlarged"),
    ("U_INFORMATION", "Информация", "Information"),
    ("U_DLGREGFILEFKV", "Произвести регистрацию расширения .%s за файлом %s расположенного в %s ?",
     "Register the extension .%s for the file %s located in %s ?"),
    ("U_ERRORNOGRAPHFILE", "Графический файл %s не найден", "Picture file %s not found"),
    ("M_RAPORTTIPSPISOK0", "с возможностью ввода и выбора из списка", "typed in or chosen from the list"),
    ("M_RAPORTTIPSPISOK1", "только из списка", "from the list only"),
    ("M_RAPORTTRUESAVEDB", "Сохранение результатов экзамена в базе данных", "Saving the exam results in the database"),
    ("M_RAPORTSETUPOPISANIE", "Описание установок для определения результатов экзамена",
     "Settings used to determine the exam result"),
    ("M_RAPORTSETUPOSNOVN", "Основное описание:", "Main description:"),
    ("M_RAPORTPRROCOC", "Процент оценки", "Percentage for the grade"),
    ("M_RAPORTOFOPIS", "С описанием", "With description"),
    ("M_RAPORTOFOPISKVU", "Описание вопросов экзамена.", "Description of the exam questions."),
    ("M_RAPORTOUESTIP", "Тип вопроса - %d", "Question type - %d"),
    ("M_RAPORTPOAYSNQUE", "Пояснение к вопросу :", "Explanation of the question :"),
    ("M_RAPORTOC5", "Правильный", "Right"),
    ("M_RAPORTOC2", "Неправильный", "Wrong"),
    ("M_RAPORTVSEGOQUE", "Всего возможных ответов:", "Possible answers in total:"),
    ("U_REP2", "Выбранный правильный:", "Chosen right:"),
]


def section(number, column, charset):
    lines = [f"[{number}]", f"U_CHARSET={charset}"]
    lines += [f"{key}={texts[column]}" for key, *texts in TEXTS]
    return lines


def main():
    lines = section(0, 0, 204) + [""] + section(1, 1, 0)
    out = pathlib.Path(__file__).resolve().parent.parent / "data" / "Language.fll"
    out.write_bytes(("\r\n".join(lines) + "\r\n").encode("cp1251"))


if __name__ == "__main__":
    main()
