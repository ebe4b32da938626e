#pragma once

#include "db/DbFailure.h"
#include "forms/TwipsLayout.h"
#include "run/Preview.h"
#include "run/StartCheck.h"
#include "sql/PathColumns.h"

#include <QPointer>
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

    // Whether work on the server (a login, a lookup, Preview's count or a
    // run) is under way.
    bool ServerWorkUnderWay() const { return serverWorkUnderWay_; }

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
    // Points the connection at the server box's server, before the work
    // posted next, and remembers it.
    void configure();
    // The frame of both lookups: LOOKUP runs on the database thread and fills
    // FOUND; SHOW writes it into the window.
    template <typename Found>
    void runLookup(QPushButton *button,
                   std::function<std::optional<DbFailure>(Found &found)> lookup,
                   std::function<void(const Found &found)> show);
    void showPreview(const Preview::Summary &summary);
    // While work on the server is under way, one piece at a time: the buttons
    // that start such work are off and the server box is read-only.
    // Afterwards each is back as it was, and the focus with it when FOCUSBACK.
    void beginServerWork();
    void endServerWork(bool focusBack);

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
    bool serverWorkUnderWay_ = false;
    // As they were when the work began.
    struct Before {
        std::array<bool, 4> enabled{};
        bool serverReadOnly = false;
        QPointer<QWidget> focus, focusAfterOff;
    } before_;
};
