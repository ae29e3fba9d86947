<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="en">
<context>
    <name>Monitor</name>
    <message>
        <location filename="../CsvExport.cpp" line="45"/>
        <source>in progress</source>
        <translation>идёт</translation>
    </message>
    <message>
        <location filename="../CsvExport.cpp" line="47"/>
        <source>finished</source>
        <translation>закончено</translation>
    </message>
    <message>
        <location filename="../CsvExport.cpp" line="49"/>
        <source>unfinished</source>
        <translation>не закончено</translation>
    </message>
    <message>
        <location filename="../CsvExport.cpp" line="51"/>
        <source>connection lost</source>
        <translation>нет связи</translation>
    </message>
    <message>
        <location filename="../CsvExport.cpp" line="53"/>
        <source>interrupted</source>
        <translation>прервано</translation>
    </message>
    <message>
        <location filename="../CsvExport.cpp" line="61"/>
        <source>%1 s ago</source>
        <translation>%1 с назад</translation>
    </message>
    <message>
        <location filename="../CsvExport.cpp" line="63"/>
        <source>%1 min %2 s ago</source>
        <translation>%1 мин %2 с назад</translation>
    </message>
    <message>
        <location filename="../CsvExport.cpp" line="64"/>
        <source>%1 h %2 min ago</source>
        <translation>%1 ч %2 мин назад</translation>
    </message>
    <message>
        <location filename="../CsvExport.cpp" line="68"/>
        <source>%1 of %2</source>
        <translation>%1 из %2</translation>
    </message>
    <message>
        <location filename="../CsvExport.cpp" line="92"/>
        <source>Workstation</source>
        <translation>Компьютер</translation>
    </message>
    <message>
        <location filename="../CsvExport.cpp" line="92"/>
        <source>Client</source>
        <translation>Клиент</translation>
    </message>
    <message>
        <location filename="../CsvExport.cpp" line="93"/>
        <source>Group</source>
        <translation>Группа</translation>
    </message>
    <message>
        <location filename="../CsvExport.cpp" line="93"/>
        <source>Name</source>
        <translation>Фамилия, имя</translation>
    </message>
    <message>
        <location filename="../CsvExport.cpp" line="94"/>
        <source>Subject</source>
        <translation>Предмет</translation>
    </message>
    <message>
        <location filename="../CsvExport.cpp" line="94"/>
        <source>Answered</source>
        <translation>Ответили</translation>
    </message>
    <message>
        <location filename="../CsvExport.cpp" line="95"/>
        <source>Right</source>
        <translation>Верно</translation>
    </message>
    <message>
        <location filename="../CsvExport.cpp" line="95"/>
        <source>Wrong</source>
        <translation>Неверно</translation>
    </message>
    <message>
        <location filename="../CsvExport.cpp" line="96"/>
        <source>Don&apos;t know</source>
        <translation>Не знаю</translation>
    </message>
    <message>
        <location filename="../CsvExport.cpp" line="96"/>
        <source>Percent</source>
        <translation>Процент</translation>
    </message>
    <message>
        <location filename="../CsvExport.cpp" line="97"/>
        <source>Grade</source>
        <translation>Оценка</translation>
    </message>
    <message>
        <location filename="../CsvExport.cpp" line="97"/>
        <source>Last message</source>
        <translation>Сообщение</translation>
    </message>
    <message>
        <location filename="../MonitorOptions.cpp" line="27"/>
        <source>Shows the runs of the workstations live as they report them, and keeps every message in a database.</source>
        <translation>Показывает прохождения на компьютерах по мере того, как они о них сообщают, и хранит каждое сообщение в базе данных.</translation>
    </message>
    <message>
        <location filename="../MonitorOptions.cpp" line="44"/>
        <source>No window: listen and store, printing a line per message.</source>
        <translation>Без окна: принимать и хранить, печатая строку на каждое сообщение.</translation>
    </message>
    <message>
        <location filename="../MonitorOptions.cpp" line="46"/>
        <source>The port to listen on (2578).</source>
        <translation>Порт, на котором принимать (2578).</translation>
    </message>
    <message>
        <location filename="../MonitorOptions.cpp" line="50"/>
        <source>The local address to listen on (all of them).</source>
        <translation>Локальный адрес, на котором принимать (все).</translation>
    </message>
    <message>
        <location filename="../MonitorOptions.cpp" line="54"/>
        <source>The SQLite database (%1).</source>
        <translation>База данных SQLite (%1).</translation>
    </message>
    <message>
        <location filename="../MonitorOptions.cpp" line="58"/>
        <source>Print the program&apos;s name and version, and end.</source>
        <translation>Напечатать название и версию программы и завершиться.</translation>
    </message>
    <message>
        <location filename="../MonitorOptions.cpp" line="60"/>
        <source>Print the manual page (roff), and end.</source>
        <translation>Напечатать страницу руководства (roff) и завершиться.</translation>
    </message>
    <message>
        <location filename="../MonitorOptions.cpp" line="111"/>
        <source>  kavro-monitor [options]            the live table
  kavro-monitor export FILE.csv     the stored runs as CSV</source>
        <translation>  kavro-monitor [параметры]          таблица в реальном времени
  kavro-monitor export ФАЙЛ.csv     сохранённые прохождения в CSV</translation>
    </message>
    <message>
        <location filename="../MonitorOptions.cpp" line="121"/>
        <source>Write the stored runs to FILE.csv.</source>
        <translation>Записать сохранённые прохождения в ФАЙЛ.csv.</translation>
    </message>
    <message>
        <location filename="../MonitorOptions.cpp" line="151"/>
        <source>unknown command: %1 (the one command is: export FILE.csv)</source>
        <translation>неизвестная команда: %1 (команда одна: export ФАЙЛ.csv)</translation>
    </message>
    <message>
        <location filename="../MonitorOptions.cpp" line="163"/>
        <source>not a port: %1</source>
        <translation>не номер порта: %1</translation>
    </message>
    <message>
        <location filename="../MonitorOptions.cpp" line="168"/>
        <source>not an address: %1</source>
        <translation>не адрес: %1</translation>
    </message>
    <message>
        <location filename="../MonitorStore.cpp" line="32"/>
        <source>database: %1</source>
        <translation>база данных: %1</translation>
    </message>
    <message>
        <location filename="../MonitorStore.cpp" line="64"/>
        <source>cannot open the database %1: %2</source>
        <translation>не удаётся открыть базу данных %1: %2</translation>
    </message>
    <message>
        <location filename="../MonitorStore.cpp" line="71"/>
        <source>cannot set up the database: %1</source>
        <translation>не удаётся настроить базу данных: %1</translation>
    </message>
    <message>
        <location filename="../MonitorStore.cpp" line="76"/>
        <source>cannot create the tables: %1</source>
        <translation>не удаётся создать таблицы: %1</translation>
    </message>
    <message>
        <location filename="../MonitorStore.cpp" line="112"/>
        <source>cannot bring the database up to date: %1</source>
        <translation>не удаётся обновить базу данных: %1</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="38"/>
        <source>grade %1</source>
        <translation>оценка %1</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="39"/>
        <source>finished %1 client %2: %3 (%4), %5: %6</source>
        <translation>закончено %1 клиент %2: %3 (%4), %5: %6</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="45"/>
        <source>lost %1 client %2: %3 (%4), %5: %6 answered</source>
        <translation>связь потеряна %1 клиент %2: %3 (%4), %5: отвечено %6</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="55"/>
        <source>no database at %1</source>
        <translation>нет базы данных %1</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="58"/>
        <source>cannot read %1: %2 (the service&apos;s database is read as root)</source>
        <translation>не удаётся прочитать %1: %2 (базу данных службы читают от имени root)</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="65"/>
        <source>cannot write %1: %2</source>
        <translation>не удаётся записать %1: %2</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="76"/>
        <source>cannot listen on port %1: %2</source>
        <translation>не удаётся принимать на порту %1: %2</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="80"/>
        <source>Kavro monitor</source>
        <translation>Kavro — монитор</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="81"/>
        <source>Kavro monitor %1.

