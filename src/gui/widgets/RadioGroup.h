#pragma once
// A titled group of radio items addressed by index, as the picture-question layout uses it:
// items are replaced as a whole, ItemIndex is -1 when nothing is selected.

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QRadioButton;
class QVBoxLayout;

namespace kavro {

class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit RadioGroup(const QString& title, QWidget* parent = nullptr);

    /// The items, one per text, none selected. The buttons of earlier items are reused: a new button is
    /// polished against the page's style sheet and laid out anew, which a question change need not wait for.
    void SetItems(const QStringList& texts);
    int Count() const { return static_cast<int>(items.size()); }
    QString ItemText(int index) const;
    int ItemIndex() const;
    void SetItemIndex(int index);
    QRadioButton* Item(int index) const { return items.value(index); }

signals:
    /// A click on the group: on an item (which becomes selected) or on the group's free area.
    void Clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QButtonGroup* buttons;
    QVBoxLayout* column;
    QList<QRadioButton*> items;
    QList<QRadioButton*> spare; ///< hidden, outside the button group, for a later question with more answers
};

} // namespace kavro
