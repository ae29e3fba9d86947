/*
 * Carries values both ways between form widgets and the exam. What is typed goes through Typed,
 * which turns it into Windows-1251 bytes, and Edit, which makes the change in the document.
 * Refresh goes the other way: it shows each section's value with the widget's signals blocked, so
 * that showing is not taken for editing. Text that cannot be converted stays in its widget, marked
 * by Hold, until it is corrected or the value under it changes. Pictures, dropped or chosen, come
 * in through AddPicture, which checks the file before it touches the document.
 */
#include "FieldBinder.h"

#include "EditorTexts.h"

#include "files/ExamSource.h"
#include "files/TextLines.h"
#include "pictures/PictureDecoder.h"
#include "texts/Cp1251.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QToolButton>

namespace kavro::editor {

namespace {

// Empty for no data, for several files at once and for a web address; the drag and drop handlers
// then leave the event to QLineEdit, so dragging text still works.
QString LocalFileOf(const QMimeData* mime) {
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1 || !mime->urls().first().isLocalFile())
        return {};
    return mime->urls().first().toLocalFile();
}

// Only the low byte counts: 256 & 0xFF is 0 and leaves the box unticked, while 257 gives 1 and
// ticks it. A key the section does not hold shows its default.
bool FlagValue(const ExamKey& key, const std::optional<std::string>& value) {
    int32_t number = key.IntegerDefault();
    if (value)
        ParseInteger(*value, number);
    return (number & 0xFF) != 0;
}

// `edit` in a row of its own with a button after it that opens a dialog for its value.
QWidget* WithChooseButton(QWidget* edit, QWidget* parent, const QString& objectName, const QString& text,
                          const QString& toolTip, QToolButton*& button) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    edit->setParent(row);
    layout->addWidget(edit, 1);
    button = new QToolButton(row);
    button->setObjectName(objectName + QLatin1String("Choose"));
    button->setText(text);
    button->setToolTip(toolTip);
    layout->addWidget(button);
    return row;
}

} // namespace

PictureLineEdit::PictureLineEdit(QWidget* parent) : QLineEdit(parent) {
    setAcceptDrops(true);
}

// A dropped picture is read and copied into the exam: taken as a move, a file manager would delete the
// teacher's file.
void PictureLineEdit::dragEnterEvent(QDragEnterEvent* event) {
    // The copy is set and then accepted with accept(): acceptProposedAction() would put the
    // proposed action, perhaps a move, back in its place.
    if (!LocalFileOf(event->mimeData()).isEmpty() && (event->possibleActions() & Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        QLineEdit::dragEnterEvent(event);
    }
}

void PictureLineEdit::dragMoveEvent(QDragMoveEvent* event) {
    if (!LocalFileOf(event->mimeData()).isEmpty() && (event->possibleActions() & Qt::CopyAction)) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        QLineEdit::dragMoveEvent(event);
    }
}

