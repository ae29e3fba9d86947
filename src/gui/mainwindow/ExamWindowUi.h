#pragma once
// The controls of the examination window, built in code and named by role; the controls that tests and
// style sheets find by name carry the same role as object name (nextButton, groupField...).

#include "net/ResultServers.h"

#include <array>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSplitter;
class QStackedWidget;
class QTextEdit;
class QToolButton;
class QWidget;
class QGroupBox;

namespace kavro {

class ImageView;
class RadioGroup;
class TitleText;

/// Pages page indexes.
enum Page : int {
    PageEmpty = 0,
    PageTextAnswers = 1,
    PagePictureAnswers = 2,
    PagePictureQuestion = 3,
    PageTitle = 4,
    PageInstructions = 5,
    PageRegistration = 6,
    PageResult = 7
};

/// Colours of the answer under the keyboard and of the chosen answer's row on the question pages.
inline constexpr const char* FocusMarkColour = "#ffd84d";
inline constexpr const char* FocusBorderColour = "#1f4fbf";
inline constexpr const char* ChosenRowColour = "#fff1b8";

struct ExamWindowUi {
    QStackedWidget* Pages = nullptr;

    // Question layouts: headers, time labels and question views of pages 1..3 (index 0 = page 1).
    std::array<QLabel*, 3> HeaderCaption{};
    std::array<QLabel*, 3> TimeLabel{};
    std::array<QTextEdit*, 3> QuestionView{};
    /// Question part above answer part, pages 1..3.
    std::array<QSplitter*, 3> QuestionSplitter{};

    // Page 1: five rows of radio button + text view, display positions 1..5.
    QWidget* AnswerArea = nullptr;
    std::array<QWidget*, 5> TextRow{};
    std::array<QRadioButton*, 5> TextRadio{};
    std::array<QTextEdit*, 5> AnswerView{};

    // Page 2: four picture rows, display positions 1..4.
    QScrollArea* PictureAnswerArea = nullptr;
    std::array<QGroupBox*, 4> PictureRow{};
    std::array<QRadioButton*, 4> PictureRadio{}; ///< for display positions 1..4
    std::array<ImageView*, 4> AnswerImage{};
    std::array<QToolButton*, 4> AnswerMagnifier{};
    std::array<QTextEdit*, 4> PictureAnswerView{};

    // Page 3: question picture and the list of answers.
    QSplitter* PictureSplitter = nullptr; ///< the question picture beside its text
    ImageView* QuestionImage = nullptr;
    QToolButton* QuestionMagnifier = nullptr;
    RadioGroup* AnswerList = nullptr;

    // Page 4: the title page.
    ImageView* TitleImage = nullptr;
    TitleText* TitleTopText = nullptr;
    TitleText* SubjectText = nullptr;
    TitleText* TitleBottomText = nullptr;
    TitleText* AuthorJobText = nullptr;
    TitleText* AuthorNameText = nullptr;

    // Page 5: instructions.
    QTextEdit* Instructions = nullptr;

    // Page 6: registration.
    QLabel* DateLine = nullptr;
    ImageView* RegistrationPicture = nullptr;
    QGroupBox* ExamineeFrame = nullptr;
    QLabel* GroupLabel = nullptr;
    QComboBox* GroupField = nullptr; ///< the examinee's group
    QLabel* NameLabel = nullptr;
    QComboBox* NameField = nullptr; ///< the examinee's name
    QLabel* PasswordLabel = nullptr;
    QLineEdit* PasswordField = nullptr;
    QLabel* RegistrationNote = nullptr;

    // Page 7: result.
    QTextEdit* SummaryView = nullptr;
    QPushButton* ReportButton = nullptr;
    QTextEdit* ReportView = nullptr;

    // Bottom status panel.
    QFrame* StatusPanel = nullptr;
    QLabel* StatusCaption = nullptr;
    QRadioButton* DontKnowChoice = nullptr;
    QLabel* KeysHint = nullptr;           ///< the keys of the page shown
    std::array<QFrame*, 3> ServerLight{}; ///< result-server indicators of slots 1..3
    QProgressBar* ProgressBar = nullptr;
    QPushButton* NewRunButton = nullptr;
    QPushButton* NextButton = nullptr;

    /// Builds the page stack, the title page and the bottom panel inside `window` (which gets a layout of
    /// its own): what the title page shows. The other pages are empty until BuildPages.
    void Build(QWidget* window);
    /// Builds the controls of the other pages, once; the members of those pages are null until then.
    void BuildPages();
    bool PagesBuilt() const;
    /// A slot's indicator: hidden, or a lime or red light.
    void ShowServerIndicator(int slot, ServerIndicator indicator);
};

} // namespace kavro
