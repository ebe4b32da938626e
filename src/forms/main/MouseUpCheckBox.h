#pragma once

#include <QCheckBox>

// A check box that reports the release of any mouse button over it, after the
// click has given it its new state. Changing its state from code reports nothing.
class MouseUpCheckBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

signals:
    void MouseUp();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    // The whole box is the target, not only its indicator and caption.
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};
