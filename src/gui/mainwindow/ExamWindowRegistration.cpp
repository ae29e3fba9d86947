// The registration page: the group and name lists, choosing from them and the Enter key.
#include "gui/mainwindow/ExamWindow.h"

#include "gui/dialogs/GeneralError.h"
#include "gui/dialogs/MessageBoxes.h"
#include "texts/Cp1251.h"
#include "util/ProgramValues.h"

#include <QAbstractItemView>
#include <QChildEvent>
#include <QComboBox>
#include <QCompleter>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringList>

namespace kavro {

// Sends Enter in the three fields, and in the lists that drop down from them, to the window. An editable combo
// box hands its keys to a line edit it creates when made editable, so the filter follows the boxes' new children
// too; a list is a window of its own.
class RegistrationKeys : public QObject {
public:
    RegistrationKeys(ExamWindow& window, std::initializer_list<QWidget*> fields) : QObject(&window), window(window) {
        for (QWidget* field : fields) {
            field->installEventFilter(this);
            for (QObject* child : field->children())
                child->installEventFilter(this);
        }
    }

    /// Enter in `list` (the box's own list or its suggestions) takes the item it points at and moves on.
    void WatchList(QAbstractItemView* list, QComboBox* box) {
        if (lists.contains(list))
            return;
        lists.insert(list, box);
        list->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded) {
            static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
        } else if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                if (QComboBox* box = lists.value(watched)) {
                    auto* list = static_cast<QAbstractItemView*>(watched);
                    const QString item =
                        list->currentIndex().isValid() ? list->currentIndex().data().toString() : QString();
                    list->window()->hide();
                    box->hidePopup();
                    RunGuarded([&] { window.OnEnterInList(box, item); });
                    return true;
                }
                QWidget* field = FieldOf(watched);
                if (field && window.OnEnterInRegistrationField(field, EnterKey))
                    return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* FieldOf(QObject* watched) const {
        ExamWindowUi& ui = window.Ui();
        for (QComboBox* box : {ui.GroupField, ui.NameField}) {
            if (watched == box || (box->lineEdit() && watched == box->lineEdit()))
                return box;
        }
        return watched == ui.PasswordField ? ui.PasswordField : nullptr;
    }

