<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="en">
<context>
    <name>Results</name>
    <message>
        <source>all subjects</source>
        <translation>все предметы</translation>
    </message>
    <message>
        <source>Grades (%1 runs)</source>
        <translation>Оценки (прохождений: %1)</translation>
    </message>
    <message>
        <source>Runs</source>
        <translation>Прохождения</translation>
    </message>
    <message>
        <source>not finished</source>
        <translation>не закончено</translation>
    </message>
    <message>
        <source>Answers per question</source>
        <translation>Ответы по вопросам</translation>
    </message>
    <message>
        <source>Answers per question: %1</source>
        <translation>Ответы по вопросам: %1</translation>
    </message>
    <message>
        <source>right</source>
        <translation>верно</translation>
    </message>
    <message>
        <source>wrong</source>
        <translation>неверно</translation>
    </message>
    <message>
        <source>don&apos;t know</source>
        <translation>не знаю</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>не удаётся записать %1: %2</translation>
    </message>
    <message>
        <source>Class sheet</source>
        <translation>Ведомость группы</translation>
    </message>
    <message>
        <source>cannot write %1</source>
        <translation>не удаётся записать %1</translation>
    </message>
    <message>
        <source>cannot create %1</source>
        <translation>не удаётся создать %1</translation>
    </message>
    <message>
        <source>Questions</source>
        <translation>Вопросы</translation>
    </message>
    <message>
        <source>Subject</source>
        <translation>Предмет</translation>
    </message>
    <message>
        <source>Question</source>
        <translation>Вопрос</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Верно</translation>
    </message>
    <message>
        <source>Wrong</source>
        <translation>Неверно</translation>
    </message>
    <message>
        <source>Don&apos;t know</source>
        <translation>Не знаю</translation>
    </message>
    <message>
        <source>Right, %</source>
        <translation>Верно, %</translation>
    </message>
    <message>
        <source>subject %1</source>
        <translation>предмет %1</translation>
    </message>
    <message>
        <source>%1: no readable result journal (Journal.fqj)</source>
        <translation>%1: нет читаемого журнала результатов (Journal.fqj)</translation>
    </message>
    <message>
        <source>%1: not a readable kavro-monitor database</source>
        <translation>%1: это не читаемая база kavro-monitor</translation>
    </message>
    <message>
        <source>Date and time</source>
        <translation>Дата и время</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>Группа</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Фамилия, имя</translation>
    </message>
    <message>
        <source>Percent</source>
        <translation>Процент</translation>
    </message>
    <message>
        <source>Grade</source>
        <translation>Оценка</translation>
    </message>
    <message>
        <source>Report file</source>
        <translation>Файл отчёта</translation>
    </message>
    <message>
        <source>Journal directory</source>
        <translation>Каталог журналов</translation>
    </message>
    <message>
        <source>torn</source>
        <translation>оборвана</translation>
    </message>
    <message>
        <source>foreign</source>
        <translation>чужая</translation>
    </message>
    <message>
        <source>edited</source>
        <translation>правлена вручную</translation>
    </message>
</context>
<context>
    <name>kavro::results::ResultsWindow</name>
    <message>
        <source>any</source>
        <translation>любая</translation>
    </message>
    <message>
        <source>Kavro results</source>
        <translation>Kavro — результаты</translation>
    </message>
    <message>
        <source>Results</source>
        <translation>Результаты</translation>
    </message>
    <message>
        <source>Open journal directory…</source>
        <translation>Открыть каталог журналов…</translation>
    </message>
    <message>
        <source>Open monitor database…</source>
        <translation>Открыть базу монитора…</translation>
    </message>
    <message>
        <source>Export…</source>
        <translation>Экспорт…</translation>
    </message>
    <message>
        <source>all runs</source>
        <translation>все прохождения</translation>
    </message>
    <message>
        <source>finished</source>
        <translation>законченные</translation>
    </message>
    <message>
        <source>not finished</source>
        <translation>не закончено</translation>
    </message>
    <message>
        <source>name contains…</source>
        <translation>фамилия содержит…</translation>
    </message>
    <message>
        <source>Subject</source>
        <translation>Предмет</translation>
    </message>
    <message>
        <source>Group</source>
        <translation>Группа</translation>
    </message>
    <message>
        <source>From</source>
        <translation>С</translation>
    </message>
    <message>
        <source>To</source>
        <translation>По</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Фамилия, имя</translation>
    </message>
    <message>
        <source>Runs</source>
        <translation>Прохождения</translation>
    </message>
    <message>
        <source>Charts</source>
        <translation>Диаграммы</translation>
    </message>
    <message>
        <source>Groups</source>
        <translation>Группы</translation>
    </message>
    <message>
        <source>Journal</source>
        <translation>Журнал</translation>
    </message>
    <message>
        <source>Line</source>
        <translation>Строка</translation>
    </message>
    <message>
        <source>Kind</source>
        <translation>Вид</translation>
    </message>
    <message>
        <source>Why</source>
        <translation>Почему</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Текст</translation>
    </message>
    <message>
        <source>Unreadable lines</source>
        <translation>Нечитаемые строки</translation>
    </message>
    <message>
        <source>all subjects</source>
        <translation>все предметы</translation>
    </message>
    <message>
        <source>all groups</source>
        <translation>все группы</translation>
    </message>
    <message>
        <source>(no group)</source>
        <translation>(без группы)</translation>
    </message>
    <message>
        <source>Unreadable lines (%1)</source>
        <translation>Нечитаемые строки (%1)</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>Закончено</translation>
    </message>
    <message>
        <source>Mean percent</source>
        <translation>Средний процент</translation>
    </message>
    <message>
        <source>%1 of %2 runs shown; %3 unreadable lines; %4 journal directories</source>
        <translation>показано %1 из %2 прохождений; нечитаемых строк: %3; каталогов журналов: %4</translation>
    </message>
    <message>
        <source>Report: %1, %2</source>
        <translation>Отчёт: %1, %2</translation>
    </message>
    <message>
        <source>right</source>
        <translation>верно</translation>
    </message>
    <message>
        <source>don&apos;t know</source>
        <translation>не знаю</translation>
    </message>
    <message>
        <source>wrong</source>
        <translation>неверно</translation>
    </message>
    <message>
        <source>Question %1: %2</source>
        <translation>Вопрос %1: %2</translation>
    </message>
    <message>
        <source>Runs of the monitor have no report file.</source>
        <translation>У прохождений из монитора нет файла отчёта.</translation>
    </message>
    <message>
        <source>This run has no report file.</source>
        <translation>У этого прохождения нет файла отчёта.</translation>
    </message>
    <message>
        <source>Journal directory</source>
        <translation>Каталог журналов</translation>
    </message>
    <message>
        <source>Monitor database</source>
        <translation>База монитора</translation>
    </message>
    <message>
        <source>SQLite databases (*.sqlite *.db);;All files (*)</source>
        <translation>Базы SQLite (*.sqlite *.db);;Все файлы (*)</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Экспорт</translation>
    </message>
    <message>
        <source>Spreadsheet (*.xlsx);;CSV (*.csv);;Class sheet (*.pdf)</source>
        <translation>Таблица (*.xlsx);;CSV (*.csv);;Ведомость группы (*.pdf)</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>не удаётся записать %1: %2</translation>
    </message>
    <message>
        <source>unknown export format &quot;%1&quot; (csv, xlsx or pdf)</source>
        <translation>неизвестный формат экспорта «%1» (csv, xlsx или pdf)</translation>
    </message>
</context>
</TS>
