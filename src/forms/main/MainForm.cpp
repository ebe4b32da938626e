/*
 * Builds the main window from twip rectangles, scaled so its captions fit, and drives the server
 * work from its buttons: a run shown in a modal progress window, a preview, and two lookups that
 * fill text boxes. Each job uses the same frame. beginServerWork disables the four work buttons
 * and locks the server box, the work goes to the database thread through DbThread::Post, and
 * endServerWork restores what was saved in before_ and returns the focus. serverWorkUnderWay_
 * marks that frame, and closing the window while it is set ends the process at once.
 */
#include "forms/main/MainForm.h"

#include "db/ConfigureConnection.h"
#include "db/DbThread.h"
#include "db/Lookups.h"
#include "db/ServerSetting.h"
#include "db/SharedConnection.h"
#include "forms/Icons.h"
#include "forms/MessageBox.h"
#include "forms/TwipsLayout.h"
#include "forms/main/DigitFilter.h"
#include "forms/main/MouseUpCheckBox.h"
#include "forms/preview/PreviewForm.h"
#include "forms/progress/ProgressForm.h"
#include "log/ErrorLog.h"
#include "run/Preview.h"
#include "run/RunParams.h"
#include "run/StartCheck.h"
#include "sql/NumberText.h"
#include "sql/PathColumns.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
// The client area in twips, which is 559 x 370 pixels at scale 1.
constexpr int kClientWidth = 8385;
constexpr int kClientHeight = 5550;

// Constructs W with ARGS and then the parent, as Qt widget constructors take them, and names it.
// The names appear in logged failure sources such as "MainForm cmdGetFreeID".
template <typename W, typename... Args>
W *make(QWidget *parent, const QString &name, Args... args) {
    W *widget = new W(args..., parent);
    widget->setObjectName(name);
    return widget;
}

// Each path column's row: its label, its text box and its "SET, if blank" box.
struct PathRow {
    TwipRect label, box, blank;
};
// At scale 1 each row lies 480 twips (32 px) below the one before. Each label sits 45 twips lower
// than its box, which centres a 195-twip label on a 285-twip box.
constexpr PathRow kPathRows[] = {
    {{240, 690, 960, 195}, {1320, 645, 5295, 285}, {6840, 690, 1335, 195}},
    {{240, 1170, 975, 195}, {1320, 1125, 5295, 285}, {6840, 1170, 1335, 195}},
    {{240, 1650, 810, 195}, {1320, 1605, 5295, 285}, {6840, 1650, 1335, 195}},
    {{240, 2130, 825, 195}, {1320, 2085, 5295, 285}, {6840, 2130, 1335, 195}},
};
// createControls and placements index this table by path column, so its row count must equal
// PathColumns::kCount.
static_assert(std::size(kPathRows) == PathColumns::kCount, "one row per path column");

// Ends the process without returning into the work under way: no destructor
// and no exit handler runs, so a driver call stuck on another thread cannot
// hold the exit up either.
[[noreturn]] void endProgramAtOnce() {
    // _Exit flushes no C streams, so pending output is written out first.
    std::fflush(nullptr);
    std::_Exit(0);
}

// The labels after the path rows' own.
constexpr std::size_t kStartLabel = PathColumns::kCount;
// These offsets follow the order of otherLabels in createControls: Start, Stop, Archive Size, DB
// Server.
constexpr std::size_t kStopLabel = kStartLabel + 1;
constexpr std::size_t kSizeLabel = kStartLabel + 2;
constexpr std::size_t kServerLabel = kStartLabel + 3;
} // namespace

// The controls must exist before layOut measures their size hints, and the server box is filled
// only after the layout.
MainForm::MainForm(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Velmoor"));
    setWindowIcon(MainWindowIcon());
    createControls();
    layOut();
    Form_Load();
}

