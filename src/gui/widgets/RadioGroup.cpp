#include "gui/widgets/RadioGroup.h"

#include <QButtonGroup>
#include <QMouseEvent>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kavro {

RadioGroup::RadioGroup(const QString& title, QWidget* parent)
    : QGroupBox(title, parent), buttons(new QButtonGroup(this)), column(new QVBoxLayout(this)) {
    column->addStretch();
    connect(buttons, &QButtonGroup::buttonClicked, this, &RadioGroup::Clicked);
}

void RadioGroup::SetItems(const QStringList& texts) {
    SetItemIndex(-1);
    while (items.size() > texts.size()) {
        QRadioButton* item = items.takeLast();
        buttons->removeButton(item);
        item->hide();
        spare.prepend(item);
    }
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i]->setText(texts[i]);
    while (items.size() < texts.size()) {
        QRadioButton* item = nullptr;
        if (!spare.isEmpty()) {
            item = spare.takeFirst();
            item->setText(texts[items.size()]);
        } else {
            item = new QRadioButton(texts[items.size()], this);
            item->setObjectName(QStringLiteral("answerListItem%1").arg(items.size()));
            column->insertWidget(static_cast<int>(items.size()), item);
        }
        buttons->addButton(item, static_cast<int>(items.size()));
        // Shown now rather than when the layout gets round to it: the group's size hint counts the item as
        // soon as it is added (the page is divided by it right after it is filled), and it can take the
        // focus at once.
        item->show();
        items.append(item);
    }
}

QString RadioGroup::ItemText(int index) const {
    return index >= 0 && index < items.size() ? items[index]->text() : QString();
}

int RadioGroup::ItemIndex() const {
    return buttons->checkedId();
}

void RadioGroup::SetItemIndex(int index) {
    if (index >= 0 && index < items.size()) {
        items[index]->setChecked(true);
        return;
    }
    // A group with an exclusive selection cannot be emptied without lifting exclusivity for a moment.
    buttons->setExclusive(false);
    for (QRadioButton* item : items)
        item->setChecked(false);
    buttons->setExclusive(true);
}

void RadioGroup::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit Clicked();
    QGroupBox::mousePressEvent(event);
}

} // namespace kavro
