/*
 * The editor's main window: it joins one EditorDocument to the settings form, the question editor,
 * the checker and the preview, and moves it to and from files. The document's Changed signal
 * refreshes the forms, while the undo history's clean mark tells whether there is unsaved work.
 * path, encoding and readAsUtf16 describe the file behind the document and must change together
 * with it. The menu commands that replace the document ask MayDiscard first; OpenFile and
 * ImportFile do not ask themselves. File work reports failure by exceptions, which are shown in a
 * box here and become a false result.
 */
#include "EditorWindow.h"

#include "CheckPanel.h"
#include "EditorTexts.h"
#include "ListsTab.h"
#include "PreviewPanel.h"
#include "QuestionEditor.h"
#include "SettingsForm.h"

#include "ExamPrint.h"
#include "TrialRun.h"
#include "exam/QuestionImport.h"
#include "files/ExamSource.h"
#include "util/FileBackends.h"
#include "util/KavroError.h"
#include "util/ProgramValues.h"

#include "gui/dialogs/GeneralError.h"
#include "gui/dialogs/MessageBoxes.h"
#include "texts/Cp1251.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>

namespace kavro::editor {

namespace {

// The message boxes are given Windows-1251 text, so translated strings pass through here; a
// character that page lacks is not reported.
std::string Cp1251Of(const QString& text) {
    return ToCp1251(text);
}

// SaveAs takes the default extension from the first "*." of the chosen entry, so the order of
// patterns inside an entry matters: the first entry gives "txt".
QString ExamFilter() {
    return EditorWindow::tr("Exam files (*.txt *.fkv *.ukv);;Exam text (*.txt);;Question file (*.fkv);;"
                            "Uniform exam file (*.ukv);;All files (*)");
}

} // namespace

EditorWindow::EditorWindow(PagePreview* renderer, QWidget* parent)
    : QMainWindow(parent), tabs(new QTabWidget(this)), settings(new SettingsForm(document, this)),
      questions(new QuestionEditor(document, this)), check(new CheckPanel(document, this)),
      preview(new PreviewPanel(document, renderer, this)) {
    setObjectName(QStringLiteral("examEditor"));
    tabs->setObjectName(QStringLiteral("editorTabs"));
    auto* settingsScroll = new QScrollArea(tabs);
    settingsScroll->setObjectName(QStringLiteral("settingsTab"));
    settingsScroll->setWidget(settings);
    settingsScroll->setWidgetResizable(true);
    // GoTo switches tabs by number: Settings must stay tab 0 and Questions tab 1.
    tabs->addTab(settingsScroll, tr("Settings"));
    questions->setObjectName(QStringLiteral("questionsTab"));
    tabs->addTab(questions, tr("Questions"));
    tabs->addTab(new ListsTab(tabs), tr("Lists"));
    setCentralWidget(tabs);

    auto* checkDock = new QDockWidget(tr("Checker"), this);
    checkDock->setObjectName(QStringLiteral("checkDock"));
    checkDock->setWidget(check);
    addDockWidget(Qt::BottomDockWidgetArea, checkDock);
    resizeDocks({checkDock}, {130}, Qt::Vertical);
    auto* previewDock = new QDockWidget(tr("Page preview"), this);
    previewDock->setObjectName(QStringLiteral("previewDock"));
    previewDock->setWidget(preview);
    addDockWidget(Qt::RightDockWidgetArea, previewDock);
    // Without a page renderer the preview would only take room from the fields.
    if (!renderer)
        previewDock->hide();

    // The menus must exist before the next statement, which finds the View menu by the object name
    // given there and adds the docks' toggles to it.
    BuildMenus();
    menuBar()
        ->findChild<QMenu*>(QStringLiteral("viewMenu"))
        ->addActions({checkDock->toggleViewAction(), previewDock->toggleViewAction()});
    connect(&document, &EditorDocument::Changed, this, &EditorWindow::Refresh);
    // The clean state also changes when undo or redo reaches or leaves the saved step, so the
    // title's mark follows those as well as edits and saves.
    connect(&document.History(), &QUndoStack::cleanChanged, this, &EditorWindow::UpdateTitle);
    connect(check, &CheckPanel::GoTo, this, &EditorWindow::GoTo);
    for (FieldBinder* binder : {&settings->Fields(), &questions->Fields()})
        connect(binder, &FieldBinder::Problem, this,
                [this](const QString& message) { statusBar()->showMessage(message, 10000); });
    resize(1024, 768);
    UpdateTitle();
}

void EditorWindow::BuildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    const auto add = [](QMenu* menu, const char* name, const QString& text, QKeySequence keys) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QLatin1String(name));
        action->setShortcut(keys);
        return action;
    };
    ConnectGuarded(add(file, "newAction", tr("&New"), QKeySequence::New), &QAction::triggered, this,
                   &EditorWindow::NewExam);
    ConnectGuarded(add(file, "openAction", tr("&Open..."), QKeySequence::Open), &QAction::triggered, this,
                   &EditorWindow::Open);
    ConnectGuarded(add(file, "importAction", tr("&Import questions..."), {}), &QAction::triggered, this,
                   &EditorWindow::Import);
    ConnectGuarded(add(file, "saveAction", tr("&Save"), QKeySequence::Save), &QAction::triggered, this,
                   &EditorWindow::Save);
    ConnectGuarded(add(file, "saveAsAction", tr("Save &as..."), QKeySequence::SaveAs), &QAction::triggered, this,
                   &EditorWindow::SaveAs);
    file->addSeparator();
    ConnectGuarded(add(file, "tryAction", tr("&Try exam"), QKeySequence(Qt::Key_F5)), &QAction::triggered, this,
                   &EditorWindow::TryExam);
    ConnectGuarded(add(file, "printAction", tr("&Print to PDF..."), QKeySequence::Print), &QAction::triggered, this,
                   [this] { Print(false); });
    ConnectGuarded(add(file, "printKeyAction", tr("Print to PDF with the answer &key..."), {}), &QAction::triggered,
                   this, [this] { Print(true); });
    file->addSeparator();
    // Quit closes the window rather than ending the program, so it passes through closeEvent and
    // its question about unsaved changes.
    connect(add(file, "quitAction", tr("&Quit"), QKeySequence::Quit), &QAction::triggered, this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    edit->setObjectName(QStringLiteral("editMenu"));
    // Actions made by the undo stack enable and disable themselves and show the label of the step
    // they would act on.
    QAction* undo = document.History().createUndoAction(this, tr("&Undo"));
    undo->setObjectName(QStringLiteral("undoAction"));
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = document.History().createRedoAction(this, tr("&Redo"));
    redo->setObjectName(QStringLiteral("redoAction"));
    redo->setShortcut(QKeySequence::Redo);
    edit->addActions({undo, redo});

    QMenu* view = menuBar()->addMenu(tr("&View"));
    view->setObjectName(QStringLiteral("viewMenu"));
}

