#pragma once
// The controls of the main examination window, built in code. Each control's object name is its
// component name (ComboBox1, Memo14...); the members are named by role, with the object name beside
// those whose names differ.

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

/// Notebook page indexes.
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

struct MainWindowUi {
    QStackedWidget* Notebook = nullptr;

    // Question layouts: headers, time labels and question views of pages 1..3 (index 0 = page 1).
    std::array<QLabel*, 3> HeaderCaption{};
    std::array<QLabel*, 3> TimeLabel{};
    std::array<QTextEdit*, 3> QuestionView{};
    /// Question part above answer part, pages 1..3 (Splitter1..3).
    std::array<QSplitter*, 3> QuestionSplitter{};

    // Page 1: five rows of radio button + text view, display positions 1..5.
    QWidget* AnswerArea = nullptr;
    std::array<QWidget*, 5> TextRow{};
    std::array<QRadioButton*, 5> TextRadio{}; ///< RBut1..RBut5
    std::array<QTextEdit*, 5> AnswerView{};   ///< REAnswer1..5

    // Page 2: four picture rows, display positions 1..4.
    QScrollArea* ScrollBox = nullptr;
    std::array<QGroupBox*, 4> PictureRow{};
    std::array<QRadioButton*, 4> PictureRadio{}; ///< RadioButton4, 3, 2, 1 for positions 1..4
    std::array<ImageView*, 4> AnswerImage{};
    std::array<QToolButton*, 4> AnswerMagnifier{}; ///< SpeedButton3, 2, 1, 16
    std::array<QTextEdit*, 4> PictureAnswerView{};

    // Page 3: question picture and the list of answers.
    QSplitter* PictureSplitter = nullptr; ///< Splitter4: the question picture beside its text
    ImageView* QuestionImage = nullptr;
    QToolButton* QuestionMagnifier = nullptr; ///< SpeedButton4
    RadioGroup* AnswerList = nullptr;         ///< RadioGroup1

    // Page 4: the title page.
    ImageView* TitleImage = nullptr;
    QLabel* TitleTopLabel = nullptr;    ///< LabTop
    QLabel* SubjectLabel = nullptr;     ///< LabTema
    QLabel* TitleBottomLabel = nullptr; ///< LabBut
    QLabel* AuthorJobLabel = nullptr;   ///< LabJob
    QLabel* AuthorNameLabel = nullptr;  ///< LabName

    // Page 5: instructions.
    QTextEdit* Instructions = nullptr;

    // Page 6: registration.
    QLabel* DateLine = nullptr;               ///< Label1
    ImageView* RegistrationPicture = nullptr; ///< Image2
    QGroupBox* ExamineeFrame = nullptr;       ///< GroupBox1
    QLabel* GroupLabel = nullptr;             ///< Label3
    QComboBox* GroupBox = nullptr;            ///< ComboBox1: the examinee's group
    QLabel* NameLabel = nullptr;              ///< Label4
    QComboBox* NameBox = nullptr;             ///< ComboBox2: the examinee's name
    QLabel* PasswordLabel = nullptr;          ///< Label6
    QLineEdit* EditPassword = nullptr;
    QLabel* RegistrationNote = nullptr; ///< StaticText1

    // Page 7: result.
    QTextEdit* SummaryView = nullptr; ///< Memo14
    QPushButton* ButYesResult = nullptr;
    QTextEdit* REResult = nullptr;

    // Bottom status panel.
    QFrame* StatusPanel = nullptr;
    QLabel* StatusCaption = nullptr;
    QRadioButton* RadioButNotKwon = nullptr;
    std::array<QFrame*, 3> Shape{}; ///< result-server indicators Shape1..Shape3
    QProgressBar* ProgressBar = nullptr;
    QPushButton* ButNew = nullptr;
    QPushButton* ButNext = nullptr;

    /// Builds every control inside `window` (which gets a layout of its own).
    void Build(QWidget* window);
    /// Shape1..3: hidden, or a lime or red light.
    void ShowServerIndicator(int slot, ServerIndicator indicator);
};

} // namespace kavro