void MainForm::createControls() {
    for (std::size_t i = 0; i < PathColumns::kCount; ++i) {
        const PathColumns::PathColumn &column = PathColumns::kColumns[i];
        Label1[i] =
            make<QLabel>(this, QStringLiteral("Label1_%1").arg(i), QLatin1String(column.label));
        txtPaths[i] = make<QLineEdit>(this, QLatin1String(column.box));
        chkBlank[i] = make<QCheckBox>(this, QStringLiteral("chkBlank_%1").arg(i),
                                      QStringLiteral("SET, if blank"));
    }
    const char *otherLabels[] = {"Start at ID:", "Stop at ID:", "Archive Size:", "DB Server:"};
    for (std::size_t i = 0; i < std::size(otherLabels); ++i) {
        const std::size_t index = PathColumns::kCount + i;
        Label1[index] = make<QLabel>(this, QStringLiteral("Label1_%1").arg(index),
                                     QLatin1String(otherLabels[i]));
    }

    txtServer = make<QLineEdit>(this, QStringLiteral("txtServer"));
    txtArchiveSize = make<QLineEdit>(this, QStringLiteral("txtArchiveSize"));
    txtIDStart = make<QLineEdit>(this, QStringLiteral("txtIDStart"));
    txtIDStop = make<QLineEdit>(this, QStringLiteral("txtIDStop"));
    // One filter, owned by the form, serves all three numeric boxes, while the server and path
    // boxes accept any text.
    auto *digits = new DigitFilter(this);
    for (QLineEdit *box : {txtArchiveSize, txtIDStart, txtIDStop})
        box->installEventFilter(digits);

    chkUpdate =
        make<MouseUpCheckBox>(this, QStringLiteral("chkUpdate"), QStringLiteral("Update IDs"));
    chkInsert =
        make<MouseUpCheckBox>(this, QStringLiteral("chkInsert"), QStringLiteral("Insert IDs"));
    // Insert is the starting mode, and the MouseUp handlers keep the two boxes opposite each
    // other.
    chkInsert->setChecked(true);

    cmdProcess = make<QPushButton>(this, QStringLiteral("cmdProcess"), QStringLiteral("Start"));
    cmdExit = make<QPushButton>(this, QStringLiteral("cmdExit"), QStringLiteral("Exit"));
    cmdGetFreeID =
        make<QPushButton>(this, QStringLiteral("cmdGetFreeID"), QStringLiteral("Get next free ID"));
    cmdLoadLastPathes = make<QPushButton>(this, QStringLiteral("cmdLoadLastPathes"),
                                          QStringLiteral("Load last path entries"));
    cmdPreview = make<QPushButton>(this, QStringLiteral("cmdPreview"), QStringLiteral("Preview"));

    connect(cmdProcess, &QPushButton::clicked, this, &MainForm::cmdProcess_Click);
    connect(cmdExit, &QPushButton::clicked, this, &MainForm::cmdExit_Click);
    connect(cmdGetFreeID, &QPushButton::clicked, this, &MainForm::cmdGetFreeID_Click);
    connect(cmdLoadLastPathes, &QPushButton::clicked, this, &MainForm::cmdLoadLastPathes_Click);
    connect(cmdPreview, &QPushButton::clicked, this, &MainForm::cmdPreview_Click);
    connect(chkInsert, &MouseUpCheckBox::MouseUp, this, &MainForm::chkInsert_MouseUp);
    connect(chkUpdate, &MouseUpCheckBox::MouseUp, this, &MainForm::chkUpdate_MouseUp);
}

QList<Placement> MainForm::placements() const {
    // In focus order; labels take no focus.
    QList<Placement> layout{{Label1[kServerLabel], {240, 210, 780, 195}},
                            {txtServer, {1320, 165, 1935, 285}}};
    for (std::size_t i = 0; i < PathColumns::kCount; ++i)
        layout.append({{Label1[i], kPathRows[i].label}, {txtPaths[i], kPathRows[i].box}});
    layout.append({
        {Label1[kSizeLabel], {240, 2970, 930, 195}},
        {txtArchiveSize, {1320, 2925, 975, 285}},
        {Label1[kStartLabel], {240, 3450, 765, 195}},
        {txtIDStart, {1320, 3405, 975, 285}},
        {Label1[kStopLabel], {240, 3930, 765, 195}},
        {txtIDStop, {1320, 3885, 975, 285}},
        {chkUpdate, {1320, 4365, 2895, 255}},
        {chkInsert, {1320, 4725, 2895, 255}},
        {cmdProcess, {5280, 5040, 1215, 375}},
        {cmdExit, {6840, 5040, 1215, 375}},
        {cmdGetFreeID, {2400, 3360, 1815, 375}},
        {cmdLoadLastPathes, {4560, 2520, 2055, 375}},
    });
    for (std::size_t i = 0; i < PathColumns::kCount; ++i)
        layout.append({chkBlank[i], kPathRows[i].blank});
    // Added after the original controls: last in the focus order.
    layout.append({cmdPreview, {3720, 5040, 1215, 375}});
    return layout;
}

