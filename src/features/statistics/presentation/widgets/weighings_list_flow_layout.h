#pragma once

#include <QLayout>
#include <QList>

namespace tarvola {

// Places its items side by side, left to right, and continues on the next
// line when the width runs out (the filter controls on a narrow window).
class WeighingsListFlowLayout : public QLayout {
public:
    explicit WeighingsListFlowLayout(QWidget *parent = nullptr, int spacing = 12);
    ~WeighingsListFlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return _arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override { return minimumSize(); }
    void setGeometry(const QRect &rect) override;

private:
    // Places the items in `rect` (or only measures); returns the height used.
    int _arrange(const QRect &rect, bool place) const;

    QList<QLayoutItem *> m_items;
    int m_spacing;
};

} // namespace tarvola
