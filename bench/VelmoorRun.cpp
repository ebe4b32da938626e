#include "VelmoorRun.h"

#include "forms/progress/ProgressForm.h"
#include "run/RunParams.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace VelmoorRun {

namespace {

// Answers the completion message as soon as it shows, notes a failure, and
// notes when the progress window hides and how long Timer1 waited.
class Answerer : public QObject {
public:
    Answerer() { qApp->installEventFilter(this); }
    ~Answerer() override { qApp->removeEventFilter(this); }
    bool failed = false;
    qint64 hiddenNs = -1;
    int timerMs = 0;
    QElapsedTimer clock;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show) {
            if (auto *box = qobject_cast<QMessageBox *>(watched)) {
                failed = failed || box->icon() == QMessageBox::Critical;
                QTimer::singleShot(0, box, &QMessageBox::accept);
            } else if (watched->objectName() == QLatin1String("ProgressForm")) {
                if (const auto *timer = watched->findChild<QTimer *>(QStringLiteral("Timer1")))
                    timerMs = timer->interval();
            }
        } else if (event->type() == QEvent::Hide && hiddenNs < 0 &&
                   watched->objectName() == QLatin1String("ProgressForm")) {
            hiddenNs = clock.nsecsElapsed();
        }
        return false;
    }
};

// Timed like the baseline, from the moment Timer1 hands the run to the
// database thread (its first act is to turn itself off) to the completion
// reaching the window, so the login, the close and both hops between the
// threads are inside it.
class TimedProgressForm : public ProgressForm {
public:
    explicit TimedProgressForm(QWidget *owner) : ProgressForm(owner) {}
    qint64 loopNs = -1;

    void DisableTimer() override {
        if (!clock_.isValid())
            clock_.start();
        ProgressForm::DisableTimer();
    }
    void ShowCompletion(const QString &message) override {
        loopNs = clock_.nsecsElapsed();
        ProgressForm::ShowCompletion(message);
    }

private:
    QElapsedTimer clock_;
};

} // namespace

double Loop(QWidget &owner) {
    Answerer answerer;
    qint64 ns = -1;
    {
        TimedProgressForm form(&owner);
        form.exec();
        ns = form.loopNs;
    }
    if (answerer.failed || ns < 0)
        qFatal("the run failed");
    return ns / 1e9;
}

double WholeStart(QWidget &mainForm) {
    const RunParameters &p = Global::RunParams();
    const auto box = [&](const char *name) {
        auto *edit = mainForm.findChild<QLineEdit *>(QLatin1String(name));
        if (!edit)
            qFatal("MainForm has no %s", name);
        return edit;
    };
    box("txtIDStart")->setText(QString::number(p.StartID));
    box("txtIDStop")->setText(QString::number(p.StopID));
    auto *insert = mainForm.findChild<QCheckBox *>(QStringLiteral("chkInsert"));
    auto *update = mainForm.findChild<QCheckBox *>(QStringLiteral("chkUpdate"));
    auto *start = mainForm.findChild<QPushButton *>(QStringLiteral("cmdProcess"));
    if (!insert || !update || !start)
        qFatal("MainForm lacks its mode boxes or Start");
    insert->setChecked(p.InsertMode);
    update->setChecked(!p.InsertMode);

    Answerer answerer;
    answerer.clock.start();
    start->click();
    if (answerer.failed || answerer.hiddenNs < 0 || answerer.timerMs <= 0)
        qFatal("the run from Start failed");
    return answerer.hiddenNs / 1e9 - answerer.timerMs / 1e3;
}

} // namespace VelmoorRun
