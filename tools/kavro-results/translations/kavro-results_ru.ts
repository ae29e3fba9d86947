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
    <message>
        <source>not graded</source>
        <translation>без оценки</translation>
    </message>
    <message>
        <source>Groups: mean percent and grades</source>
        <translation>Группы: средний процент и оценки</translation>
    </message>
    <message>
        <source>mean percent</source>
        <translation>средний процент</translation>
    </message>
    <message>
        <source>grade %1, % of runs</source>
        <translation>оценка %1, % прохождений</translation>
    </message>
    <message>
        <source>(no group)</source>
        <translation>(без группы)</translation>
    </message>
    <message>
        <source>no runs</source>
        <translation>нет прохождений</translation>
    </message>
    <message>
        <source>%1 – %2: %3 runs, %4 finished</source>
        <translation>%1 – %2: прохождений %3, закончено %4</translation>
    </message>
    <message>
        <source>; percent: mean %1, median %2, standard deviation %3</source>
        <translation>; процент: среднее %1, медиана %2, стандартное отклонение %3</translation>
    </message>
    <message>
        <source>page %1 of %2</source>
        <translation>страница %1 из %2</translation>
    </message>
    <message>
        <source>Summary</source>
        <translation>Сводка</translation>
    </message>
    <message>
        <source>Items</source>
        <translation>Анализ вопросов</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Дата</translation>
    </message>
    <message>
        <source>low discrimination</source>
        <translation>низкая различающая способность</translation>
    </message>
    <message>
        <source>negative discrimination</source>
        <translation>отрицательная различающая способность</translation>
    </message>
    <message>
        <source>Answered</source>
        <translation>Ответили</translation>
    </message>
    <message>
        <source>Discrimination</source>
        <translation>Различающая способность</translation>
    </message>
    <message>
        <source>Reports</source>
        <translation>Отчётов</translation>
    </message>
    <message>
        <source>S%1, %</source>
        <translation>S%1, %</translation>
    </message>
    <message>
        <source>Don&apos;t know, %</source>
        <translation>Не знаю, %</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Примечание</translation>
    </message>
    <message>
        <source>With percent</source>
        <translation>С процентом</translation>
    </message>
    <message>
        <source>Mean percent</source>
        <translation>Средний процент</translation>
    </message>
    <message>
        <source>Median</source>
        <translation>Медиана</translation>
    </message>
    <message>
        <source>Standard deviation</source>
        <translation>Стандартное отклонение</translation>
    </message>
    <message>
        <source>in progress</source>
        <translation>идёт</translation>
    </message>
    <message>
        <source>Not answered</source>
        <translation>Без ответа</translation>
    </message>
    <message>
        <source>Read from</source>
        <translation>Источник</translation>
    </message>
    <message>
        <source>no line end: cut short or still being written</source>
        <translation>нет конца строки: обрезана или ещё пишется</translation>
    </message>
    <message>
        <source>fewer fields than a subject line has</source>
        <translation>полей меньше, чем в строке предмета</translation>
    </message>
    <message>
        <source>not a subject line</source>
        <translation>не строка предмета</translation>
    </message>
    <message>
        <source>more fields than a subject line has</source>
        <translation>полей больше, чем в строке предмета</translation>
    </message>
    <message>
        <source>question count or grade scale is no number</source>
        <translation>число вопросов или шкала оценок — не число</translation>
    </message>
    <message>
        <source>control characters in a field</source>
        <translation>управляющие символы в поле</translation>
    </message>
    <message>
        <source>no date where a run line starts</source>
        <translation>нет даты в начале строки прохождения</translation>
    </message>
    <message>
        <source>fewer fields than a run line has</source>
        <translation>полей меньше, чем в строке прохождения</translation>
    </message>
    <message>
        <source>more fields than a run line has</source>
        <translation>полей больше, чем в строке прохождения</translation>
    </message>
    <message>
        <source>the subject is no number</source>
        <translation>номер предмета — не число</translation>
    </message>
    <message>
        <source>verdicts other than 0, 1 and 2</source>
        <translation>отметки, кроме 0, 1 и 2</translation>
    </message>
    <message>
        <source>percentage or grade is no number</source>
        <translation>процент или оценка — не число</translation>
    </message>
    <message>
        <source>a percentage without a grade</source>
        <translation>процент без оценки</translation>
    </message>
    <message>
        <source>the report file name holds a directory</source>
        <translation>имя файла отчёта содержит каталог</translation>
    </message>
    <message>
        <source>subject number %1 given twice; the first line counts</source>
        <translation>номер предмета %1 указан дважды; действует первая строка</translation>
    </message>
    <message>
        <source>%1 wants a date as YYYY-MM-DD, not &quot;%2&quot;</source>
        <translation>%1: нужна дата в виде ГГГГ-ММ-ДД, а не «%2»</translation>
    </message>
    <message>
        <source>%1 wants a value</source>
        <translation>%1: нужно значение</translation>
    </message>
    <message>
        <source>--sort wants group, name, date or grade, not &quot;%1&quot;</source>
        <translation>--sort: нужно group, name, date или grade, а не «%1»</translation>
    </message>
    <message>
        <source>--attempts wants all, best or last, not &quot;%1&quot;</source>
        <translation>--attempts: нужно all, best или last, а не «%1»</translation>
    </message>
    <message>
        <source>unknown option %1 (see kavro-results --help)</source>
        <translation>неизвестный параметр %1 (см. kavro-results --help)</translation>
    </message>
    <message>
        <source>--from %1 is after --to %2</source>
        <translation>--from %1 позже, чем --to %2</translation>
    </message>
    <message>
        <source>cannot connect %1 (error %2)</source>
        <translation>не удалось подключить %1 (ошибка %2)</translation>
    </message>
    <message>
        <source>no run matches the filters</source>
        <translation>ни одно прохождение не подходит под фильтры</translation>
    </message>
    <message>
        <source>the subjects are:</source>
        <translation>есть предметы:</translation>
    </message>
    <message>
        <source>the groups are:</source>
        <translation>есть группы:</translation>
    </message>
    <message>
        <source>%1 runs written to %2</source>
        <translation>записано прохождений: %1, файл %2</translation>
    </message>
    <message>
        <source>; %1 journal lines could not be read (see the window&apos;s unreadable lines)</source>
        <translation>; не прочитано строк журналов: %1 (см. «Нечитаемые строки» в окне)</translation>
    </message>
    <message>
        <source>export wants at least one journal directory and the output file</source>
        <translation>export: нужны хотя бы один каталог журналов и файл для записи</translation>
    </message>
    <message>
        <source>unknown export format of %1: the name must end in .csv, .xlsx or .pdf</source>
        <translation>неизвестный формат %1: имя должно оканчиваться на .csv, .xlsx или .pdf</translation>
    </message>
    <message>
        <source>items wants at least one journal directory and the output file</source>
        <translation>items: нужны хотя бы один каталог журналов и файл для записи</translation>
    </message>
    <message>
        <source>unknown format of %1: the name must end in .csv or .xlsx</source>
        <translation>неизвестный формат %1: имя должно оканчиваться на .csv или .xlsx</translation>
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
    <message>
        <source>Any date</source>
        <translation>Любая дата</translation>
    </message>
    <message>
        <source>every attempt</source>
        <translation>все попытки</translation>
    </message>
    <message>
        <source>best attempt</source>
        <translation>лучшая попытка</translation>
    </message>
    <message>
        <source>last attempt</source>
        <translation>последняя попытка</translation>
    </message>
    <message>
        <source>Item analysis</source>
        <translation>Анализ вопросов</translation>
    </message>
    <message>
        <source>not graded</source>
        <translation>без оценки</translation>
    </message>
    <message>
        <source>No runs shown.</source>
        <translation>Нет показанных прохождений.</translation>
    </message>
    <message>
        <source>%1: discrimination is the share right in the top 27 % of finished runs minus that in the bottom 27 %; the answers&apos; shares are of the runs whose report shows the answer chosen.</source>
        <translation>%1: различающая способность — доля верных ответов у лучших 27 % законченных прохождений минус доля у худших 27 %; доли вариантов — среди прохождений, в отчёте которых виден выбранный ответ.</translation>
    </message>
    <message>
        <source>not answered</source>
        <translation>нет ответа</translation>
    </message>
    <message>
        <source>wrong or not answered</source>
        <translation>неверно или нет ответа</translation>
    </message>
    <message>
        <source>%1 runs written to %2</source>
        <translation>записано прохождений: %1, файл %2</translation>
    </message>
</context>
</TS>
