#include "forms/progress/ProgressForm.h"

#include "db/DbThread.h"
#include "forms/CentreOverOwner.h"
#include "forms/FocusReturn.h"
#include "forms/Icons.h"
#include "forms/MessageBox.h"
#include "forms/TwipsLayout.h"
#include "forms/progress/ArchiveProgressBar.h"
#include "run/RangeRun.h"
#include "run/RunParams.h"
#include "run/RunRelay.h"
#include "sql/NumberText.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <memory>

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
      Timer1(new QTimer(this)), frame_(new QTimer(this)) {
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
    frame_->setInterval(ArchiveProgressBar::kFrameMs);
    connect(frame_, &QTimer::timeout, this, &ProgressForm::ShowReached);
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
    PlaceOverOwner(this);
}

void ProgressForm::hideEvent(QHideEvent *event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        focusBefore_.Apply();
}

// The run goes on on the database thread; this window only shows it.
void ProgressForm::Timer1_Timer() {
    // At once: a second tick must not start the run again.
    DisableTimer();
    DbThread::Post(
        this,
        [this, caption = Caption()](const DbThread::Reply &reply) {
            const auto relay = std::make_shared<RunRelay>(*this, reply, caption);
            reply([this, relay] { relay_ = relay; });
            RangeRun(*relay);
        },
        [this] { RangeRunLoginGivenUp(*this); });
    frame_->start();
}

// At the screen's pace, whatever the pace of the statements.
void ProgressForm::ShowReached() {
    if (qint32 archiveID = 0; relay_ && relay_->Reached(&archiveID) && archiveID != shown_) {
        shown_ = archiveID;
        SetBarValue(archiveID);
    }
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

void ProgressForm::ShowCompletion(const QString &message) {
    ShowMessage(this, QMessageBox::Information, message);
}

void ProgressForm::ShowFailure(const QString &message) {
    ShowMessage(this, QMessageBox::Critical, message);
}

void ProgressForm::Unload() {
    frame_->stop();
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