// Runs after every change of the document, whichever form or command made it. The checker is left
// out because CheckPanel listens to Changed itself.
void EditorWindow::Refresh() {
    settings->Refresh();
    questions->Refresh();
}

void EditorWindow::UpdateTitle() {
    const QString name = path.isEmpty() ? tr("New exam") : QFileInfo(path).fileName();
    // Qt shows "[*]" as an asterisk while the window is marked modified and as nothing otherwise,
    // so both calls belong together.
    setWindowTitle(QStringLiteral("%1[*] - kavro-editor").arg(name));
    setWindowModified(!document.History().isClean());
}

bool EditorWindow::OpenFile(const QString& file) {
    try {
        // Loading comes before any member is touched: when it throws, the exam being edited, its
        // path and its encoding stay as they were.
        LoadedDocument loaded = LoadExamDocument(file);
        path = QFileInfo(file).absoluteFilePath();
        encoding = loaded.Encoding;
        readAsUtf16 = loaded.ReadAsUtf16;
        // The path is set before Reset, so whatever answers the Changed signal already finds the
        // new one.
        preview->SetExamPath(path);
        document.Reset(std::move(loaded.Document));
        questions->SelectQuestion(0);
        // The change alone would start the checker's timer; a direct check replaces the old file's
        // messages at once.
        check->CheckNow();
        UpdateTitle();
        return true;
    } catch (const SourceEncodingError& e) {
        // In the form of the checker and the interface's language, so the teacher finds the line.
        ShowErrorBox(Cp1251Of(tr("Open")), Cp1251Of(QStringLiteral("%1:%2: %3")
                                                        .arg(QDir::toNativeSeparators(file))
                                                        .arg(e.Line)
                                                        .arg(QString::fromStdString(e.Describe(RussianInterface())))));
        return false;
    } catch (const std::exception& e) {
        // The exception's text is read as Windows-1251, joined to the translated sentence in
        // Unicode, and the whole is turned back for the box.
        ShowErrorBox(
            Cp1251Of(tr("Open")),
            Cp1251Of(tr("%1 cannot be opened: %2").arg(QDir::toNativeSeparators(file)).arg(FromCp1251(e.what()))));
        return false;
    }
}

