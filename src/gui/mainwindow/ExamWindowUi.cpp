/*
 * Builds the exam window's widgets and keeps pointers to them in ExamWindowUi, through which the
 * window code fills, shows and connects them. Build comes first: it makes the page stack, the
 * title page and the status panel, and leaves the other pages as empty widgets. BuildPages later
 * fills those pages, once; before that, pointers such as TimeLabel or GroupField have no widget
 * behind them. The helpers find their page by its place in the stack, so the order in which Build
 * adds pages is part of the contract. Layouts, splitters and the stack become the Qt parents of
 * what is added to them and delete it with the window.
 */
#include "gui/mainwindow/ExamWindowUi.h"

#include "gui/widgets/ImageView.h"
#include "gui/widgets/RadioGroup.h"
#include "gui/widgets/TitleText.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace kavro {

namespace {

// Makes a widget and gives it an object name, by which findChild and style sheets can reach it.
// Further arguments go to W's constructor unchanged. Unless one of them is a parent, the widget
// has no owner yet, so the caller has to add it to a layout, splitter, scroll area or stack.
template <typename W, typename... Args> W* Named(const QString& name, Args&&... args) {
    auto* w = new W(std::forward<Args>(args)...);
    w->setObjectName(name);
    return w;
}

// Read-only bars the user's typing, not the program's: ShowStyledText can still fill such a view
// with the report.
QTextEdit* ReadOnlyView(const QString& name) {
    auto* view = Named<QTextEdit>(name);
    view->setReadOnly(true);
    return view;
}

// A magnifying glass drawn here, so the button needs no icon theme and no emoji font.
QIcon MagnifierIcon() {
    QPixmap glyph(20, 20);
    // A new pixmap starts with undefined contents, so it is cleared before anything is drawn on
    // it.
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), 2));
    painter.drawEllipse(QRectF(3, 3, 10, 10));
    painter.setPen(QPen(QColor(40, 40, 40), 3, Qt::SolidLine, Qt::RoundCap));
    // The ring is centred on (8, 8) with radius 5, and its pen of 2 reaches out to 6. The handle
    // starts at (12, 12), about 5.7 from the centre, so the two strokes meet without a gap.
    painter.drawLine(QPointF(12, 12), QPointF(17, 17));
    return QIcon(glyph);
}