void MainForm::layOut() {
    const QList<Placement> layout = placements();
    // One factor for both windows: the largest any of their captions needs.
    scale_ = std::max(FitScale(layout), ProgressForm::CaptionScale());
    Place(layout, scale_);
    SetWindowScale(this, scale_);
    // The window may be enlarged; the controls stay where they are.
    resize(ToPixels(kClientWidth, kClientHeight, scale_));

    // The tab order follows the placement list and skips labels and anything else that takes no
    // focus; for example, Tab from txtServer goes to the first path box.
    QWidget *previous = nullptr;
    for (const Placement &p : layout) {
        if (p.widget->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            setTabOrder(previous, p.widget);
        previous = p.widget;
    }
    txtServer->setFocus();
}

// Shows the remembered server, or the default that Read returns when nothing is stored or the
// settings file is unusable.
void MainForm::Form_Load() {
    txtServer->setText(ServerSetting::Read());
}

void MainForm::inform(const QString &text) {
    ShowMessage(this, QMessageBox::Information, text);
}

// Returns true only when it warned, which happens only for an empty server box, and then the focus
// is on that box.
bool MainForm::warnIfNoServer() {
    if (!txtServer->text().isEmpty())
        return false;
    inform(QStringLiteral("No Database Server specified!"));
    txtServer->setFocus();
    return true;
}

// Collects the form's raw text and check states for StartCheck, without parsing anything here.
StartCheck::StartInput MainForm::startInput() const {
    StartCheck::StartInput input;
    input.idStart = txtIDStart->text();
    input.idStop = txtIDStop->text();
    input.archiveSize = txtArchiveSize->text();
    for (std::size_t i = 0; i < PathColumns::kCount; ++i) {
        input.paths[i] = txtPaths[i]->text();
        // A partly checked blank box counts as set, whereas Insert requires a full check.
        input.blank[i] = chkBlank[i]->checkState() != Qt::Unchecked;
    }
    input.insert = chkInsert->checkState() == Qt::Checked;
    return input;
}

void MainForm::cmdProcess_Click() {
    process();
}

void MainForm::configure() {
    ConfigureConnection(txtServer->text());
}

// This is the run itself. A message from StartCheck::Apply stops it before any server work begins.
// Otherwise the modal progress window carries out the run, and the frame is undone only after that
// window closes.
void MainForm::process() {
    warnIfNoServer();
    configure();
    if (const auto message = StartCheck::Apply(startInput(), Global::RunParams())) {
        inform(*message);
        return;
    }
    beginServerWork();
    ProgressForm progress(this);
    progress.exec();
    endServerWork(true);
}

// Start's checks and messages, then what the run would do, with nothing
// written and the run parameters untouched; its Start is the main Start.
void MainForm::cmdPreview_Click() {
    warnIfNoServer();
    configure();
    const StartCheck::Outcome outcome = StartCheck::Check(startInput(), Global::RunParams());
    if (!outcome.run) {
        inform(outcome.message);
        return;
    }
    beginServerWork();
    // The checked parameters are copied into both functions, so the posted work does not depend on
    // the form's later state.
    const RunParameters run = *outcome.run;
    DbThread::Post(
        this,
        [this, run](const DbThread::Reply &reply) {
            // The summary is built on the database thread and handed back to the window in a
            // shared pointer carried by the reply function.
            auto summary = std::make_shared<Preview::Summary>(Preview::Make(run));
            reply([this, summary] { showPreview(*summary); });
        },
        [this, run] {
            // This fallback reaches no server, so the plan uses plain literals and carries the
            // login-timeout failure.
            Preview::Summary summary = Preview::Plan(run, Statements::Literals::Plain);
            summary.failure = FailureOf(Global::LoginTimeoutError());
            showPreview(summary);
        });
}

// The frame ends before the preview opens, so the buttons are usable again. Both a failure and
// unread columns are logged under the Preview button's name.
void MainForm::showPreview(const Preview::Summary &summary) {
    endServerWork(true);
    const QString source = QStringLiteral("MainForm ") + cmdPreview->objectName();
    if (summary.failure)
        mError::LogError(summary.failure->number, summary.failure->description, source);
    if (summary.columnsUnread)
        mError::LogError(summary.columnsUnread->number, summary.columnsUnread->description, source);
    PreviewForm preview(summary, this);
    // Accepting the preview starts the real run, which re-reads the form and checks it again.
    if (preview.exec() == QDialog::Accepted)
        process();
}

// While server work is under way, close() never returns because closeEvent ends the process, so
// quit is reached only when no work is running.
void MainForm::cmdExit_Click() {
    close();
    QApplication::quit();
}

// Exit and the close box alike. With work on the server under way the
// program ends here, without waiting for the driver: the remembered server
// is on disk by then, and the work has nothing the operator must see.
void MainForm::closeEvent(QCloseEvent *event) {
    QWidget::closeEvent(event);
    if (serverWorkUnderWay_)
        endProgramAtOnce();
}

// The clicked box decides; setting the other one from here triggers nothing.
void MainForm::chkInsert_MouseUp() {
    chkUpdate->setChecked(!chkInsert->isChecked());
}

void MainForm::chkUpdate_MouseUp() {
    chkInsert->setChecked(!chkUpdate->isChecked());
}

// Each button's enabled state and the server box's read-only state are saved before they change,
// so endServerWork restores them exactly and a button that was already off stays off. Frames must
// not nest, and the assert catches a second begin.
void MainForm::beginServerWork() {
    Q_ASSERT(!serverWorkUnderWay_);
    serverWorkUnderWay_ = true;
    before_.focus = focusWidget();
    const std::array<QPushButton *, 4> buttons{cmdProcess, cmdPreview, cmdGetFreeID,
                                               cmdLoadLastPathes};
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        before_.enabled[i] = buttons[i]->isEnabled();
        buttons[i]->setEnabled(false);
    }
    before_.serverReadOnly = txtServer->isReadOnly();
    txtServer->setReadOnly(true);
    // Turning a button off moves the focus on, to here.
    before_.focusAfterOff = focusWidget();
}

