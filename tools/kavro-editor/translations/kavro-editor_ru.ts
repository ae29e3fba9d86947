<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="en">
<context>
    <name>kavro::editor::CheckPanel</name>
    <message>
        <location filename="../CheckPanel.cpp" line="+71"/>
        <source>Error: %1</source>
        <translation>Ошибка: %1</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Warning: %1</source>
        <translation>Предупреждение: %1</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>No mistakes found.</source>
        <translation>Ошибок не найдено.</translation>
    </message>
</context>
<context>
    <name>kavro::editor::EditorWindow</name>
    <message>
        <location filename="../EditorWindow.cpp" line="+44"/>
        <source>Exam files (*.txt *.fkv *.ukv);;Exam text (*.txt);;Question file (*.fkv);;Uniform exam file (*.ukv);;All files (*)</source>
        <translation>Файлы экзаменов (*.txt *.fkv *.ukv);;Текст экзамена (*.txt);;Файл вопросов (*.fkv);;Единый файл экзамена (*.ukv);;Все файлы (*)</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Settings</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Questions</source>
        <translation>Вопросы</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Lists</source>
        <translation>Списки</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Checker</source>
        <translation>Проверка</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Page preview</source>
        <translation>Просмотр страницы</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>&amp;File</source>
        <translation>&amp;Файл</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>&amp;New</source>
        <translation>&amp;Новый</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Open...</source>
        <translation>&amp;Открыть...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Import questions...</source>
        <translation>&amp;Импорт вопросов...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Save</source>
        <translation>&amp;Сохранить</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Save &amp;as...</source>
        <translation>Сохранить &amp;как...</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Try exam</source>
        <translation>&amp;Попробовать экзамен</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Print to PDF...</source>
        <translation>&amp;Печать в PDF...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Print to PDF with the answer &amp;key...</source>
        <translation>Печать в PDF с &amp;ключом ответов...</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Quit</source>
        <translation>В&amp;ыход</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Edit</source>
        <translation>&amp;Правка</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Undo</source>
        <translation>&amp;Отменить</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Redo</source>
        <translation>&amp;Повторить</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>&amp;View</source>
        <translation>&amp;Вид</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>New exam</source>
        <translation>Новый экзамен</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Open</source>
        <translation>Открыть</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 cannot be opened: %2</source>
        <translation>Не удаётся открыть %1: %2</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Saved %1 as UTF-8 (it was UTF-16, which the program cannot read)</source>
        <translation>%1 сохранён в UTF-8 (он был в UTF-16, которую программа не читает)</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Saved %1</source>
        <translation>Сохранено: %1</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Save</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 cannot be saved: %2</source>
        <translation>Не удаётся сохранить %1: %2</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Open an exam</source>
        <translation>Открыть экзамен</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Import questions</source>
        <translation>Импорт вопросов</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Questions of other tools (*.gift *.txt *.xml);;GIFT (*.gift *.txt);;Aiken (*.txt);;Moodle XML (*.xml);;All files (*)</source>
        <translation>Вопросы других программ (*.gift *.txt *.xml);;GIFT (*.gift *.txt);;Aiken (*.txt);;Moodle XML (*.xml);;Все файлы (*)</translation>
    </message>
    <message>
        <location line="+12"/>
        <location line="+6"/>
        <location line="+25"/>
        <source>Import</source>
        <translation>Импорт</translation>
    </message>
    <message>
        <location line="-31"/>
        <source>%1 cannot be imported: %2</source>
        <translation>%1 не удаётся импортировать: %2</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>%1 holds no question the exam can carry.</source>
        <translation>В %1 нет ни одного вопроса, который может принять экзамен.</translation>
    </message>
    <message numerus="yes">
        <location line="+25"/>
        <source>%n question(s) brought in. Not carried:</source>
        <translation>
            <numerusform>Перенесён %n вопрос. Не перенесено:</numerusform>
            <numerusform>Перенесено %n вопроса. Не перенесено:</numerusform>
            <numerusform>Перенесено %n вопросов. Не перенесено:</numerusform>
        </translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Print the exam to PDF</source>
        <translation>Печать экзамена в PDF</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>PDF (*.pdf)</source>
        <translation>PDF (*.pdf)</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Print</source>
        <translation>Печать</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 cannot be written: %2</source>
        <translation>%1 не удаётся записать: %2</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The exam is printed to %1</source>
        <translation>Экзамен напечатан в %1</translation>
    </message>
    <message>
        <location line="+12"/>
        <location line="+18"/>
        <source>Try exam</source>
        <translation>Попробовать экзамен</translation>
    </message>
    <message>
        <location line="-17"/>
        <source>The try cannot be prepared: %1</source>
        <translation>Не удаётся подготовить пробный запуск: %1</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>%1 cannot be started: %2</source>
        <translation>Не удаётся запустить %1: %2</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The exam runs in kavro; its journals stay in a directory of its own.</source>
        <translation>Экзамен запущен в kavro; его журналы остаются в отдельном каталоге.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Save the exam</source>
        <translation>Сохранить экзамен</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Unsaved changes</source>
        <translation>Несохранённые изменения</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>The exam has changes that are not saved.</source>
        <translation>В экзамене есть несохранённые изменения.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Save them before going on?</source>
        <translation>Сохранить их, прежде чем продолжить?</translation>
    </message>
