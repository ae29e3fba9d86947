/*
 * Shows one page of the document as the renderer draws it, fitted to the panel's width. Edits
 * start a timer and a choice of page or size acts at once, but both end in Update, which renews
 * the page list, has the page drawn into `shown` and passes it to ShowScaled. `shown` keeps the
 * full-size image, so a resize scales it again without another drawing. ShowPage and Update share
 * one order of the list: title, instructions, then the questions.
 */
#include "PreviewPanel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace kavro::editor {

namespace {

const QSize Screens[] = {{1024, 768}, {1366, 768}, {1920, 1080}};

} // namespace

PreviewPanel::PreviewPanel(EditorDocument& document, PagePreview* renderer, QWidget* parent)
    : QWidget(parent), document(document), renderer(renderer), pageChoice(new QComboBox(this)),
      screenChoice(new QComboBox(this)), picture(new QLabel(this)), scroll(new QScrollArea(this)),
      pending(new QTimer(this)) {
    setObjectName(QStringLiteral("pagePreview"));
    pageChoice->setObjectName(QStringLiteral("previewPage"));
    screenChoice->setObjectName(QStringLiteral("previewScreen"));
    // The size travels as the item's data, and Update reads it from there, so the label's wording
    // can change freely.
    for (const QSize& screen : Screens)
        screenChoice->addItem(QStringLiteral("%1 x %2").arg(screen.width()).arg(screen.height()), screen);
    auto* layout = new QVBoxLayout(this);
    auto* choices = new QHBoxLayout;
    choices->addWidget(pageChoice, 1);
    choices->addWidget(screenChoice);
    layout->addLayout(choices);
    picture->setAlignment(Qt::AlignCenter);
    picture->setWordWrap(true);
    scroll->setWidget(picture);
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll, 1);
    connect(pageChoice, &QComboBox::activated, this, &PreviewPanel::Update);
    connect(screenChoice, &QComboBox::activated, this, &PreviewPanel::Update);
    // A page is a whole window drawn afresh: while the teacher types, only the pause draws it.
    pending->setSingleShot(true);
    pending->setInterval(250);
    connect(pending, &QTimer::timeout, this, &PreviewPanel::Update);
    // Starting a running timer begins its 250 ms anew, which puts the drawing off until the
    // changes stop.
    connect(&document, &EditorDocument::Changed, pending, qOverload<>(&QTimer::start));
    Update();
}

void PreviewPanel::ShowPage(const PageId& page) {
    // The first Update brings the list up to date, so that a question just added has its item. The
    // second draws the page, because setCurrentIndex does not emit activated. Question index 4 is
    // item 6; an index past the end keeps the current page.
    Update();
    const int index = page.Page == PageId::Kind::Title          ? 0
                      : page.Page == PageId::Kind::Instructions ? 1
                                                                : 2 + page.Question;
    if (index < pageChoice->count())
        pageChoice->setCurrentIndex(index);
    Update();
}

void PreviewPanel::Update() {
    // This drawing covers the one still waiting, which would repeat it.
    pending->stop();
    const int questions = static_cast<int>(document.Exam().Questions.size());
    // An empty list, as at the first call, answers -1; the title page is taken instead.
    const int chosen = std::max(0, pageChoice->currentIndex());
    if (pageChoice->count() != questions + 2) {
        const QSignalBlocker quiet(pageChoice);
        pageChoice->clear();
        pageChoice->addItem(tr("Title page"));
        pageChoice->addItem(tr("Instructions"));
        for (int n = 0; n < questions; ++n)
            pageChoice->addItem(tr("Question %1").arg(n + 1));
        // With item 7 chosen and three questions left, the list has five items and the choice
        // falls to item 4, the last question.
        pageChoice->setCurrentIndex(std::min(chosen, pageChoice->count() - 1));
    }
    // Cleared first, so that a later resize cannot put an old page over the message texts below.
    shown = QImage();
    if (!renderer) {
        picture->setText(tr("This build of the editor draws no pages: the examination window's page code "
                            "is not linked into it."));
        return;
    }
    const int index = pageChoice->currentIndex();
    const PageId page = index == 0   ? PageId{PageId::Kind::Title, 0}
                        : index == 1 ? PageId{PageId::Kind::Instructions, 0}
                                     : PageId{PageId::Kind::Question, index - 2};
    shown = renderer->Render(document.Exam(), examPath, page, screenChoice->currentData().toSize());
    if (shown.isNull())
        picture->setText(tr("This page cannot be drawn: the exam does not load. See the checker's messages."));
    else
        ShowScaled();
}

void PreviewPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ShowScaled();
}

void PreviewPanel::ShowScaled() {
    if (shown.isNull())
        return;
    // Pages are shrunk but never enlarged: a viewport of 600 gives 598, so a page 1024 wide is
    // scaled to 598 and one 500 wide stays as it is. The floor of 160 keeps the width positive in
    // a collapsed panel.
    const int width = std::max(scroll->viewport()->width() - 2, 160);
    picture->setPixmap(
        QPixmap::fromImage(shown.width() > width ? shown.scaledToWidth(width, Qt::SmoothTransformation) : shown));
}

} // namespace kavro::editor
