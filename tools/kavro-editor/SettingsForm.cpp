/*
 * Lays out the exam's settings as a form by walking the key table: one box for each listed group,
 * then a checkable box for each title font section. The binder connects the fields to the
 * document, while the last question's number and the font boxes are handled here. Refresh carries
 * values from the document to the form and needs both parts built, so the constructor calls it
 * last.
 */
#include "SettingsForm.h"

#include "EditorTexts.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kavro::editor {

namespace {

// The order here is the order of the boxes on the form. TitleFont is left out because
// AddFontSections builds it in another way.
constexpr KeyGroup FormGroups[] = {KeyGroup::TitlePage,        KeyGroup::Registration,     KeyGroup::QuestionsAndTiming,
                                   KeyGroup::ScoringAndGrades, KeyGroup::JournalsAndShare, KeyGroup::ResultServers,
                                   KeyGroup::WindowAndLanguage};

QLabel* HelpLabel(const ExamKey& key, QWidget* parent) {
    auto* help = new QLabel(KeyHelp(key), parent);
    help->setTextFormat(Qt::PlainText); // the explanations name "&<hr>", which is no markup here
    help->setWordWrap(true);
    help->setForegroundRole(QPalette::PlaceholderText);
    return help;
}

// A field and its explanation below it, as one cell of the form.
QWidget* WithHelp(QWidget* field, const ExamKey& key, QWidget* parent) {
    auto* cell = new QWidget(parent);
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(1);
    field->setParent(cell);
    layout->addWidget(field);
    layout->addWidget(HelpLabel(key, cell));
    return cell;
}

} // namespace

SettingsForm::SettingsForm(EditorDocument& document, QWidget* parent)
    : QWidget(parent), document(document), binder(new FieldBinder(document, this)) {
    setObjectName(QStringLiteral("settingsForm"));
    auto* layout = new QVBoxLayout(this);
    for (KeyGroup group : FormGroups)
        AddGroup(group, layout);
    AddFontSections(layout);
    layout->addStretch(1);
    Refresh();
}

// Goes through the whole key table and picks the Setup keys of this group, so a new key in the
// table gets its field without a change here.
void SettingsForm::AddGroup(KeyGroup group, QVBoxLayout* into) {
    auto* box = new QGroupBox(GroupLabel(group), this);
    box->setObjectName(QStringLiteral("group%1").arg(static_cast<int>(group)));
    auto* form = new QFormLayout(box);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // The section is looked up in the exam passed in each time, so the fields hold no pointer into
    // a document that may be replaced.
    const FieldBinder::SectionOf setup{[](ExamDocument& exam) { return &exam.Setup; },
                                       [] { return QStringLiteral("Setup"); }};
    for (const ExamKey& key : ExamKeys()) {
        if (key.Scope != KeyScope::Setup || key.Group != group)
            continue;
        const QString name = QString::fromLatin1(key.Name);
        // This key bypasses the binder and gets a read-only field that Refresh fills. Refresh uses
        // lastQuestion without a check, so the table must keep AllZ in one of the groups of
        // FormGroups.
        if (name == QLatin1String("AllZ")) {
            // Follows the question list: the editor writes it, the author never has to count.
            lastQuestion = new QLineEdit(box);
            lastQuestion->setObjectName(name);
            lastQuestion->setReadOnly(true);
            lastQuestion->setToolTip(KeyHelp(key));
            form->addRow(KeyLabel(key), WithHelp(lastQuestion, key, box));
            continue;
        }
        QWidget* field = binder->Create(key, setup, name, box);
        // A flag's row has an empty label column; the others get the key's label there.
        if (key.Type == KeyType::Flag)
            form->addRow(QString(), WithHelp(field, key, box));
        else
            form->addRow(KeyLabel(key), WithHelp(field, key, box));
    }
    into->addWidget(box);
}

void SettingsForm::AddFontSections(QVBoxLayout* into) {
    auto* group = new QGroupBox(GroupLabel(KeyGroup::TitleFont), this);
    auto* groupLayout = new QVBoxLayout(group);
    for (const ExamKey& section : ExamKeys()) {
        if (section.Scope != KeyScope::FontSection)
            continue;
        // A copy of the name, captured by value below, because the lambdas run long after this
        // loop has ended.
        const std::string sectionName = section.Name;
        // A checked box is a section that exists; without it the font of the line before is used.
        auto* box = new QGroupBox(KeyLabel(section), group);
        box->setObjectName(QString::fromLatin1(section.Name));
        box->setCheckable(true);
        box->setToolTip(KeyHelp(section));
        auto* form = new QFormLayout(box);
        form->addRow(HelpLabel(section, box));
        // Null stands for a font section that the exam does not have. The lookup is repeated on
        // each call, since checking or clearing the box adds or erases the map entry.
        const FieldBinder::SectionOf font{[sectionName](ExamDocument& exam) -> KeySection* {
                                              const auto it = exam.Fonts.find(sectionName);
                                              return it == exam.Fonts.end() ? nullptr : &it->second;
                                          },
                                          [sectionName] { return QString::fromLatin1(sectionName.c_str()); }};
        for (const ExamKey& key : ExamKeys()) {
            if (key.Scope != KeyScope::FontKey)
                continue;
            // Each font section repeats the same keys, so the section's name is put in front to
            // tell the fields apart, as in section.key.
            const QString name = QString::fromLatin1(section.Name) + QLatin1Char('.') + QLatin1String(key.Name);
            form->addRow(KeyLabel(key), binder->Create(key, font, name, box));
        }
        // Checking the box adds an empty section, and clearing it erases the section with its
        // values; checking it again starts from empty. emplace leaves a section that already
        // exists as it is. The table entry is captured by reference and must outlive the form.
        connect(box, &QGroupBox::toggled, this, [this, sectionName, &section](bool on) {
            document.Change(tr("Change \"%1\"").arg(KeyLabel(section)), {}, [&](ExamDocument& exam) {
                if (on)
                    exam.Fonts.emplace(sectionName, KeySection(KeyScope::FontKey));
                else
                    exam.Fonts.erase(sectionName);
            });
        });
        // Kept so that Refresh can match each box with its section in the document.
        fontBoxes.emplace_back(sectionName, box);
        groupLayout->addWidget(box);
    }
    into->addWidget(group);
}

void SettingsForm::Refresh() {
    binder->Refresh();
    // The number counts from 0, so 12 questions show 11. The lower bound of 0 keeps -1 from
    // appearing for an empty list.
    lastQuestion->setText(QString::number(std::max<qsizetype>(0, document.Exam().Questions.size() - 1)));
    for (const auto& [name, box] : fontBoxes) {
        // toggled is sent for setChecked as well as for clicks. Unblocked, merely showing another
        // exam would run the handler above and record a change in the document.
        const QSignalBlocker quiet(box);
        box->setChecked(document.Exam().Fonts.count(name) > 0);
    }
}

} // namespace kavro::editor
