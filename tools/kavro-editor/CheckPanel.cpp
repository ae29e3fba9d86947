/*
 * Runs the exam checker over the document's text and lists its messages, keeping for each the text
 * line it is about. A change restarts a short timer, and the check runs when that fires or when
 * CheckNow is called directly. A list row carries an index into shownLines, and choosing the row
 * turns that index into the GoTo signal.
 */
#include "CheckPanel.h"

#include "EditorTexts.h"

#include "exam/ExamChecker.h"
#include "files/TextLines.h"
#include "pictures/PictureDecoder.h"
#include "texts/Cp1251.h"

#include <QListWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace kavro::editor {

namespace {

class Decoders : public PictureDecodeCheck {
public:
    bool Decodes(const std::string& bytes, std::string_view name) const override {
        return PictureDecodes(bytes, FromCp1251(name));
    }
};

} // namespace

CheckPanel::CheckPanel(EditorDocument& document, QWidget* parent)
    : QWidget(parent), document(document), list(new QListWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    list->setObjectName(QStringLiteral("checkMessages"));
    list->setWordWrap(true);
    layout->addWidget(list);
    // Checking decodes every picture: wait until typing pauses.
    pending.setSingleShot(true);
    pending.setInterval(300);
    connect(&pending, &QTimer::timeout, this, &CheckPanel::CheckNow);
    // Starting a running timer begins its 300 ms again, so a burst of changes leads to one check
    // after the last.
    connect(&document, &EditorDocument::Changed, &pending, qOverload<>(&QTimer::start));
    connect(list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const int index = item->data(Qt::UserRole).toInt();
        // The "No mistakes found." row carries no index and reads as 0; shownLines is empty then,
        // so nothing is emitted.
        if (index >= 0 && index < static_cast<int>(shownLines.size()))
            emit GoTo(shownLines[static_cast<size_t>(index)]);
    });
    connect(list, &QListWidget::itemClicked, list, &QListWidget::itemActivated);
    CheckNow();
}

void CheckPanel::CheckNow() {
    // A direct call makes the waiting check needless.
    pending.stop();
    std::vector<DocumentLine> lines;
    const std::string text = document.Exam().Text(&lines);
    static const Decoders decoders;
    ExamCheckSources sources;
    const ExamDocument& exam = document.Exam();
    sources.ReadPicture = [&exam](std::string_view name) -> std::optional<std::string> {
        if (const std::string* bytes = exam.Picture(name))
            return *bytes;
        return std::nullopt;
    };
    sources.Decoder = &decoders;
    sources.Russian = RussianInterface();
    const std::vector<CheckMessage> messages = CheckExamText(TextLines(text), sources);

    list->clear();
    shownLines.clear();
    for (const CheckMessage& message : messages) {
        const size_t line = static_cast<size_t>(std::max(1, message.Line) - 1);
        shownLines.push_back(line < lines.size() ? lines[line] : DocumentLine{});
        auto* item = new QListWidgetItem(
            style()->standardIcon(message.Error ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxWarning),
            (message.Error ? tr("Error: %1") : tr("Warning: %1")).arg(FromCp1251(message.Text)), list);
        item->setData(Qt::UserRole, static_cast<int>(shownLines.size() - 1));
    }
    if (messages.empty())
        new QListWidgetItem(style()->standardIcon(QStyle::SP_DialogApplyButton), tr("No mistakes found."), list);
}

int CheckPanel::MessageCount() const {
    return static_cast<int>(shownLines.size());
}

} // namespace kavro::editor