bool EditorWindow::SaveFile(const QString& file) {
    try {
        // The extension of the name decides the format, and the encoding found on opening is
        // handed on. When this throws, the path and the clean mark keep their old values, so the
        // exam still counts as unsaved.
        SaveExamDocument(document.Exam(), file, ExamFileFormatOf(file), encoding);
        path = QFileInfo(file).absoluteFilePath();
        preview->SetExamPath(path);
        document.History().setClean();
        // setClean gives no signal when the history was already clean, as in Save as on an
        // unchanged exam, yet the name in the title may be new.
        UpdateTitle();
        if (readAsUtf16 && ExamFileFormatOf(file) == ExamFileFormat::Text)
            statusBar()->showMessage(tr("Saved %1 as UTF-8 (it was UTF-16, which the program cannot read)")
                                         .arg(QDir::toNativeSeparators(path)),
                                     15000);
        else
            statusBar()->showMessage(tr("Saved %1").arg(QDir::toNativeSeparators(path)), 5000);
        // Cleared after a successful save, so the UTF-16 notice appears at most once for an opened
        // file.
        readAsUtf16 = false;
        return true;
    } catch (const std::exception& e) {
        ShowErrorBox(
            Cp1251Of(tr("Save")),
            Cp1251Of(tr("%1 cannot be saved: %2").arg(QDir::toNativeSeparators(file)).arg(FromCp1251(e.what()))));
        return false;
    }
}

void EditorWindow::NewExam() {
    if (!MayDiscard())
        return;
    // An empty path is what makes the exam untitled: the title says so and Save turns to SaveAs.
    path.clear();
    encoding = TextEncoding::Utf8;
    readAsUtf16 = false;
    preview->SetExamPath({});
    document.Reset(ExamDocument());
    questions->SelectQuestion(0);
    UpdateTitle();
}

void EditorWindow::Open() {
    if (!MayDiscard())
        return;
    const QString file = QFileDialog::getOpenFileName(this, tr("Open an exam"), QFileInfo(path).path(), ExamFilter());
    // A cancelled dialog gives an empty name, and the current exam stays.
    if (!file.isEmpty())
        OpenFile(file);
}

void EditorWindow::Import() {
    if (!MayDiscard())
        return;
    const QString file = QFileDialog::getOpenFileName(
        this, tr("Import questions"), QFileInfo(path).path(),
        tr("Questions of other tools (*.gift *.txt *.xml);;GIFT (*.gift *.txt);;Aiken (*.txt);;Moodle XML (*.xml);;"
           "All files (*)"));
    if (!file.isEmpty())
        ImportFile(file);
}

bool EditorWindow::ImportFile(const QString& file) {
    ImportedExam imported;
    try {
        const std::string bytes = ReadWholeFile(file);
        // The format is guessed from the contents because the extension does not settle it: both
        // GIFT and Aiken files may be *.txt.
        imported = ImportQuestions(bytes, GuessImportFormat(bytes));
    } catch (const std::exception& e) {
        ShowErrorBox(
            Cp1251Of(tr("Import")),
            Cp1251Of(tr("%1 cannot be imported: %2").arg(QDir::toNativeSeparators(file)).arg(FromCp1251(e.what()))));
        return false;
    }
    // A file without a usable question counts as a failure, so the exam being edited is not
    // replaced by an empty one.
    if (imported.Questions == 0) {
        ShowErrorBox(Cp1251Of(tr("Import")),
                     Cp1251Of(tr("%1 holds no question the exam can carry.").arg(QDir::toNativeSeparators(file))));
        return false;
    }
    // The new exam is put together apart from the document, text first and then the pictures, and
    // handed over in one Reset.
    ExamDocument exam = ExamDocument::FromText(imported.Text);
    for (auto& [name, bytes] : imported.Pictures)
        exam.SetPicture(name, std::move(bytes));
    // The imported file is not the exam's own file; with its path kept, Save would write over it.
    path.clear();
    encoding = TextEncoding::Utf8;
    readAsUtf16 = false;
    preview->SetExamPath({});
    // Reset clears the history, which leaves it clean, so the clean mark has to be taken away
    // after this call and not before.
    document.Reset(std::move(exam));
    // Not saved yet: closing asks, and Save asks for a name.
    document.History().resetClean();
    questions->SelectQuestion(0);
    check->CheckNow();
    UpdateTitle();
    // Notes do not undo the import: the questions are already in the document, and the box lists
    // what was left out as "file:line: text".
    if (!imported.Notes.empty()) {
        QStringList lines;
        const bool russian = RussianInterface();
        for (const ImportNote& note : imported.Notes)
            lines << QStringLiteral("%1:%2: %3")
                         .arg(QFileInfo(file).fileName())
                         .arg(note.Line)
                         .arg(QString::fromStdString(russian ? note.TextRu : note.Text));
        ShowWarningBox(Cp1251Of(tr("Import")),
                       Cp1251Of(tr("%n question(s) brought in. Not carried:", nullptr, imported.Questions) +
                                QLatin1Char('\n') + lines.join(QLatin1Char('\n'))));
    }
    return true;
}