</context>
<context>
    <name>kavro::editor::FieldBinder</name>
    <message>
        <location filename="../FieldBinder.cpp" line="+84"/>
        <source>Pictures (*.bmp *.ico *.jpg *.jpeg *.png *.gif *.wmf *.emf)</source>
        <translation>Картинки (*.bmp *.ico *.jpg *.jpeg *.png *.gif *.wmf *.emf)</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Change &quot;%1&quot;</source>
        <translation>Изменить «%1»</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>&quot;%1&quot; for %2</source>
        <translation>«%1» вместо %2</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>write it another way, or show a formula as a picture question</source>
        <translation>запишите иначе или покажите формулу вопросом с картинкой</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>write %1, or show a formula as a picture question</source>
        <translation>напишите %1 или покажите формулу вопросом с картинкой</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&quot;%1&quot; holds %2, which Windows-1251 cannot hold: %3. The field keeps what you typed, marked; the exam keeps its last text until then.</source>
        <translation>В поле «%1» есть %2, которых нет в Windows-1251: %3. Поле хранит набранное и отмечено; до исправления в экзамене остаётся прежний текст.</translation>
    </message>
    <message>
        <location line="+76"/>
        <location line="+34"/>
        <source>Choose...</source>
        <translation>Выбрать...</translation>
    </message>
    <message>
        <location line="-31"/>
        <source>Choose the font in a dialog</source>
        <translation>Выбрать шрифт в окне</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Choose the colour in a dialog</source>
        <translation>Выбрать цвет в окне</translation>
    </message>
    <message>
        <location line="+32"/>
        <source>Add a picture from a file (or drop one on the field)</source>
        <translation>Добавить картинку из файла (или перетащить её на поле)</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Add a picture</source>
        <translation>Добавить картинку</translation>
    </message>
    <message>
        <location line="+46"/>
        <source>%1 is no picture file of the formats BMP, ICO, JPEG, PNG, GIF, WMF or EMF.</source>
        <translation>%1 — не картинка в формате BMP, ICO, JPEG, PNG, GIF, WMF или EMF.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>%1 cannot be decoded as a picture.</source>
        <translation>%1 не читается как картинка.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The name of %1 holds characters that Windows-1251 cannot hold.</source>
        <translation>В имени %1 есть знаки, которых нет в Windows-1251.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Add the picture %1</source>
        <translation>Добавить картинку %1</translation>
    </message>