QToolButton* Magnifier(const QString& name) {
    auto* button = Named<QToolButton>(name);
    button->setAutoRaise(true);
    button->setIcon(MagnifierIcon());
    button->setToolTip(QStringLiteral("Preview (F3)"));
    // Reached by its key: between the answers in the Tab order it would only be in the way.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Makes the strip above a question and stores its two labels under the page's index, 0 to 2.
// OnTimeLabel writes to all the time labels together, so the pages show the same time whichever is
// in front.
QWidget* QuestionHeader(int index, ExamWindowUi& ui) {
    auto* header = Named<QFrame>(QStringLiteral("questionHeader%1").arg(index + 1));
    header->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(4, 2, 4, 2);
    ui.HeaderCaption[index] = Named<QLabel>(QStringLiteral("questionCounter%1").arg(index + 1));
    ui.TimeLabel[index] = Named<QLabel>(QStringLiteral("answerTimeLabel%1").arg(index + 1));
    // With stretch 1 the caption takes the spare width, which keeps the time label at the right
    // edge.
    row->addWidget(ui.HeaderCaption[index], 1);
    row->addWidget(ui.TimeLabel[index]);
    return header;
}

// A question page: the header, then the question part above the answer part; the window divides them
// for each question it shows.
void FillQuestionPage(int index, QWidget* question, QWidget* answers, ExamWindowUi& ui) {
    // Index counts question pages from 0, while the stack has another page in front of them: index
    // 0 is stack page 1 and index 2 is stack page 3. The page must still be without a layout,
    // since Qt does not replace an existing one.
    QWidget* page = ui.Pages->widget(index + 1);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(QuestionHeader(index, ui));
    auto* splitter = Named<QSplitter>(QStringLiteral("questionSplitter%1").arg(index + 1), Qt::Vertical);
    splitter->addWidget(question);
    splitter->addWidget(answers);
    ui.QuestionSplitter[index] = splitter;
    // The header keeps its own height and the splitter takes the rest of the page.
    column->addWidget(splitter, 1);
}

void BuildTextAnswersPage(ExamWindowUi& ui) {
    ui.QuestionView[0] = ReadOnlyView(QStringLiteral("questionText1"));
    ui.AnswerArea = Named<QWidget>(QStringLiteral("textAnswerArea"));
    // Rows of an exam whose shown answers outnumber AllW overflow the area: they must never make the
    // window taller than the screen.
    ui.AnswerArea->setMinimumHeight(1);
    auto* rows = new QVBoxLayout(ui.AnswerArea);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Array indexes start at 0 and object names at 1: TextRow[0] is textAnswerRow1, holding
    // answerChoice1 and answerText1.
    for (int k = 0; k < 5; ++k) {
        ui.TextRow[k] = Named<QFrame>(QStringLiteral("textAnswerRow%1").arg(k + 1));
        auto* row = new QHBoxLayout(ui.TextRow[k]);
        row->setContentsMargins(8, 2, 4, 2);
        ui.TextRadio[k] = Named<QRadioButton>(QStringLiteral("answerChoice%1").arg(k + 1));
        // Qt's automatic exclusion works among buttons of one parent, and here each button sits in
        // its own row frame. It could not link the rows, so it is off, and clearing the other
        // choices is up to the code that handles a choice.
        ui.TextRadio[k]->setAutoExclusive(false);
        ui.AnswerView[k] = ReadOnlyView(QStringLiteral("answerText%1").arg(k + 1));
        row->addWidget(ui.TextRadio[k]);
        row->addWidget(ui.AnswerView[k]);
        // The stretch takes the spare width, so the button and its text stay together at the left.
        row->addStretch(1);
        rows->addWidget(ui.TextRow[k]);
    }
    // Spare height gathers below the last row, so the answers stay at the top when few rows are
    // shown.
    rows->addStretch();
    FillQuestionPage(0, ui.QuestionView[0], ui.AnswerArea, ui);
}

void BuildPictureAnswersPage(ExamWindowUi& ui) {
    ui.QuestionView[1] = ReadOnlyView(QStringLiteral("questionText2"));
    ui.PictureAnswerArea = Named<QScrollArea>(QStringLiteral("pictureAnswerArea"));
    // The content follows the width of the visible area, and scrolling starts when the rows need
    // more room than there is.
    ui.PictureAnswerArea->setWidgetResizable(true);
    auto* content = Named<QWidget>(QStringLiteral("pictureAnswerRows"));
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (int k = 0; k < 4; ++k) {
        ui.PictureRow[k] =
            Named<QGroupBox>(QStringLiteral("pictureAnswerRow%1").arg(k + 1), QStringLiteral(" %1").arg(k + 1));
        // A row has room for both a picture and a text, with the magnifier between them beside the
        // picture it belongs to.
        auto* row = new QHBoxLayout(ui.PictureRow[k]);
        row->setContentsMargins(4, 2, 4, 2);
        ui.PictureRadio[k] = Named<QRadioButton>(QStringLiteral("pictureAnswerChoice%1").arg(k + 1));
        ui.PictureRadio[k]->setAutoExclusive(false);
        ui.AnswerImage[k] = Named<ImageView>(QStringLiteral("answerPicture%1").arg(k + 1));
        ui.AnswerImage[k]->SetStretch(true);
        ui.AnswerImage[k]->SetKeepAspect(true);
        ui.AnswerMagnifier[k] = Magnifier(QStringLiteral("answerMagnifier%1").arg(k + 1));
        ui.PictureAnswerView[k] = ReadOnlyView(QStringLiteral("pictureAnswerText%1").arg(k + 1));
        row->addWidget(ui.PictureRadio[k]);
        row->addWidget(ui.AnswerImage[k]);
        row->addWidget(ui.AnswerMagnifier[k]);
        row->addWidget(ui.PictureAnswerView[k]);
        row->addStretch(1);
        rows->addWidget(ui.PictureRow[k]);
    }
    rows->addStretch();
    // The content gets its layout and rows before it is handed over: QScrollArea does not show a
    // widget whose layout is added afterwards. From here on the scroll area owns it.
    ui.PictureAnswerArea->setWidget(content);
    FillQuestionPage(1, ui.QuestionView[1], ui.PictureAnswerArea, ui);
}

// Here the question part is itself a splitter, picture on the left and text on the right, and it
// goes into the vertical splitter of FillQuestionPage. The user can therefore move both borders.
void BuildPictureQuestionPage(ExamWindowUi& ui) {
    auto* top = Named<QSplitter>(QStringLiteral("pictureSplitter"), Qt::Horizontal);
    ui.PictureSplitter = top;
    auto* pictureBox = Named<QWidget>(QStringLiteral("questionPictureBox"));
    auto* pictureColumn = new QVBoxLayout(pictureBox);
    pictureColumn->setContentsMargins(0, 0, 0, 0);
    ui.QuestionImage = Named<ImageView>(QStringLiteral("questionPicture"));
    ui.QuestionImage->SetStretch(true);
    ui.QuestionImage->SetKeepAspect(true);
    ui.QuestionMagnifier = Magnifier(QStringLiteral("questionMagnifier"));
    pictureColumn->addWidget(ui.QuestionImage, 1);
    pictureColumn->addWidget(ui.QuestionMagnifier, 0, Qt::AlignLeft);
    top->addWidget(pictureBox);
    ui.QuestionView[2] = ReadOnlyView(QStringLiteral("questionText3"));
    top->addWidget(ui.QuestionView[2]);
    // Stretch factors are set by position and are ignored for a position that is still empty, so
    // both widgets are added first.
    top->setStretchFactor(0, 3); // the picture is the question: the larger part is its own
    top->setStretchFactor(1, 2);
    ui.AnswerList = Named<RadioGroup>(QStringLiteral("answerList"), QStringLiteral(u"Возможные ответы:"));
    // An answer longer than the screen is cut at its edge rather than widening the window past it.
    ui.AnswerList->setMinimumWidth(1);
    FillQuestionPage(2, top, ui.AnswerList, ui);
}

TitleText* TitleLine(const QString& name, Qt::Alignment alignment, QWidget* parent) {
    // The flag is true when the alignment contains AlignHCenter. AlignCenter includes that bit, so
    // the subject line passes true, while the right-aligned author lines pass false.
    auto* text = Named<TitleText>(name, alignment, bool(alignment & Qt::AlignHCenter), parent);
    text->setAttribute(Qt::WA_TranslucentBackground);
    return text;
}

// Creates its page rather than filling an empty one, because the title page has to be complete
// when Build ends. The page has no layout, so its children are given it as parent directly.
QWidget* BuildTitlePage(ExamWindowUi& ui) {
    // The texts are placed by the window from its own size, over a picture that fills the page.
    auto* page = Named<QWidget>(QStringLiteral("4"));
    // Made before the texts: later siblings are stacked above earlier ones, so the picture stays
    // behind them.
    ui.TitleImage = Named<ImageView>(QStringLiteral("titlePicture"), page);
    ui.TitleTopText = TitleLine(QStringLiteral("titleTopText"), Qt::AlignHCenter | Qt::AlignTop, page);
    ui.SubjectText = TitleLine(QStringLiteral("subjectText"), Qt::AlignCenter, page);
    ui.TitleBottomText = TitleLine(QStringLiteral("titleBottomText"), Qt::AlignHCenter | Qt::AlignTop, page);
    ui.AuthorJobText = TitleLine(QStringLiteral("authorJobText"), Qt::AlignRight | Qt::AlignVCenter, page);
    ui.AuthorNameText = TitleLine(QStringLiteral("authorNameText"), Qt::AlignRight | Qt::AlignVCenter, page);
    return page;
}

// Both combo boxes start as plain lists; SetRegistrationMode makes them editable for free entry.
// The password row is built in either case, though OnEnterInRegistrationField goes from the name
// straight to the next button when passwords are not used.
void BuildRegistrationPage(ExamWindowUi& ui) {
    auto* column = new QVBoxLayout(ui.Pages->widget(PageRegistration));
    ui.DateLine = Named<QLabel>(QStringLiteral("dateLine"), QStringLiteral(u"Дата"));
    ui.DateLine->setStyleSheet(QStringLiteral("font-weight: bold; color: rgb(128, 0, 0);"));
    column->addWidget(ui.DateLine, 0, Qt::AlignLeft);
    column->addStretch();
    // The window's own picture, and beside it the instruction above the frame of the fields.
    ui.RegistrationPicture = Named<ImageView>(QStringLiteral("registrationPicture"));
    ui.RegistrationPicture->SetStretch(true);
    ui.RegistrationPicture->SetKeepAspect(true);
    ui.RegistrationPicture->setFixedSize(200, 250);
    auto* fields = new QVBoxLayout;
    ui.ExamineeFrame = Named<QGroupBox>(QStringLiteral("examineeFrame"), QStringLiteral(u"Данные об экзаменуемом:"));
    ui.ExamineeFrame->setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; }"));
    auto* grid = new QGridLayout(ui.ExamineeFrame);
    ui.GroupLabel = Named<QLabel>(QStringLiteral("groupLabel"), QStringLiteral(u"Группа (класс, организация):"));
    ui.GroupField = Named<QComboBox>(QStringLiteral("groupField"));
    ui.NameLabel = Named<QLabel>(QStringLiteral("nameLabel"), QStringLiteral(u"Фамилия, Имя"));
    ui.NameField = Named<QComboBox>(QStringLiteral("nameField"));
    ui.PasswordLabel = Named<QLabel>(QStringLiteral("passwordLabel"), QStringLiteral(u"Введите пароль"));
    ui.PasswordField = Named<QLineEdit>(QStringLiteral("passwordField"));
    ui.PasswordField->setEchoMode(QLineEdit::Password);
    // Each label stands in an even row with its field in the row below: group in 0 and 1, name in
    // 2 and 3, password in 4 and 5.
    grid->addWidget(ui.GroupLabel, 0, 0);
    grid->addWidget(ui.GroupField, 1, 0);
    grid->addWidget(ui.NameLabel, 2, 0);
    grid->addWidget(ui.NameField, 3, 0);
    grid->addWidget(ui.PasswordLabel, 4, 0);
    grid->addWidget(ui.PasswordField, 5, 0);
    ui.ExamineeFrame->setMinimumWidth(420);
    ui.RegistrationNote = Named<QLabel>(QStringLiteral("registrationNote"),
                                        QStringLiteral(u"В списках данных об экзамениуемых введите или выберите:  Вашу "
                                                       u"группу (класс или организацию) и Ваши фамилию и имя."));
    // Without wrapping, the sentence would ask for its full length on one line; with it, the text
    // folds within the maximum width set below.
    ui.RegistrationNote->setWordWrap(true);
    ui.RegistrationNote->setAlignment(Qt::AlignCenter);
    ui.RegistrationNote->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    ui.RegistrationNote->setStyleSheet(QStringLiteral("font-weight: bold;"));
    ui.RegistrationNote->setMaximumWidth(560);
    fields->addWidget(ui.RegistrationNote);
    fields->addSpacing(12);
    fields->addWidget(ui.ExamineeFrame);
    auto* centred = new QHBoxLayout;
    // Equal stretches on both sides centre the picture and the fields across the page; those in
    // the column do the same for the height, below the date line.
    centred->addStretch();
    centred->addWidget(ui.RegistrationPicture, 0, Qt::AlignVCenter);
    centred->addSpacing(24);
    centred->addLayout(fields);
    centred->addStretch();
    column->addLayout(centred);
    column->addStretch();
}