void EditorWindow::Print(bool key) {
    // Suggests a name beside the exam: "physics.v2.txt" gives "physics.v2.pdf", as
    // completeBaseName drops only the last extension.
    const QString suggested =
        path.isEmpty() ? QStringLiteral("exam.pdf")
                       : QFileInfo(path).dir().filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".pdf"));
    const QString pdf = QFileDialog::getSaveFileName(this, tr("Print the exam to PDF"), suggested, tr("PDF (*.pdf)"));
    if (!pdf.isEmpty())
        PrintFile(pdf, key);
}

bool EditorWindow::PrintFile(const QString& pdf, bool key) {
    try {
        // Prints the document as it stands in memory, unsaved changes included; the exam's file is
        // not read.
        PrintExam(document.Exam(), pdf, key, RussianInterface());
    } catch (const std::exception& e) {
        ShowErrorBox(
            Cp1251Of(tr("Print")),
            Cp1251Of(tr("%1 cannot be written: %2").arg(QDir::toNativeSeparators(pdf)).arg(FromCp1251(e.what()))));
        return false;
    }
    statusBar()->showMessage(tr("The exam is printed to %1").arg(QDir::toNativeSeparators(pdf)), 5000);
    return true;
}

// Prepares the current document in a temporary directory and starts the program on it as a
// separate process. True means the process started; its end is handled later by the finished
// lambda, and the editor stays usable meanwhile. Several tries may run side by side, each with its
// own directory.
bool EditorWindow::TryExam() {
    auto dir = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("kavro-try-XXXXXX")));
    QString exam;
    try {
        // Thrown here so that a directory that could not be made is reported by the same box as a
        // failed preparation.
        if (!dir->isValid())
            throw KavroError(ToCp1251(dir->errorString()));
        exam = PrepareTrial(document.Exam(), dir->path(), Program().ProgramDir);
    } catch (const std::exception& e) {
        ShowErrorBox(Cp1251Of(tr("Try exam")),
                     Cp1251Of(tr("The try cannot be prepared: %1").arg(FromCp1251(e.what()))));
        return false;
    }
    const auto [program, arguments] = TrialCommand(exam, QDir(dir->path()).filePath(QStringLiteral("program")),
                                                   QCoreApplication::applicationDirPath());
    auto* run = new QProcess(this);
    run->setObjectName(QStringLiteral("trialRun"));
    run->setProcessChannelMode(QProcess::ForwardedChannels);
    // The QTemporaryDir deletes its directory when destroyed, so trials must own it while the exam
    // runs. The plain pointer serves to find the entry again, since positions in trials shift as
    // other tries end.
    QTemporaryDir* held = dir.get();
    trials.push_back(std::move(dir));
    const auto finished = [this, run, held] {
        // deleteLater and not delete, because this runs inside the process's own finished signal.
        run->deleteLater();
        std::erase_if(trials, [held](const std::unique_ptr<QTemporaryDir>& t) { return t.get() == held; });
    };
    connect(run, &QProcess::finished, this, finished);
    run->start(program, arguments);
    if (!run->waitForStarted(5000)) {
        ShowErrorBox(Cp1251Of(tr("Try exam")),
                     Cp1251Of(tr("%1 cannot be started: %2").arg(program, run->errorString())));
        // QProcess emits no finished signal for a program that failed to start, so the cleanup is
        // called by hand.
        finished();
        return false;
    }
    statusBar()->showMessage(tr("The exam runs in kavro; its journals stay in a directory of its own."), 8000);
    return true;
}

