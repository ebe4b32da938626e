/*
 * Lets the base class apply the click first, so MouseUp sees the new state.
 */
#include "forms/main/MouseUpCheckBox.h"

void MouseUpCheckBox::mouseReleaseEvent(QMouseEvent *event) {
    QCheckBox::mouseReleaseEvent(event);
    emit MouseUp();
}