    ExamWindow& window;
    QHash<QObject*, QComboBox*> lists;
};

namespace {

// Makes `items` mirror the box again when someone emptied or filled the box directly.
void Resync(const QComboBox* box, RegistrationList& items) {
    if (static_cast<size_t>(box->count()) == items.Items().size())
        return;
    items.Clear();
    for (int i = 0; i < box->count(); ++i)
        items.Add(ToCp1251(box->itemText(i)));
}

// Shows items[from...] in the box without changing what the field says (Qt would select the first
// item added to an empty box).
void AppendItems(QComboBox* box, const RegistrationList& items, size_t from) {
    const std::vector<std::string>& all = items.Items();
    if (from >= all.size())
        return;
    QStringList texts;
    texts.reserve(static_cast<qsizetype>(all.size() - from));
    for (size_t i = from; i < all.size(); ++i)
        texts.append(FromCp1251(all[i]));
    const QString text = box->currentText();
    const int index = box->currentIndex();
    box->addItems(texts);
    box->setCurrentIndex(index);
    if (box->isEditable())
        box->setEditText(text);
}

void AddTyped(QComboBox* box, RegistrationList& items) {
    Resync(box, items);
    const QString text = box->currentText();
    const size_t before = items.Items().size();
    if (items.Add(ToCp1251(text)))
        AppendItems(box, items, before);
}

} // namespace

void ExamWindow::ConnectRegistration() {
    // Typed texts are added by OnEnterInRegistrationField, without duplicates and only in free-entry mode.
    ui.GroupField->setInsertPolicy(QComboBox::NoInsert);
    ui.NameField->setInsertPolicy(QComboBox::NoInsert);
    registrationKeys = new RegistrationKeys(*this, {ui.GroupField, ui.NameField, ui.PasswordField});
    for (QComboBox* box : {ui.GroupField, ui.NameField})
        registrationKeys->WatchList(box->view(), box);
    ConnectGuarded(ui.GroupField, &QComboBox::activated, this, &ExamWindow::OnGroupChosen);
    ConnectGuarded(ui.NameField, &QComboBox::activated, this, &ExamWindow::OnNameChosen);
    // A source that could not be read when the window was shown is tried again when the page is entered,
    // so a workstation that held the journal for a while does not leave the lists empty for good.
    ConnectGuarded(ui.Pages, &QStackedWidget::currentChanged, this, [this](int page) {
        if (page == PageRegistration && Settings.KeepJournals && !RegistrationSource && !Program().KeepExaminee)
            LoadRegistrationLists();
    });
}

void ExamWindow::SetRegistrationMode(bool freeEntry) {
    for (QComboBox* box : {ui.GroupField, ui.NameField}) {
        box->setEditable(freeEntry);
        if (!freeEntry || (box->completer() && box->completer()->completionMode() == QCompleter::PopupCompletion))
            continue;
        // The suggestions of free entry are a completer's list: the typed keys stay in the field and the list
        // narrows to the items that hold them, where the box's own list would take the keys for itself.
        auto* suggestions = new QCompleter(box->model(), box);
        suggestions->setCompletionMode(QCompleter::PopupCompletion);
        suggestions->setCaseSensitivity(Qt::CaseInsensitive);
        suggestions->setFilterMode(Qt::MatchContains);
        box->setCompleter(suggestions);
        registrationKeys->WatchList(suggestions->popup(), box);
    }
}

void ExamWindow::OfferRegistrationList(QComboBox* box) {
    box->setFocus(Qt::OtherFocusReason);
    if (box->count() == 0)
        return;
    if (QCompleter* suggestions = box->isEditable() ? box->completer() : nullptr) {
        suggestions->setCompletionPrefix(box->currentText());
        suggestions->complete();
    } else {
        box->showPopup();
    }
}

void ExamWindow::OnEnterInList(QComboBox* box, const QString& item) {
    const int index = item.isNull() ? -1 : box->findText(item, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (index >= 0) {
        box->setCurrentIndex(index);
        if (box->isEditable())
            box->setEditText(item);
    }
    if (index >= 0 && box == ui.GroupField) {
        // The group's names are offered in the next field, as a click on the group offers them.
        OnGroupChosen();
        return;
    }
    OnEnterInRegistrationField(box, EnterKey);
}

void ExamWindow::LoadRegistrationLists() {
    if (!RegistrationSource) {
        if (!ResolveJournalDir())
            return;
        auto lines = std::make_unique<RegistrationLines>();
        const RegistrationRead read =
            ReadRegistrationSource(Settings.JournalDir, Settings.FreeEntry, *lines, RegistrationRetry);
        if (read == RegistrationRead::Read) {
            RegistrationSource = std::move(lines);
        } else {
            ShowWarningBox(Texts.U_WARNING, Settings.FreeEntry ? Texts.U_JOURNALBUSY : Texts.U_LISTBUSY);
        }
    }
    if (Settings.JournalOnShare && !Settings.StayConnected)
        Shares().DisconnectNetworkShare(FromCp1251(Settings.SharePath));
    if (!RegistrationSource)
        return;
    Resync(ui.GroupField, groupItems);
    const size_t before = groupItems.Items().size();
    kavro::LoadRegistrationLists(*RegistrationSource, groupItems);
    AppendItems(ui.GroupField, groupItems, before);
}

void ExamWindow::FillNamesForGroup(const std::string& group) {
    if (!RegistrationSource)
        return;
    Resync(ui.NameField, nameItems);
    const size_t before = nameItems.Items().size();
    kavro::FillNamesForGroup(*RegistrationSource, group, nameItems);
    AppendItems(ui.NameField, nameItems, before);
}

void ExamWindow::OnGroupChosen() {
    const int index = ui.GroupField->currentIndex();
    if (index >= 0 && ui.GroupField->isEditable())
        ui.GroupField->setEditText(ui.GroupField->itemText(index));
    ui.NameField->clear();
    nameItems.Clear();
    if (ui.NameField->isEditable())
        ui.NameField->setEditText(QString());
    FillNamesForGroup(ToCp1251(ui.GroupField->currentText()));
    if (Program().KeepExaminee)
        ui.NameField->setFocus(Qt::OtherFocusReason);
    else
        OfferRegistrationList(ui.NameField);
}

void ExamWindow::OnNameChosen() {
    const int index = ui.NameField->currentIndex();
    if (index >= 0 && ui.NameField->isEditable())
        ui.NameField->setEditText(ui.NameField->itemText(index));
}

bool ExamWindow::OnEnterInRegistrationField(QWidget* field, int key) {
    if (key != EnterKey)
        return false;
    // Enter moves on from every field; only free entry adds what was typed to the lists.
    const bool lastIsName = !Settings.UsePasswords;
    if (field == ui.GroupField) {
        if (Settings.FreeEntry)
            AddTyped(ui.GroupField, groupItems);
        ui.NameField->setFocus(Qt::OtherFocusReason);
    } else if (field == ui.NameField && !lastIsName) {
        if (Settings.FreeEntry)
            AddTyped(ui.NameField, nameItems);
        ui.PasswordField->setFocus(Qt::OtherFocusReason);
    } else if (field == ui.NameField || field == ui.PasswordField) {
        if (field == ui.NameField && Settings.FreeEntry)
            AddTyped(ui.NameField, nameItems);
        // Enter in the last field is the next button's press.
        ui.NextButton->setFocus(Qt::OtherFocusReason);
        RunGuarded([this] { OnNext(); });
    } else {
        return false;
    }
    return true;
}

} // namespace kavro