void BuildResultPage(ExamWindowUi& ui) {
    auto* column = new QVBoxLayout(ui.Pages->widget(PageResult));
    ui.SummaryView = ReadOnlyView(QStringLiteral("summaryView"));
    column->addWidget(ui.SummaryView, 1);
    ui.ReportButton = Named<QPushButton>(QStringLiteral("reportButton"), QStringLiteral(u"Подробно..."));
    column->addWidget(ui.ReportButton, 0, Qt::AlignLeft);
    ui.ReportView = ReadOnlyView(QStringLiteral("reportView"));
    // A hidden widget takes no room in a layout, so the summary has the page to itself until
    // OnReportButton shows the report. Then the stretches of 1 and 2 share the height, roughly 300
    // to 600 of 900 pixels.
    ui.ReportView->hide();
    column->addWidget(ui.ReportView, 2);
}

QFrame* BuildStatusPanel(ExamWindowUi& ui) {
    ui.StatusPanel = Named<QFrame>(QStringLiteral("statusPanel"));
    ui.StatusPanel->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(ui.StatusPanel);
    row->setContentsMargins(6, 2, 6, 2);
    ui.StatusCaption = Named<QLabel>(QStringLiteral("statusCaption"), QStringLiteral("Kavro"));
    ui.DontKnowChoice = Named<QRadioButton>(QStringLiteral("dontKnowChoice"), QStringLiteral(u"Не знаю"));
    // No answer row shares this button's parent, so nothing here clears it when an answer is
    // chosen, or the reverse.
    ui.DontKnowChoice->setAutoExclusive(false);
    ui.DontKnowChoice->hide();
    // The keys of the page shown, for an examinee without a mouse.
    ui.KeysHint = Named<QLabel>(QStringLiteral("keysHint"));
    // A palette rather than a style sheet: a style sheet starts the style sheet machinery before the title
    // page can be shown.
    QPalette hint = ui.KeysHint->palette();
    hint.setColor(QPalette::WindowText, QColor(0x30, 0x30, 0x30));
    ui.KeysHint->setPalette(hint);
    // A hint longer than the free space is cut off instead of setting a minimum width for the
    // whole window.
    ui.KeysHint->setMinimumWidth(1);
    row->addWidget(ui.StatusCaption);
    row->addWidget(ui.DontKnowChoice);
    row->addSpacing(16);
    row->addWidget(ui.KeysHint, 1);
    // Slot 1 is the rightmost light, next to the buttons.
    for (int i = 2; i >= 0; --i) {
        ui.ServerLight[i] = Named<QFrame>(QStringLiteral("serverLight%1").arg(i + 1));
        ui.ServerLight[i]->setFixedSize(14, 14);
        // Hidden explicitly, so that showing the window does not bring the light up;
        // ShowServerIndicator does that.
        ui.ServerLight[i]->hide();
        row->addWidget(ui.ServerLight[i]);
    }
    // OnReportButton shows this bar while it builds the report, one step for each question done,
    // and hides it again at the end.
    ui.ProgressBar = Named<QProgressBar>(QStringLiteral("resultProgress"));
    ui.ProgressBar->hide();
    row->addWidget(ui.ProgressBar);
    ui.NewRunButton = Named<QPushButton>(QStringLiteral("newRunButton"), QStringLiteral(u"Новый"));
    ui.NewRunButton->hide();
    row->addWidget(ui.NewRunButton);
    ui.NextButton = Named<QPushButton>(QStringLiteral("nextButton"), QStringLiteral(u"Далее>>"));
    row->addWidget(ui.NextButton);
    return ui.StatusPanel;
}

} // namespace

