#include "forms/progress/ProgressForm.h"

#include "forms/FocusReturn.h"
#include "forms/Icons.h"
#include "forms/MessageBox.h"
#include "forms/TwipsLayout.h"
#include "forms/progress/ArchiveProgressBar.h"
#include "run/NumberText.h"
#include "run/RangeRun.h"
#include "run/RunParameters.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {
constexpr int kClientWidth = 4845;
constexpr int kClientHeight = 1350;
constexpr int kTimerInterval = 100;
} // namespace

ProgressForm::ProgressForm(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint),
      pb1(new ArchiveProgressBar(this)), cmdAbort(new QPushButton(tr("Abort"), this)),
      Timer1(new QTimer(this)) {
    setObjectName(QStringLiteral("ProgressForm"));
    setWindowTitle(QStringLiteral("Progress"));
    setWindowIcon(ProgressWindowIcon());
    setModal(true);
    pb1->setObjectName(QStringLiteral("pb1"));
    cmdAbort->setObjectName(QStringLiteral("cmdAbort"));
    cmdAbort->setAutoDefault(false);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    // Drawn at its owner's factor, so that the two windows look alike.
    const QList<Placement> layout = placements();
    const double scale = std::max(FitScale(layout), WindowScale(owner));
    Place(layout, scale);
    SetWindowScale(this, scale);
    setFixedSize(ToPixels(kClientWidth, kClientHeight, scale));
    setTabOrder(pb1, cmdAbort);

    connect(cmdAbort, &QPushButton::clicked, this, &ProgressForm::cmdAbort_Click);
    connect(Timer1, &QTimer::timeout, this, &ProgressForm::Timer1_Timer);
    // Armed from the moment the window is loaded.
    Timer1->start(kTimerInterval);
}

QList<Placement> ProgressForm::placements() const {
    return {{pb1, {120, 120, 4575, 495}}, {cmdAbort, {3480, 840, 1215, 375}}};
}

double ProgressForm::CaptionScale() {
    // Measured on a window never shown: its timer dies with it unfired.
    const ProgressForm measured(nullptr);
    return FitScale(measured.placements());
}

void ProgressForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    focusBefore_ = FocusReturn(parentWidget());
    centreOverOwner();
    shownFor_.start();
    settlePlacement();
}

// This window's own frame is known only once the window manager has framed
// it; until then the owner's, drawn by the same window manager, stands in.
// The estimate may be a border width off (a sizable window has a wider one),
// so the placement is done again with the real frame.
void ProgressForm::settlePlacement() {
    constexpr int kPollMs = 10;
    constexpr int kGiveUpMs = 3000;
    if (!isVisible())
        return;
    if (windowHandle() && windowHandle()->isExposed())
        centreOverOwner();
    else if (!shownFor_.hasExpired(kGiveUpMs))
        QTimer::singleShot(kPollMs, this, &ProgressForm::settlePlacement);
}

// The frame, title bar included, centred over the owner's frame.
void ProgressForm::centreOverOwner() {
    const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner || !owner->isVisible() || !owner->windowHandle() || !windowHandle())
        return;
    const QRect ownerFrame = owner->frameGeometry();
    const QWindow *framed = windowHandle()->isExposed() ? windowHandle() : owner->windowHandle();
    const QMargins frame = framed->frameMargins();
    const QSize frameSize = size().grownBy(frame);
    QRect placed(QPoint(ownerFrame.left() + (ownerFrame.width() - frameSize.width()) / 2,
                        ownerFrame.top() + (ownerFrame.height() - frameSize.height()) / 2),
                 frameSize);
    // Never off the screen the owner is on, title bar included.
    if (const QScreen *screen = owner->screen()) {
        const QRect room = screen->availableGeometry();
        placed.moveLeft(std::clamp(placed.left(), room.left(),
                                   std::max(room.left(), room.right() - placed.width() + 1)));
        placed.moveTop(std::clamp(placed.top(), room.top(),
                                  std::max(room.top(), room.bottom() - placed.height() + 1)));
    }
    setGeometry(placed.marginsRemoved(frame));
}

void ProgressForm::hideEvent(QHideEvent *event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        focusBefore_.Apply();
}

void ProgressForm::Timer1_Timer() {
    RangeRun(*this);
}

void ProgressForm::cmdAbort_Click() {
    Global::RunParams().AbortRequested = true;
}

void ProgressForm::DisableTimer() {
    Timer1->stop();
}

QString ProgressForm::Caption() const {
    return windowTitle();
}

void ProgressForm::SetCaption(const QString &caption) {
    setWindowTitle(caption);
}

// Max first, then Value, then Min, each in single precision.
void ProgressForm::SetBarBounds(qint32 startID, qint32 stopID) {
    pb1->SetMax(float(stopID));
    pb1->SetValue(float(startID));
    pb1->SetMin(float(startID));
}

void ProgressForm::SetBarValue(qint32 archiveID) {
    pb1->SetValue(float(archiveID));
    // The exact number, which a float cannot hold beyond 2^24.
    pb1->SetNumber(archiveID);
}

// Once a frame, at the bar's pace: often enough for Abort, Escape, the close
// box and the bar's drawing, and rare enough to cost the run next to nothing.
// The first call of a showing always lets events through.
void ProgressForm::Yield() {
    if (pb1->NextFrame())
        QCoreApplication::processEvents();
}

void ProgressForm::ShowCompletion(const QString &message) {
    ShowMessage(this, QMessageBox::Information, message);
}

void ProgressForm::ShowFailure(const QString &message) {
    ShowMessage(this, QMessageBox::Critical, message);
}

void ProgressForm::Unload() {
    unloading_ = true;
    done(QDialog::Accepted);
}

// While the run goes on, the close box asks it to stop instead of closing.
void ProgressForm::closeEvent(QCloseEvent *event) {
    if (unloading_) {
        event->accept();
        return;
    }
    cmdAbort_Click();
    event->ignore();
}

// Escape acts as Abort; only the run closes the window.
void ProgressForm::reject() {
    if (unloading_)
        QDialog::reject();
    else
        cmdAbort_Click();
}
