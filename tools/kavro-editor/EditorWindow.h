#pragma once
// The teacher's exam editor: the settings form and the questions in tabs, the checker's messages and the
// page preview in docks, and the file commands. A thin shell over ExamDocument.

#include "EditorDocument.h"
#include "PagePreview.h"

#include <QMainWindow>
#include <QTemporaryDir>
#include <memory>
#include <vector>

class QLabel;
class QTabWidget;

namespace kavro::editor {

class CheckPanel;
class PreviewPanel;
class QuestionEditor;
class SettingsForm;

class EditorWindow : public QMainWindow {
    Q_OBJECT
public:
    /// `renderer` draws the preview's pages; null: the preview says it has none.
    explicit EditorWindow(PagePreview* renderer = nullptr, QWidget* parent = nullptr);

    EditorDocument& Document() { return document; }
    QString FilePath() const { return path; }

    /// Opens an exam file (text, .fkv, .ukv); an error is shown in a box and answers false.
    bool OpenFile(const QString& file);
    /// Saves in the form the extension names (a text file keeps its encoding, a new one is UTF-8).
    bool SaveFile(const QString& file);
    /// Brings the questions of a GIFT, Aiken or Moodle XML file in as a new exam (not yet saved); what
    /// they lose is shown in a box. False, with the reason shown, when nothing could be brought in.
    bool ImportFile(const QString& file);
    /// Writes the exam on paper as an A4 PDF (see PrintExam), with the answer key when `key`.
    bool PrintFile(const QString& pdf, bool key);
    /// Starts the examination program on the current document in a program directory of its own (see
    /// TrialRun); false, with the reason shown, when it cannot start.
    bool TryExam();
    /// Leads to the field a line of the document's text holds.
    void GoTo(const DocumentLine& line);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void NewExam();
    void Open();
    void Import();
    void Print(bool key);
    bool Save();
    bool SaveAs();
    /// True when there is nothing unsaved, or the teacher agreed to lose it.
    bool MayDiscard();
    void Refresh();
    void UpdateTitle();

    EditorDocument document;
    /// The directories of tries still running; each goes when its program ends.
    std::vector<std::unique_ptr<QTemporaryDir>> trials;
    QString path;
    TextEncoding encoding = TextEncoding::Utf8;
    /// The file opened was UTF-16, which the first save turns into UTF-8 and says so.
    bool readAsUtf16 = false;
    QTabWidget* tabs;
    SettingsForm* settings;
    QuestionEditor* questions;
    CheckPanel* check;
    PreviewPanel* preview;
};

} // namespace kavro::editor
