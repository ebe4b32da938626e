#include "MainForm.h"

#include "ConfigureConnection.h"
#include "DigitFilter.h"
#include "ErrorLog.h"
#include "Icons.h"
#include "Lookups.h"
#include "MessageBox.h"
#include "MouseUpCheckBox.h"
#include "NumberText.h"
#include "ProgressForm.h"
#include "RunParameters.h"
#include "ServerSetting.h"
#include "SharedConnection.h"
#include "StartInput.h"
#include "TwipsLayout.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr int kClientWidth = 8385;
constexpr int kClientHeight = 5550;

template <typename W, typename... Args> W *make(QWidget *parent, const char *name, Args... args) {
    W *widget = new W(args..., parent);
    widget->setObjectName(QLatin1String(name));
    return widget;
}
} // namespace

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
    const char *labelNames[] = {"Label1_0", "Label1_1", "Label1_2", "Label1_3",
                                "Label1_4", "Label1_5", "Label1_6", "Label1_7"};
    const char *labelTexts[] = {"Archive Path:", "Archive UNC:", "Mirror Path:",  "Mirror UNC:",
                                "Start at ID:",  "Stop at ID:",  "Archive Size:", "DB Server:"};
    for (int i = 0; i < 8; ++i)
        Label1[i] = make<QLabel>(this, labelNames[i], QLatin1String(labelTexts[i]));

    txtServer = make<QLineEdit>(this, "txtServer");
    txtArchivePath = make<QLineEdit>(this, "txtArchivePath");
    txtArchiveUNC = make<QLineEdit>(this, "txtArchiveUNC");
    txtMirrorPath = make<QLineEdit>(this, "txtMirrorPath");
    txtMirrorUNC = make<QLineEdit>(this, "txtMirrorUNC");
    txtArchiveSize = make<QLineEdit>(this, "txtArchiveSize");
    txtIDStart = make<QLineEdit>(this, "txtIDStart");
    txtIDStop = make<QLineEdit>(this, "txtIDStop");
    auto *digits = new DigitFilter(this);
    for (QLineEdit *box : {txtArchiveSize, txtIDStart, txtIDStop})
        box->installEventFilter(digits);

    chkUpdate = make<MouseUpCheckBox>(this, "chkUpdate", QStringLiteral("Update IDs"));
    chkInsert = make<MouseUpCheckBox>(this, "chkInsert", QStringLiteral("Insert IDs"));
    chkInsert->setChecked(true);
    const char *blankNames[] = {"chkBlank_0", "chkBlank_1", "chkBlank_2", "chkBlank_3"};
    for (int i = 0; i < 4; ++i)
        chkBlank[i] = make<QCheckBox>(this, blankNames[i], QStringLiteral("SET, if blank"));

    cmdProcess = make<QPushButton>(this, "cmdProcess", QStringLiteral("Start"));
    cmdExit = make<QPushButton>(this, "cmdExit", QStringLiteral("Exit"));
    cmdGetFreeID = make<QPushButton>(this, "cmdGetFreeID", QStringLiteral("Get next free ID"));
    cmdLoadLastPathes =
        make<QPushButton>(this, "cmdLoadLastPathes", QStringLiteral("Load last path entries"));

    connect(cmdProcess, &QPushButton::clicked, this, &MainForm::cmdProcess_Click);
    connect(cmdExit, &QPushButton::clicked, this, &MainForm::cmdExit_Click);
    connect(cmdGetFreeID, &QPushButton::clicked, this, &MainForm::cmdGetFreeID_Click);
    connect(cmdLoadLastPathes, &QPushButton::clicked, this, &MainForm::cmdLoadLastPathes_Click);
    connect(chkInsert, &MouseUpCheckBox::MouseUp, this, &MainForm::chkInsert_MouseUp);
    connect(chkUpdate, &MouseUpCheckBox::MouseUp, this, &MainForm::chkUpdate_MouseUp);
}