Where the kavro-monitor service runs on this computer, it is the one that listens and stores the lab&apos;s results.</source>
        <translation>Kavro — монитор: %1.

Если на этом компьютере работает служба kavro-monitor, результаты класса принимает и хранит она.</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="89"/>
        <source>Listening on port %1; database %2</source>
        <translation>Приём на порту %1; база данных %2</translation>
    </message>
    <message>
        <location filename="../main.cpp" line="109"/>
        <source>kavro-monitor: listening on port %1</source>
        <translation>kavro-monitor: приём на порту %1</translation>
    </message>
</context>
<context>
    <name>QCommandLineParser</name>
    <message>
        <location filename="../MonitorOptions.cpp" line="116"/>
        <source>Displays help on commandline options.</source>
        <translation>Вывод справки по параметрам командной строки.</translation>
    </message>
</context>
<context>
    <name>kavro::monitor::MonitorWindow</name>
    <message>
        <location filename="../MonitorWindow.cpp" line="20"/>
        <source>Kavro monitor</source>
        <translation>Kavro — монитор</translation>
    </message>
    <message>
        <location filename="../MonitorWindow.cpp" line="88"/>
        <source>the latest %1 of %2 runs (all of them in the export)</source>
        <translation>последние %1 из %2 прохождений (все — в экспорте)</translation>
    </message>
    <message>
        <location filename="../MonitorWindow.cpp" line="89"/>
        <source>%1 runs</source>
        <translation>прохождений: %1</translation>
    </message>
</context>
</TS>