</context>
<context>
    <name>kavro::editor::ListsTab</name>
    <message>
        <location filename="../ListsTab.cpp" line="+23"/>
        <source>Save the examinee list...</source>
        <translation>Сохранить список экзаменуемых...</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>With registration from a list only (Spisok=1) examinees choose their group and name from the examinee list JSpisok.fqj in the journal directory. Make it from a class list saved by a spreadsheet as CSV, whose first row names the columns group and name.</source>
        <translation>При регистрации только по списку (Spisok=1) экзаменуемые выбирают группу и фамилию из списка JSpisok.fqj в каталоге журналов. Сделайте его из списка класса, сохранённого электронной таблицей в CSV; первая строка называет столбцы group и name.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Open a class list (CSV)...</source>
        <translation>Открыть список класса (CSV)...</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Group</source>
        <translation>Группа</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Name</source>
        <translation>Фамилия и имя</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>%1 cannot be read: %2</source>
        <translation>%1 не удаётся прочитать: %2</translation>
    </message>
    <message numerus="yes">
        <location line="+18"/>
        <source>%n examinee(s) read from %1.</source>
        <translation>
            <numerusform>Из %1 прочитан %n экзаменуемый.</numerusform>
            <numerusform>Из %1 прочитано %n экзаменуемых.</numerusform>
            <numerusform>Из %1 прочитано %n экзаменуемых.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+12"/>
        <source>%1 cannot be written: %2</source>
        <translation>%1 не удаётся записать: %2</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The examinee list %1 is written: put it into the exam&apos;s journal directory.</source>
        <translation>Список экзаменуемых %1 записан: положите его в каталог журналов экзамена.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Open a class list</source>
        <translation>Открыть список класса</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Class lists (*.csv);;All files (*)</source>
        <translation>Списки класса (*.csv);;Все файлы (*)</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Save the examinee list</source>
        <translation>Сохранить список экзаменуемых</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Examinee lists (*.fqj)</source>
        <translation>Списки экзаменуемых (*.fqj)</translation>
    </message>
</context>
<context>
    <name>kavro::editor::PreviewPanel</name>
    <message>
        <location filename="../PreviewPanel.cpp" line="+65"/>
        <source>Title page</source>
        <translation>Титульная страница</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Instructions</source>
        <translation>Правила</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Question %1</source>
        <translation>Вопрос %1</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>This build of the editor draws no pages: the examination window&apos;s page code is not linked into it.</source>
        <translation>Эта сборка редактора не рисует страниц: код страниц окна экзамена в неё не входит.</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>This page cannot be drawn: the exam does not load. See the checker&apos;s messages.</source>
        <translation>Эту страницу нельзя нарисовать: экзамен не загружается. Смотрите сообщения проверки.</translation>
    </message>
</context>
<context>
    <name>kavro::editor::QuestionEditor</name>
    <message>
        <location filename="../QuestionEditor.cpp" line="+32"/>
        <source>(no question text)</source>
        <translation>(нет текста вопроса)</translation>
    </message>
    <message>
        <location line="+48"/>
        <source>Add</source>
        <translation>Добавить</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Add a question</source>
        <translation>Добавить вопрос</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Duplicate</source>
        <translation>Копировать</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Duplicate the question</source>
        <translation>Копировать вопрос</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Delete</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Up</source>
        <translation>Выше</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Down</source>
        <translation>Ниже</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Text answers</source>
        <translation>Текстовые ответы</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Picture answers</source>
        <translation>Ответы-картинки</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Picture question with a list of answers</source>
        <translation>Вопрос с картинкой и списком ответов</translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+48"/>
        <source>Change &quot;%1&quot;</source>
        <translation>Изменить «%1»</translation>
    </message>
    <message>
        <location line="-32"/>
        <source>Answers</source>
        <translation>Ответы</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Right</source>
        <translation>Верный</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Shown</source>
        <translation>Виден</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Text</source>
        <translation>Текст</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Picture</source>
        <translation>Картинка</translation>
    </message>
    <message>
        <location line="+51"/>
        <source>Move the question</source>
        <translation>Переместить вопрос</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Delete the question</source>
        <translation>Удалить вопрос</translation>
    </message>
</context>
<context>
    <name>kavro::editor::SettingsForm</name>
    <message>
        <location filename="../SettingsForm.cpp" line="+107"/>
        <source>Change &quot;%1&quot;</source>
        <translation>Изменить «%1»</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <location filename="../main.cpp" line="+40"/>
        <source>--render needs exactly one exam file</source>
        <translation>для --render нужен ровно один файл экзамена</translation>
    </message>
    <message>
        <location line="+51"/>
        <source>The teacher&apos;s exam editor.</source>
        <translation>Редактор экзаменов для преподавателя.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>An exam text, .fkv or .ukv file to open.</source>
        <translation>Открываемый текст экзамена, файл .fkv или .ukv.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Write one page of FILE as a picture, with no window.</source>
        <translation>Записать одну страницу ФАЙЛА картинкой, без окна.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>title, instructions or question:N.</source>
        <translation>title, instructions или question:N.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Screen size, such as 1024x768.</source>
        <translation>Размер экрана, например 1024x768.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The picture to write (PNG).</source>
        <translation>Записываемая картинка (PNG).</translation>
    </message>
</context>
</TS>
