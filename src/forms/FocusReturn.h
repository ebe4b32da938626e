#pragma once

#include <QPointer>
#include <QWidget>

// Gives a window back the activation and its keyboard focus once a modal
// window over it has gone. Window managers do not reliably do it: under
// openbox the window below was often left inactive, so typing went nowhere.
class FocusReturn {
public:
    // Remembers WIDGET's window and the widget that has its focus now.
    explicit FocusReturn(QWidget *widget = nullptr)
        : window_(widget ? widget->window() : nullptr),
          focus_(window_ ? window_->focusWidget() : nullptr) {}

    void Apply() const {
        if (!window_ || !window_->isVisible())
            return;
        window_->activateWindow();
        if (focus_ && focus_->isVisible() && focus_->window() == window_)
            focus_->setFocus(Qt::ActiveWindowFocusReason);
    }

private:
    QPointer<QWidget> window_;
    QPointer<QWidget> focus_;
};
