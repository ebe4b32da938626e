/*
 * Passes a run's view calls from the database thread to the window by wrapping each one in a
 * lambda handed to reply_. The caption is kept here, so Caption never touches the window. The bar
 * value only goes into an atomic, and the window polls it through Reached. Before a completion or
 * failure message, the relay first brings the bar to the last number stored, so the final bar
 * matches the run.
 */
#include "run/RunRelay.h"

#include <utility>

RunRelay::RunRelay(RunView &window, DbThread::Reply reply, QString caption)
    : window_(window), reply_(std::move(reply)), caption_(std::move(caption)) {}

void RunRelay::DisableTimer() {
    reply_([this] { window_.DisableTimer(); });
}

QString RunRelay::Caption() const {
    return caption_;
}

void RunRelay::SetCaption(const QString &caption) {
    // caption_ changes first, so a Caption read right after on the run's thread already sees the
    // new text.
    caption_ = caption;
    reply_([this, caption] { window_.SetCaption(caption); });
}

void RunRelay::SetBarBounds(qint32 startID, qint32 stopID) {
    reply_([this, startID, stopID] { window_.SetBarBounds(startID, stopID); });
}

void RunRelay::SetBarValue(qint32 archiveID) {
    // Relaxed is enough: only the latest number matters, and nothing else is published with it.
    reached_.store(archiveID, std::memory_order_relaxed);
}

bool RunRelay::Reached(qint32 *archiveID) const {
    const qint64 reached = reached_.load(std::memory_order_relaxed);
    // kNone is 2^40, outside the range of qint32, so it never equals an archive number and the
    // narrowing below never truncates.
    if (reached == kNone)
        return false;
    *archiveID = qint32(reached);
    return true;
}

void RunRelay::relay(void (RunView::*call)(const QString &), const QString &text) {
    // The lambdas capture this, so the relay must outlive every call queued through reply_.
    reply_([this, call, text] {
        if (qint32 archiveID = 0; Reached(&archiveID))
            window_.SetBarValue(archiveID);
        (window_.*call)(text);
    });
}

void RunRelay::ShowCompletion(const QString &message) {
    relay(&RunView::ShowCompletion, message);
}

void RunRelay::ShowFailure(const QString &message) {
    relay(&RunView::ShowFailure, message);
}

void RunRelay::Unload() {
    reply_([this] { window_.Unload(); });
}
