/*
 * Centres a window's outer frame over its owner's frame, keeps it inside the owner's screen's
 * available area, and sets the matching client geometry. PlaceOverOwner centres once with an
 * estimated frame. It then polls every 10 ms until the window manager exposes the window and
 * centres again with the real margins. Polling stops once the window is framed, after 3 seconds,
 * or when the window is hidden.
 */
#include "forms/CentreOverOwner.h"

#include <QDeadlineTimer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {
constexpr int kPollMs = 10;
constexpr int kGiveUpMs = 3000;
} // namespace

void CentreOverOwner(QWidget *window) {
    const QWidget *owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    // Without a visible owner with a native window, and a native window of its own, there is no
    // frame to measure, so nothing moves.
    if (!owner || !owner->isVisible() || !owner->windowHandle() || !window->windowHandle())
        return;
    const QRect ownerFrame = owner->frameGeometry();
    // Until the window is framed, the owner's frame, drawn by the same window
    // manager, is the best estimate of its own.
    const QWindow *framed =
        window->windowHandle()->isExposed() ? window->windowHandle() : owner->windowHandle();
    const QMargins frame = framed->frameMargins();
    const QSize frameSize = window->size().grownBy(frame);
    QRect placed(QPoint(ownerFrame.left() + (ownerFrame.width() - frameSize.width()) / 2,
                        ownerFrame.top() + (ownerFrame.height() - frameSize.height()) / 2),
                 frameSize);
    if (const QScreen *screen = owner->screen()) {
        const QRect room = screen->availableGeometry();
        // The max keeps clamp's bounds in order when the window is wider than the room, which puts
        // it at the room's left edge. For example, with a room spanning 0..1919 and a width of
        // 800, left may range from 0 to 1120.
        placed.moveLeft(std::clamp(placed.left(), room.left(),
                                   std::max(room.left(), room.right() - placed.width() + 1)));
        placed.moveTop(std::clamp(placed.top(), room.top(),
                                  std::max(room.top(), room.bottom() - placed.height() + 1)));
    }
    window->setGeometry(placed.marginsRemoved(frame));
}

void PlaceOverOwner(QWidget *window) {
    CentreOverOwner(window);
    auto *poll = new QTimer(window);
    poll->setInterval(kPollMs);
    const QDeadlineTimer giveUp(kGiveUpMs);
    QObject::connect(poll, &QTimer::timeout, window, [window, poll, giveUp] {
        const bool framed = window->windowHandle() && window->windowHandle()->isExposed();
        if (framed && window->isVisible())
            CentreOverOwner(window);
        if (framed || giveUp.hasExpired() || !window->isVisible()) {
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start();
}