bool EditorWindow::Save() {
    // False also when the SaveAs dialog was cancelled; MayDiscard relies on that to keep the exam.
    return path.isEmpty() ? SaveAs() : SaveFile(path);
}

bool EditorWindow::SaveAs() {
    QFileDialog dialog(this, tr("Save the exam"), path, ExamFilter());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets that of the chosen kind, which decides the form written.
    const auto suffixOf = [](const QString& filter) {
        // "Question file (*.fkv)" gives "fkv". "All files (*)" has no "*." and gives an empty
        // suffix, so a typed name is then left as it is. Three letters are taken, which fits the
        // extensions in ExamFilter.
        const qsizetype star = filter.indexOf(QLatin1String("*."));
        return star < 0 ? QString() : filter.mid(star + 2, 3);
    };
    dialog.setDefaultSuffix(path.isEmpty() ? QStringLiteral("txt") : QFileInfo(path).suffix());
    connect(&dialog, &QFileDialog::filterSelected, &dialog,
            [&](const QString& filter) { dialog.setDefaultSuffix(suffixOf(filter)); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    return SaveFile(dialog.selectedFiles().first());
}

// True means the caller may replace the document or close the window: nothing was unsaved, it has
// just been saved, or the user chose to drop it.
bool EditorWindow::MayDiscard() {
    if (document.History().isClean())
        return true;
    QMessageBox ask(QMessageBox::Warning, tr("Unsaved changes"), tr("The exam has changes that are not saved."),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
    ask.setObjectName(QStringLiteral("unsavedChanges"));
    ask.setInformativeText(tr("Save them before going on?"));
    // Enter or Escape by habit must lose nothing.
    ask.setDefaultButton(QMessageBox::Cancel);
    ask.setEscapeButton(QMessageBox::Cancel);
    switch (ask.exec()) {
    case QMessageBox::Save:
        // The save's own result is passed on, so a failed write or a cancelled file dialog stops
        // the caller as Cancel does.
        return Save();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

void EditorWindow::closeEvent(QCloseEvent* event) {
    if (MayDiscard())
        event->accept();
    else
        event->ignore();
}

// Leads from a checker message to the field it concerns. Field widgets are found by object name,
// which is the key's name in the exam.
void EditorWindow::GoTo(const DocumentLine& line) {
    QWidget* field = nullptr;
    switch (line.Where) {
    case DocumentLine::Place::Setup:
    case DocumentLine::Place::FontSection:
        tabs->setCurrentIndex(0);
        // Without a key there is no single field to go to, and switching the tab is all that
        // happens.
        if (!line.Key.empty())
            field = settings->findChild<QWidget*>(QString::fromLatin1(line.Key.c_str()));
        break;
    case DocumentLine::Place::Question:
        tabs->setCurrentIndex(1);
        // The question is selected before the lookups below, which read the current question and
        // its fields.
        questions->SelectQuestion(line.Question);
        if (line.Key == "CorNo") {
            // The mark of the answer it names, when there is one.
            const int marked =
                QString::fromStdString(
                    document.Exam().Questions[static_cast<size_t>(questions->CurrentQuestion())].Effective("CorNo"))
                    .toInt();
            // The answer marks are separate widgets, CorNo1 to CorNo5: a value of 3 leads to
            // CorNo3. Text that is no number reads as 0 and is held to CorNo1, and 7 to CorNo5.
            field = questions->findChild<QWidget*>(QStringLiteral("CorNo%1").arg(std::clamp(marked, 1, 5)));
        } else {
            field = questions->findChild<QWidget*>(QString::fromLatin1(line.Key.c_str()));
        }
        // A key without a widget of its own in the question editor still leads to the question, at
        // its Vopros field.
        if (!field)
            field = questions->findChild<QWidget*>(QStringLiteral("Vopros"));
        break;
    case DocumentLine::Place::Other:
        break;
    }
    if (!field)
        return;
    // The settings form sits in a scroll area and the field may be out of sight; for a tab that is
    // no scroll area the cast gives null and this step is skipped.
    if (auto* scroll = qobject_cast<QScrollArea*>(tabs->currentWidget()))
        scroll->ensureWidgetVisible(field);
    field->setFocus(Qt::OtherFocusReason);
}

} // namespace kavro::editor
