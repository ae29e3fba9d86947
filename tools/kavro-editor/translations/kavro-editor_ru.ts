<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="en">
<context>
    <name>kavro::editor::CheckPanel</name>
    <message>
        <location filename="../CheckPanel.cpp" line="+68"/>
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
        <location filename="../EditorWindow.cpp" line="+32"/>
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
        <location line="+18"/>
        <source>Open</source>
        <translation>Открыть</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 cannot be opened: %2</source>
        <translation>Не удаётся открыть %1: %2</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Saved %1</source>
        <translation>Сохранено: %1</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Save</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 cannot be saved: %2</source>
        <translation>Не удаётся сохранить %1: %2</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Open an exam</source>
        <translation>Открыть экзамен</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Save the exam</source>
        <translation>Сохранить экзамен</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Unsaved changes</source>
        <translation>Несохранённые изменения</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The exam has changes that are not saved. Discard them?</source>
        <translation>В экзамене есть несохранённые изменения. Отбросить их?</translation>
    </message>
</context>
<context>
    <name>kavro::editor::FieldBinder</name>
    <message>
        <location filename="../FieldBinder.cpp" line="+63"/>
        <source>Pictures (*.bmp *.ico *.jpg *.jpeg *.png *.gif *.wmf *.emf)</source>
        <translation>Картинки (*.bmp *.ico *.jpg *.jpeg *.png *.gif *.wmf *.emf)</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Change &quot;%1&quot;</source>
        <translation>Изменить «%1»</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>&quot;%1&quot; holds a character that Windows-1251 cannot hold; it was not taken.</source>
        <translation>В поле «%1» есть знак, которого нет в Windows-1251; изменение не принято.</translation>
    </message>
    <message>
        <location line="+52"/>
        <source>Choose...</source>
        <translation>Выбрать...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Add a picture from a file (or drop one on the field)</source>
        <translation>Добавить картинку из файла (или перетащить её на поле)</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Add a picture</source>
        <translation>Добавить картинку</translation>
    </message>
    <message>
        <location line="+28"/>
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
        <location filename="../main.cpp" line="+39"/>
        <source>--render needs exactly one exam file</source>
        <translation>для --render нужен ровно один файл экзамена</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>The teacher&apos;s exam editor.</source>
        <translation>Редактор экзаменов для преподавателя.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>An exam text, .fkv or .ukv file to open.</source>
        <translation>Открываемый текст экзамена, файл .fkv или .ukv.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Write one page of FILE as a picture, with no window.</source>
        <translation>Записать одну страницу ФАЙЛА картинкой, без окна.</translation>
    </message>
    <message>
        <location line="+2"/>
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