// Lays out the stack above the status panel. It has to run once, before BuildPages or
// ShowServerIndicator, which use the widgets made here.
void ExamWindowUi::Build(QWidget* window) {
    auto* column = new QVBoxLayout(window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Every page is in the stack from the start, under its index and name; only the title page has its
    // controls yet.
    Pages = Named<QStackedWidget>(QStringLiteral("pages"));
    // A page's index is its place in this order: these four take 0 to 3, the title page 4 and the
    // last three 5 to 7. Adding a page in between would shift those after it away from their Page
    // constants.
    for (const char* name : {"0", "1", "2", "3"})
        Pages->addWidget(Named<QWidget>(QLatin1String(name)));
    Pages->addWidget(BuildTitlePage(*this));
    for (const char* name : {"5", "6", "Result"})
        Pages->addWidget(Named<QWidget>(QLatin1String(name)));
    column->addWidget(Pages, 1);
    column->addWidget(BuildStatusPanel(*this));
}

// Fills the pages that Build left empty. A second call returns at once, as the pages already have
// their layouts and the stored pointers would otherwise be replaced by new widgets.
void ExamWindowUi::BuildPages() {
    if (Instructions)
        return;
    BuildTextAnswersPage(*this);
    BuildPictureAnswersPage(*this);
    BuildPictureQuestionPage(*this);
    // This view also serves as the mark that PagesBuilt reads. It is set after the question pages
    // but before the registration and result pages, so the mark means finished only once
    // BuildPages has returned.
    Instructions = ReadOnlyView(QStringLiteral("instructionsView"));
    (new QVBoxLayout(Pages->widget(PageInstructions)))->addWidget(Instructions);
    BuildRegistrationPage(*this);
    BuildResultPage(*this);
    // The answer under the keyboard and the answer chosen are marked so that they are seen from a distance,
    // not by a focus outline of a pixel.
    for (int page = PageTextAnswers; page <= PagePictureQuestion; ++page)
        Pages->widget(page)->setStyleSheet(
            QStringLiteral(
                "QRadioButton { padding: 5px; border: 3px solid transparent; }"
                "QRadioButton::indicator { width: 18px; height: 18px; }"
                "QRadioButton:focus, QRadioButton[keyboardStart=\"true\"] { background: %1; border: 3px solid %2;"
                " border-radius: 6px; }"
                "QFrame[chosen=\"true\"], QGroupBox[chosen=\"true\"] { background: %3; }")
                .arg(QLatin1String(FocusMarkColour), QLatin1String(FocusBorderColour), QLatin1String(ChosenRowColour)));
}

bool ExamWindowUi::PagesBuilt() const {
    return Instructions != nullptr;
}

// Slot runs from 1 to 3 and is not checked; slot 3 is ServerLight[2]. Any indicator other than
// Hidden and Lime is shown red. The lights belong to the status panel, so this works before
// BuildPages.
void ExamWindowUi::ShowServerIndicator(int slot, ServerIndicator indicator) {
    QFrame* shape = ServerLight[static_cast<std::size_t>(slot - 1)];
    if (indicator == ServerIndicator::Hidden) {
        shape->hide();
        return;
    }
    const char* colour = indicator == ServerIndicator::Lime ? "#00ff00" : "#ff0000";
    // The radius of 7 is half of the light's fixed 14 pixels, which turns the square frame into a
    // disc.
    shape->setStyleSheet(QStringLiteral("QFrame { background: %1; border: 1px solid #404040; border-radius: 7px; }")
                             .arg(QLatin1String(colour)));
    shape->show();
}

} // namespace kavro