// Restores what beginServerWork saved. A false FOCUSBACK leaves the focus where the caller put it,
// as after the no-server warning.
void MainForm::endServerWork(bool focusBack) {
    const std::array<QPushButton *, 4> buttons{cmdProcess, cmdPreview, cmdGetFreeID,
                                               cmdLoadLastPathes};
    for (std::size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setEnabled(before_.enabled[i]);
    txtServer->setReadOnly(before_.serverReadOnly);
    // Only where nothing else took the focus meanwhile.
    if (focusBack && before_.focus && focusWidget() == before_.focusAfterOff)
        before_.focus->setFocus();
    serverWorkUnderWay_ = false;
}

// The frame of both lookups: buttons off, server checked and remembered, the
// query on the database thread, failures logged under "MainForm " and the
// button's name, the connection closed.
template <typename Found>
void MainForm::runLookup(QPushButton *button,
                         std::function<std::optional<DbFailure>(Found &found)> lookup,
                         std::function<void(const Found &found)> show) {
    // The frame starts before the server warning, so the focus it saves is the one from before the
    // click.
    beginServerWork();
    // The warning puts the focus on the server box: there it stays.
    const bool focusBack = !warnIfNoServer();
    configure();
    const QString source = QStringLiteral("MainForm ") + button->objectName();
    // This is the common end of both outcomes: it logs any failure and then undoes the frame.
    const auto done = [this, source, focusBack](const std::optional<DbFailure> &failure) {
        if (failure)
            mError::LogError(failure->number, failure->description, source);
        endServerWork(focusBack);
    };
    DbThread::Post(
        this,
        [lookup, show, done](const DbThread::Reply &reply) {
            // The result is held in a shared pointer so that what is written here on the database
            // thread reaches show through the reply function.
            auto found = std::make_shared<Found>();
            const std::optional<DbFailure> failure = lookup(*found);
            // After a failure the connection is closed, so the next lookup's OpenConnection tries
            // a fresh login.
            if (failure)
                (void)Global::CloseConnection();
            // Written before the buttons are on again.
            reply([show, done, found, failure] {
                show(*found);
                done(failure);
            });
        },
        [done] { done(FailureOf(Global::LoginTimeoutError())); });
}

void MainForm::cmdGetFreeID_Click() {
    runLookup<std::optional<qint32>>(
        cmdGetFreeID,
        [](std::optional<qint32> &found) {
            qint32 next = 0;
            const auto failure = Lookups::NextFreeID(next);
            // On failure found stays empty, so the start box keeps its text.
            if (!failure)
                found = next;
            return failure;
        },
        [this](const std::optional<qint32> &found) {
            // A found ID replaces the start box's text, formatted by NumberText.
            if (found)
                txtIDStart->setText(NumberText(*found));
        });
}

void MainForm::cmdLoadLastPathes_Click() {
    using Pathes = std::array<std::optional<QString>, PathColumns::kCount>;
    runLookup<Pathes>(
        cmdLoadLastPathes,
        [](Pathes &pathes) {
            // The callback stores each column's text under the column number the lookup reports,
            // and columns never reported stay empty.
            return Lookups::LastPathes(
                [&pathes](int column, const QString &text) { pathes[column] = text; });
        },
        [this](const Pathes &pathes) {
            // As far as the lookup read them before a failure, as it wrote them.
            for (std::size_t i = 0; i < PathColumns::kCount; ++i) {
                // Only reported columns overwrite their box, and the others keep whatever the
                // operator typed.
                if (pathes[i])
                    txtPaths[i]->setText(*pathes[i]);
            }
        });
}