void MainForm::layOut() {
    // In focus order; labels take no focus.
    const QList<Placement> layout{
        {Label1[0], {240, 690, 960, 195}},        {txtServer, {1320, 165, 1935, 285}},
        {txtArchivePath, {1320, 645, 5295, 285}}, {txtArchiveUNC, {1320, 1125, 5295, 285}},
        {txtMirrorPath, {1320, 1605, 5295, 285}}, {txtMirrorUNC, {1320, 2085, 5295, 285}},
        {txtArchiveSize, {1320, 2925, 975, 285}}, {txtIDStart, {1320, 3405, 975, 285}},
        {txtIDStop, {1320, 3885, 975, 285}},      {chkUpdate, {1320, 4365, 2895, 255}},
        {chkInsert, {1320, 4725, 2895, 255}},     {Label1[1], {240, 1170, 975, 195}},
        {Label1[2], {240, 1650, 810, 195}},       {Label1[3], {240, 2130, 825, 195}},
        {Label1[4], {240, 3450, 765, 195}},       {Label1[5], {240, 3930, 765, 195}},
        {Label1[6], {240, 2970, 930, 195}},       {cmdProcess, {5280, 5040, 1215, 375}},
        {Label1[7], {240, 210, 780, 195}},        {cmdExit, {6840, 5040, 1215, 375}},
        {cmdGetFreeID, {2400, 3360, 1815, 375}},  {cmdLoadLastPathes, {4560, 2520, 2055, 375}},
        {chkBlank[0], {6840, 690, 1335, 195}},    {chkBlank[1], {6840, 1170, 1335, 195}},
        {chkBlank[2], {6840, 1650, 1335, 195}},   {chkBlank[3], {6840, 2130, 1335, 195}},
    };
    scale_ = FitScale(layout);
    Place(layout, scale_);
    // The window may be enlarged; the controls stay where they are.
    resize(ToPixels(kClientWidth, kClientHeight, scale_));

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

void MainForm::Form_Load() {
    txtServer->setText(ServerSetting::Read());
}

void MainForm::inform(const QString &text) {
    ShowMessage(this, QMessageBox::Information, text);
}

void MainForm::warnIfNoServer() {
    if (!txtServer->text().isEmpty())
        return;
    inform(QStringLiteral("No Database Server specified!"));
    txtServer->setFocus();
}

void MainForm::cmdProcess_Click() {
    warnIfNoServer();
    ConfigureConnection(txtServer->text());

    StartInput input;
    input.idStart = txtIDStart->text();
    input.idStop = txtIDStop->text();
    input.archiveSize = txtArchiveSize->text();
    input.archivePath = txtArchivePath->text();
    input.archiveUNC = txtArchiveUNC->text();
    input.mirrorPath = txtMirrorPath->text();
    input.mirrorUNC = txtMirrorUNC->text();
    for (int i = 0; i < 4; ++i)
        input.blank[i] = chkBlank[i]->checkState() != Qt::Unchecked;
    input.insert = chkInsert->checkState() == Qt::Checked;

    if (const auto message = StartCheck::Apply(input, Global::RunParams())) {
        inform(*message);
        return;
    }
    ProgressForm progress(this);
    progress.exec();
}

void MainForm::cmdExit_Click() {
    close();
    QApplication::quit();
}

// The clicked box decides; setting the other one from here triggers nothing.
void MainForm::chkInsert_MouseUp() {
    chkUpdate->setChecked(!chkInsert->isChecked());
}

void MainForm::chkUpdate_MouseUp() {
    chkInsert->setChecked(!chkUpdate->isChecked());
}

// The frame of both lookups: own button off, server checked and remembered,
// failures logged under "MainForm " and the button's name, connection closed.
bool MainForm::runLookup(QPushButton *button,
                         const std::function<std::optional<DbFailure>()> &lookup) {
    button->setEnabled(false);
    warnIfNoServer();
    ConfigureConnection(txtServer->text());
    const auto failure = lookup();
    if (failure) {
        mError::LogError(failure->number, failure->description,
                         QStringLiteral("MainForm ") + button->objectName());
        Global::CloseConnection();
    }
    button->setEnabled(true);
    return !failure;
}

void MainForm::cmdGetFreeID_Click() {
    qint32 next = 0;
    // Written after the connection is closed, and only on success.
    if (runLookup(cmdGetFreeID, [&next] { return Lookups::NextFreeID(next); }))
        txtIDStart->setText(NumberText(next));
}

void MainForm::cmdLoadLastPathes_Click() {
    const std::array<QLineEdit *, 4> boxes{txtArchivePath, txtArchiveUNC, txtMirrorPath,
                                           txtMirrorUNC};
    runLookup(cmdLoadLastPathes, [&boxes] {
        return Lookups::LastPathes(
            [&boxes](int column, const QString &text) { boxes[column]->setText(text); });
    });
}