void PictureLineEdit::dropEvent(QDropEvent* event) {
    const QString file = LocalFileOf(event->mimeData());
    if (file.isEmpty()) {
        QLineEdit::dropEvent(event);
        return;
    }
    if (!(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit FileDropped(file);
}

QString PictureFileFilter() {
    return FieldBinder::tr("Pictures (*.bmp *.ico *.jpg *.jpeg *.png *.gif *.wmf *.emf)");
}

FieldBinder::FieldBinder(EditorDocument& document, QObject* parent) : QObject(parent), document(document) {}

void FieldBinder::Edit(const ExamKey& key, const SectionOf& section, std::optional<std::string> value) {
    // The second argument names the field within its section, so a run of typing there stays one
    // undo step, while the same field of another section starts a new one.
    document.Change(tr("Change \"%1\"").arg(KeyLabel(key)), section.Name() + QLatin1Char('.') + QLatin1String(key.Name),
                    [&](ExamDocument& exam) {
                        KeySection* target = section.Find(exam);
                        if (!target)
                            return;
                        target->Set(key.Name, value);
                        // The number of answers shows their rows and hides the others, in the same step.
                        if (key.Scope == KeyScope::Question && std::string_view(key.Name) == "AllW")
                            ShowAnswerRows(*target);
                    });
}

void FieldBinder::Typed(size_t index, const QString& text) {
    Field& field = fields[index];
    std::string bytes;
    if (TypedToCp1251(text, bytes)) {
        // Released by hand because Refresh cannot tell this case: with "A" in the exam, typing an
        // arrow after it and deleting it gives "A" again, which equals HeldOver, and the field
        // would stay marked.
        Hold(field, text, false);
        Edit(*field.Key, field.Section, bytes);
        return;
    }
    // Edit is not called from here on, so the exam keeps its value; the message names the
    // characters at fault and a replacement where ReplacementFor gives one.
    QStringList named;
    QStringList instead;
    for (char32_t c : UnwritableCharacters(text)) {
        const QString character = QString::fromUcs4(&c, 1);
        named << QStringLiteral("\u00AB%1\u00BB (U+%2)").arg(character).arg(c, 4, 16, QLatin1Char('0')).toUpper();
        const QString replacement = ReplacementFor(c);
        if (!replacement.isEmpty())
            instead << tr("\"%1\" for %2").arg(replacement, character);
    }
    const QString offer =
        instead.isEmpty()
            ? tr("write it another way, or show a formula as a picture question")
            : tr("write %1, or show a formula as a picture question").arg(instead.join(QStringLiteral(", ")));
    const QString message = tr("\"%1\" holds %2, which Windows-1251 cannot hold: %3. The field keeps what you "
                               "typed, marked; the exam keeps its last text until then.")
                                .arg(KeyLabel(*field.Key), named.join(QStringLiteral(", ")), offer);
    Hold(field, message, true);
    emit Problem(message);
}

void FieldBinder::Hold(Field& field, const QString& message, bool on) {
    if (!on) {
        // Refresh comes here for every field it shows, so a widget is restyled only when it has a
        // mark to lose.
        if (field.Holding) {
            field.Holding = false;
            field.Widget->setStyleSheet({});
            field.Widget->setToolTip(KeyHelp(*field.Key));
        }
        return;
    }
    auto& exam = const_cast<ExamDocument&>(document.Exam());
    const KeySection* section = field.Section.Find(exam);
    field.Holding = true;
    field.HeldSection = field.Section.Name();
    // What the exam holds now, not what was typed: Refresh compares it with the value found later
    // to see whether the text still stands over the same one. A missing section and an unset key
    // both give nullopt.
    field.HeldOver = section ? section->Value(field.Key->Name) : std::nullopt;
    field.Widget->setStyleSheet(QStringLiteral("background-color: #ffd8d8;"));
    field.Widget->setToolTip(message);
}

QWidget* FieldBinder::Create(const ExamKey& key, SectionOf section, const QString& objectName, QWidget* parent) {
    // The callbacks keep this index and not a reference, since push_back may move the elements
    // when a later field is created. Fields must therefore only be added at the end. The address
    // of `key` is kept too, so the key has to outlive the binder.
    const size_t index = fields.size();
    const auto typed = [this, index](const QString& text) { Typed(index, text); };
    QWidget* field = nullptr; // what goes into the form
    QWidget* value = nullptr; // the widget holding the value
    Field bound{&key, section, nullptr, {}, false, {}, std::nullopt};
    if (key.Type == KeyType::Flag) {
        auto* box = new QCheckBox(KeyLabel(key), parent);
        connect(box, &QCheckBox::toggled, this,
                [this, &key, section](bool on) { Edit(key, section, std::string(on ? "1" : "0")); });
        bound.Show = [box, &key](const std::optional<std::string>& v) { box->setChecked(FlagValue(key, v)); };
        field = value = box;
    } else if (key.Type == KeyType::MultiLineText) {
        auto* edit = new QPlainTextEdit(parent);
        edit->setTabChangesFocus(true);
        edit->setUndoRedoEnabled(false);
        edit->installEventFilter(this);
        edit->setFixedHeight(edit->fontMetrics().lineSpacing() * 3 + 12);
        connect(edit, &QPlainTextEdit::textChanged, this, [edit, typed] { typed(edit->toPlainText()); });
        // setPlainText puts the cursor back to the start, so text that is already right is left
        // alone; otherwise a Refresh during typing would throw the cursor out of its place.
        bound.Show = [edit](const std::optional<std::string>& v) {
            const QString shown = MultiLineShown(v.value_or(""));
            if (edit->toPlainText() != shown)
                edit->setPlainText(shown);
        };
        field = value = edit;
    } else {
        QLineEdit* edit = key.Type == KeyType::Picture ? new PictureLineEdit(parent) : new QLineEdit(parent);
        edit->installEventFilter(this);
        // The default is seen only while the field is empty; it is not the field's text and is not
        // written to the exam.
        edit->setPlaceholderText(QString::fromUtf8(key.Default));
        if (key.Type == KeyType::Secret)
            edit->setEchoMode(QLineEdit::PasswordEchoOnEdit);
        // Numbers, dates and addresses are short: a field the width of the window only hides its label.
        if (key.Type == KeyType::Integer || key.Type == KeyType::Real || key.Type == KeyType::Date ||
            key.Type == KeyType::Colour || key.Type == KeyType::Address)
            edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 24);
        connect(edit, &QLineEdit::textEdited, this, typed);
        bound.Show = [edit](const std::optional<std::string>& v) {
            const QString shown = FromCp1251(v.value_or(""));
            if (edit->text() != shown)
                edit->setText(shown);
        };
        field = value = edit;
        if (key.Type == KeyType::Font || key.Type == KeyType::Colour) {
            // The dialogs write the value as the exam file has it, so the field and the file agree.
            const bool font = key.Type == KeyType::Font;
            QToolButton* choose = nullptr;
            QWidget* row = WithChooseButton(
                edit, parent, objectName, tr("Choose..."),
                font ? tr("Choose the font in a dialog") : tr("Choose the colour in a dialog"), choose);
            connect(choose, &QToolButton::clicked, this, [this, row, edit, font, index] {
                const std::string current = ToCp1251(edit->text());
                std::string chosen;
                if (font) {
                    bool ok = false;
                    const QFont picked = QFontDialog::getFont(&ok, FontOfValue(current), row);
                    if (!ok)
                        return;
                    chosen = FontValue(picked, current);
                } else {
                    const QColor picked = QColorDialog::getColor(ColourOfValue(current, Qt::black), row);
                    if (!picked.isValid())
                        return;
                    chosen = ColourValue(picked);
                }
                edit->setText(FromCp1251(chosen));
                // setText does not send textEdited, so without this call the choice would be seen
                // in the field but not reach the exam.
                Typed(index, edit->text());
            });
            field = row;
        }
        if (key.Type == KeyType::Picture) {
            // Dropping and choosing both end in AddPicture, which writes the name to the exam and
            // not to `edit`; the field shows it at the next Refresh.
            connect(static_cast<PictureLineEdit*>(edit), &PictureLineEdit::FileDropped, this,
                    [this, &key, section](const QString& path) { AddPicture(path, key, section); });
            QToolButton* choose = nullptr;
            QWidget* row = WithChooseButton(edit, parent, objectName, tr("Choose..."),
                                            tr("Add a picture from a file (or drop one on the field)"), choose);
            connect(choose, &QToolButton::clicked, this, [this, row, &key, section] {
                const QString path = QFileDialog::getOpenFileName(row, tr("Add a picture"), {}, PictureFileFilter());
                if (!path.isEmpty())
                    AddPicture(path, key, section);
            });
            field = row;
        }
    }
    value->setObjectName(objectName);
    value->setToolTip(KeyHelp(key));
    bound.Widget = value;
    fields.push_back(std::move(bound));
    // Unblocked, a flag whose default is on would send toggled from setChecked and write "1" into
    // the exam merely because the form was built.
    const QSignalBlocker quiet(value);
    fields.back().Show(std::nullopt);
    return field;
}

void FieldBinder::Refresh() {
    auto& exam = const_cast<ExamDocument&>(document.Exam()); // read only: Find also serves the edits
    for (Field& f : fields) {
        const KeySection* section = f.Section.Find(exam);
        std::optional<std::string> value = section ? section->Value(f.Key->Name) : std::nullopt;
        // Text held for its characters stays until the value it stands over changes (undo, another question).
        if (f.Holding && f.HeldSection == f.Section.Name() && f.HeldOver == value)
            continue;
        // Also reached when the field turns to another section: text held for one question is
        // dropped there together with its mark.
        Hold(f, {}, false);
        // Otherwise the check box and the multi-line field would report the value shown as an
        // edit, and a refresh after an undo would change the document again.
        const QSignalBlocker quiet(f.Widget);
        f.Show(value);
    }
}

bool FieldBinder::eventFilter(QObject* watched, QEvent* event) {
    // A field's own undo would take back its text behind the document's back: Ctrl+Z in a field is the
    // document's undo, as in the Edit menu.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            // Returning true keeps the event from the field, and ignoring it lets Qt pass it on:
            // the key can then act as a shortcut, and an ignored key press goes to the parent
            // widget.
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Format, reading, decoding and file name are all checked before Change is called, so a refused
// file leaves the exam and its undo steps as they were.
bool FieldBinder::AddPicture(const QString& path, const ExamKey& key, const SectionOf& section) {
    QFile file(path);
    if (PictureFormatOf(path) == PictureFormat::None || !file.open(QIODevice::ReadOnly)) {
        emit Problem(tr("%1 is no picture file of the formats BMP, ICO, JPEG, PNG, GIF, WMF or EMF.")
                         .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    const QByteArray read = file.readAll();
    std::string bytes(read.constData(), static_cast<size_t>(read.size()));
    if (!PictureDecodes(bytes, path)) {
        emit Problem(tr("%1 cannot be decoded as a picture.").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    std::string fileName;
    if (!TypedToCp1251(QFileInfo(path).fileName(), fileName)) {
        emit Problem(tr("The name of %1 holds characters that Windows-1251 cannot hold.").arg(path));
        return false;
    }
    document.Change(tr("Add the picture %1").arg(QFileInfo(path).fileName()), {}, [&](ExamDocument& exam) {
        // Looked up before the picture is stored, so that none is added without a key to name it.
        KeySection* target = section.Find(exam);
        if (!target)
            return;
        // If the name is logo.png and the exam holds one with the same bytes, the name is shared;
        // with other bytes the new picture gets a free name, so questions showing the old one are
        // not altered.
        std::string name = PictureFileName(fileName);
        const std::string* held = exam.Picture(name);
        if (held && *held != bytes)
            name = exam.FreePictureName(name);
        // This moves `bytes` away, so the comparison has to come first and the function can run
        // only once.
        exam.SetPicture(name, std::move(bytes));
        target->Set(key.Name, name);
    });
    return true;
}

} // namespace kavro::editor
