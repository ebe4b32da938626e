#pragma once

#include "db/DbFailure.h"
#include "forms/TwipsLayout.h"
#include "run/StartCheck.h"
#include "sql/PathColumns.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class MouseUpCheckBox;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The start-up window: server, four base paths with their "SET, if blank"
// boxes, size, range, mode, and the four buttons.
class MainForm : public QWidget {
    Q_OBJECT

public:
    explicit MainForm(QWidget *parent = nullptr);

    // The layout factor applied so that no caption is clipped.
    double LayoutScale() const { return scale_; }

private slots:
    void cmdProcess_Click();
    void cmdPreview_Click();
    void cmdExit_Click();
    void cmdGetFreeID_Click();
    void cmdLoadLastPathes_Click();
    void chkInsert_MouseUp();
    void chkUpdate_MouseUp();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Form_Load();
    void createControls();
    QList<Placement> placements() const;
    void layOut();
    // Warns about an empty server box; the work goes on all the same.
    // Returns whether it warned.
    bool warnIfNoServer();
    // What Start reads from the window.
    StartCheck::StartInput startInput() const;
    // Start's work, for both Start buttons: checks, run parameters, progress window.
    void process();
    void inform(const QString &text);
    // The frame of both lookups around LOOKUP, which also writes its results.
    void runLookup(QPushButton *button, const std::function<std::optional<DbFailure>()> &lookup);
    void whileServerWork(QPushButton *button, const std::function<bool()> &work);

    // The path columns' labels first, then those of start, stop, size and server.
    std::array<QLabel *, PathColumns::kCount + 4> Label1{};
    QLineEdit *txtServer;
    // txtArchivePath, txtArchiveUNC, ... in the order of PathColumns::kColumns.
    std::array<QLineEdit *, PathColumns::kCount> txtPaths{};
    QLineEdit *txtArchiveSize, *txtIDStart, *txtIDStop;
    MouseUpCheckBox *chkUpdate, *chkInsert;
    std::array<QCheckBox *, PathColumns::kCount> chkBlank{};
    QPushButton *cmdProcess, *cmdExit, *cmdGetFreeID, *cmdLoadLastPathes;
    QPushButton *cmdPreview;
    double scale_ = 1.0;
    int serverWorkUnderWay_ = 0;
};
