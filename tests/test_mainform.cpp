// The main window as an operator meets it: layout, keyboard, mouse and the
// messages of Start, without a database run.
#include "db/ServerSetting.h"
#include "forms/Icons.h"
#include "forms/TwipsLayout.h"
#include "forms/progress/ArchiveProgressBar.h"
#include "forms/progress/ProgressForm.h"
#include "rig/FormDriver.h"
#include "rig/TestMain.h"
#include "rig/TestRig.h"
#include "run/RunParams.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTest>

#include <memory>
#include <optional>

namespace {
// The size the font needs for a caption, beside the rectangle the widget's style leaves for it.
struct CaptionRoom {
    QSize text;
    QRect room;
};

// What the style of a label, check box, button or text box draws its text in.
std::optional<CaptionRoom> captionRoom(QWidget *widget) {
    const QFontMetrics metrics = widget->fontMetrics();
    QStyle *style = widget->style();
    // A label's text is measured unwrapped (flags 0) against its contents rectangle, which lies
    // inside its frame.
    if (auto *label = qobject_cast<QLabel *>(widget))
        return CaptionRoom{metrics.size(0, label->text()), label->contentsRect()};
    // For a text box only one line's height is measured, with width 0, so only vertical clipping
    // can be reported for it.
    if (auto *box = qobject_cast<QLineEdit *>(widget)) {
        QStyleOptionFrame option;
        option.initFrom(box);
        // The frame width is filled in from the style, so the contents rectangle is worked out
        // inside the frame the style draws.
        option.lineWidth = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
        return CaptionRoom{QSize(0, metrics.height()),
                           style->subElementRect(QStyle::SE_LineEditContents, &option, box)};
    }
    auto *button = qobject_cast<QAbstractButton *>(widget);
    // Widgets that are neither a label, a text box nor a button give nullopt, and nothingClipped
    // skips them.
    if (!button)
        return std::nullopt;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    // Check boxes are measured against the check-box contents element, and every other button
    // against the push-button contents.
    const QStyle::SubElement contents = qobject_cast<QCheckBox *>(button)
                                            ? QStyle::SE_CheckBoxContents
                                            : QStyle::SE_PushButtonContents;
    // The auto-default feature is set so the style reserves whatever it draws around such a button
    // when it computes the rectangle.
    if (auto *push = qobject_cast<QPushButton *>(button); push && push->autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    // TextShowMnemonic makes an "&" in the caption count as an underline marker, not as a drawn
    // character.
    return CaptionRoom{metrics.size(Qt::TextShowMnemonic, button->text()),
                       style->subElementRect(contents, &option, button)};
}

// Compares the run-parameter fields one by one. startMessages uses it to show that a refused Start
// left Global::RunParams as it was.
bool sameParameters(const RunParameters &a, const RunParameters &b) {
    return a.Paths == b.Paths && a.StartID == b.StartID && a.StopID == b.StopID &&
           a.ArchiveSize == b.ArchiveSize && a.InsertMode == b.InsertMode && a.Blank == b.Blank &&
           a.AbortRequested == b.AbortRequested;
}
} // namespace

// init forgets saved settings before building each FormDriver, so every test starts from a form
// with no remembered server.
class TestMainForm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { TestRig::SetUp(); }
    void init() {
        TestRig::ForgetSettings();
        driver = std::make_unique<FormDriver>();
    }
    void cleanup();

    void captions_data();
    void captions();
    void nothingClipped();
    void proportionsKept();
    void windowFrame();
    void tabOrderAndInitialFocus();
    void iconsDiffer();
    void remembersServer();
    void digitFilter_data();
    void digitFilter();
    void keysThatTypeNothing();
    void modeCoupling_data();
    void modeCoupling();
    void keyboardTogglesOnlyItsOwnBox();
    void startMessages_data();
    void startMessages();
    void emptyServerWarnsAndGoesOn();
    void progressWindowLayout();
    void freeIdWrittenBeforeButtonEnabled();

private:
    std::unique_ptr<FormDriver> driver;
};

// Fails a test that leaves a window or a message box open behind it.
void TestMainForm::cleanup() {
    driver.reset();
    const QStringList left = CloseWindowsLeftOpen();
    QVERIFY2(left.isEmpty(), qPrintable("window left open: " + left.join(", ")));
}

void TestMainForm::captions_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    // Each entry pairs an object name with the caption its widget must show.
    const char *rows[][2] = {
        {"Label1_0", "Archive Path:"},
        {"Label1_1", "Archive UNC:"},
        {"Label1_2", "Mirror Path:"},
        {"Label1_3", "Mirror UNC:"},
        {"Label1_4", "Start at ID:"},
        {"Label1_5", "Stop at ID:"},
        {"Label1_6", "Archive Size:"},
        {"Label1_7", "DB Server:"},
        {"chkUpdate", "Update IDs"},
        {"chkInsert", "Insert IDs"},
        {"chkBlank_0", "SET, if blank"},
        {"chkBlank_1", "SET, if blank"},
        {"chkBlank_2", "SET, if blank"},
        {"chkBlank_3", "SET, if blank"},
        {"cmdProcess", "Start"},
        {"cmdExit", "Exit"},
        {"cmdGetFreeID", "Get next free ID"},
        {"cmdLoadLastPathes", "Load last path entries"},
        {"cmdPreview", "Preview"},
    };
    for (const auto &row : rows)
        QTest::newRow(row[0]) << row[0] << row[1];
}

void TestMainForm::captions() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QWidget *widget = driver->Form().findChild<QWidget *>(name);
    QVERIFY(widget);
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        QCOMPARE(label->text(), caption);
        // Labels must never take keyboard focus, which keeps them out of the tab order checked
        // below.
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    } else {
        QCOMPARE(qobject_cast<QAbstractButton *>(widget)->text(), caption);
    }
}

// Each caption as the font draws it against the room its widget's style
// gives the text; a text box's line of text against its contents.
void TestMainForm::nothingClipped() {
    // The progress window is made a child of the main form, so one pass covers the captions of
    // both windows.
    ProgressForm progress(&driver->Form());
    QStringList clipped;
    int captions = 0;
    for (QWidget *window :
         {static_cast<QWidget *>(&driver->Form()), static_cast<QWidget *>(&progress)}) {
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            const std::optional<CaptionRoom> room = captionRoom(widget);
            if (!room)
                continue;
            ++captions;
            // A caption counts as clipped if either dimension exceeds its room. The report reads,
            // for example, "cmdExit needs 40x16, has 38x16".
            if (room->text.width() > room->room.width() ||
                room->text.height() > room->room.height())
                clipped << QStringLiteral("%1 needs %2x%3, has %4x%5")
                               .arg(widget->objectName())
                               .arg(room->text.width())
                               .arg(room->text.height())
                               .arg(room->room.width())
                               .arg(room->room.height());
        }
    }
    // Without this check, a pass that found no captions at all would succeed.
    QVERIFY(captions > 0);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join("; ")));
}

// One factor for the whole window: the twips layout keeps its shape.
void TestMainForm::proportionsKept() {
    // s is the single scale for the whole window. tw turns twips into pixels at 15 twips per
    // pixel, times s: at s = 1, tw(6840) is 456 and tw(8385) is 559. The one-pixel tolerance
    // absorbs rounding.
    const double s = driver->Form().LayoutScale();
    QVERIFY(s >= 1.0);
    const auto tw = [s](int twips) { return twips / 15.0 * s; };
    const QRect path = driver->Child("txtArchivePath")->geometry();
    const QRect load = driver->Child("cmdLoadLastPathes")->geometry();
    // The right edge of the load button lines up with the right edge of the archive-path box.
    QVERIFY(qAbs((load.x() + load.width()) - (path.x() + path.width())) <= 1);
    // The label sits 45 twips (3 pixels at s = 1) below the top of the path box.
    QVERIFY(qAbs(driver->Child("Label1_0")->y() - path.y() - tw(45)) <= 1);
    QVERIFY(qAbs(driver->Child("cmdExit")->x() - tw(6840)) <= 1);
    QVERIFY(qAbs(driver->Child("cmdExit")->y() - tw(5040)) <= 1);
    // Preview: left of Start on the bottom row, the same size, clear of it.
    const QRect preview = driver->Child("cmdPreview")->geometry();
    const QRect start = driver->Child("cmdProcess")->geometry();
    QVERIFY(qAbs(preview.x() - tw(3720)) <= 1);
    QCOMPARE(preview.y(), start.y());
    QCOMPARE(preview.size(), start.size());
    // right() below left() means the two buttons share no pixel column.
    QVERIFY(preview.right() < start.left());
    QVERIFY(qAbs(driver->Form().width() - tw(8385)) <= 1);
    QVERIFY(qAbs(driver->Form().height() - tw(5550)) <= 1);
}

void TestMainForm::windowFrame() {
    MainForm &form = driver->Form();
    QCOMPARE(form.windowTitle(), QStringLiteral("Velmoor"));
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);
    // Enlarging the window leaves the controls where they are.
    const QRect before = driver->Child("cmdExit")->geometry();
    // Grows the window by 200 by 150 pixels. processEvents lets the resize be handled before the
    // Exit button's geometry is compared.
    form.resize(form.width() + 200, form.height() + 150);
    QApplication::processEvents();
    QCOMPARE(driver->Child("cmdExit")->geometry(), before);
}

void TestMainForm::tabOrderAndInitialFocus() {
    // Focus is read only after the window is really active; otherwise focusWidget may not yet be
    // the form's initial focus.
    QApplication::setActiveWindow(&driver->Form());
    QVERIFY(QTest::qWaitForWindowActive(&driver->Form()));
    QCOMPARE(QApplication::focusWidget(), driver->Child("txtServer"));
    // The list ends with txtServer again, so the 19 Tabs of the loop must go round the whole cycle
    // and back to the start.
    const QStringList expected{
        "txtServer",      "txtArchivePath", "txtArchiveUNC", "txtMirrorPath",     "txtMirrorUNC",
        "txtArchiveSize", "txtIDStart",     "txtIDStop",     "chkUpdate",         "chkInsert",
        "cmdProcess",     "cmdExit",        "cmdGetFreeID",  "cmdLoadLastPathes", "chkBlank_0",
        "chkBlank_1",     "chkBlank_2",     "chkBlank_3",    "cmdPreview",        "txtServer"};
    QStringList visited{QApplication::focusWidget()->objectName()};
    for (int i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, expected);
}

void TestMainForm::iconsDiffer() {
    // Both icons are rendered at 32 by 32 and compared pixel by pixel.
    const QImage main = MainWindowIcon().pixmap(32, 32).toImage();
    const QImage progress = ProgressWindowIcon().pixmap(32, 32).toImage();
    QCOMPARE(main.size(), QSize(32, 32));
    QCOMPARE(progress.size(), QSize(32, 32));
    QVERIFY(main != progress);
    QVERIFY(!driver->Form().windowIcon().isNull());
}

void TestMainForm::remembersServer() {
    // The old form is destroyed first, so the new one reads the stored server when it is built.
    driver.reset();
    ServerSetting::Store(QStringLiteral("archive-db\\SQL"));
    driver = std::make_unique<FormDriver>();
    QCOMPARE(driver->Text("txtServer"), QStringLiteral("archive-db\\SQL"));
}

// The three numeric boxes keep only ASCII digits, so the Arabic-Indic digit is dropped as well.
// The server box opens with "(local)" and appends typed text after it. The path box takes text as
// typed.
void TestMainForm::digitFilter_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("letters and minus dropped") << "txtIDStart"
                                               << "12a-3"
                                               << "123";
    QTest::newRow("plus, blank, dot dropped") << "txtArchiveSize"
                                              << "+6 5.0"
                                              << "650";
    QTest::newRow("stop box filtered") << "txtIDStop"
                                       << "x9y"
                                       << "9";
    QTest::newRow("other scripts' digits dropped") << "txtIDStart"
                                                   << "٣4"
                                                   << "4";
    QTest::newRow("server box not filtered") << "txtServer"
                                             << "db-1 x"
                                             << "(local)db-1 x";
    QTest::newRow("path box not filtered") << "txtArchivePath"
                                           << "D:\\a-1"
                                           << "D:\\a-1";
}

void TestMainForm::digitFilter() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    auto *edit = driver->Child<QLineEdit>(qPrintable(box));
    edit->setFocus();
    // end(false) moves the cursor to the end without selecting, so typed characters are appended.
    edit->end(false);
    // Each character as a typed key; QTest's own helper knows only ASCII.
    for (const QChar ch : typed)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    QCOMPARE(edit->text(), expected);
}

void TestMainForm::keysThatTypeNothing() {
    auto *edit = driver->Child<QLineEdit>("txtIDStart");
    // Text put in by the program passes, a leading "-" included.
    edit->setText(QStringLiteral("-42"));
    QCOMPARE(edit->text(), QStringLiteral("-42"));
    edit->setFocus();
    edit->end(false);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QStringLiteral("-4"));
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClick(edit, Qt::Key_Delete);
    QCOMPARE(edit->text(), QStringLiteral("4"));
    QTest::keyClick(edit, Qt::Key_Right);
    QTest::keyClick(edit, Qt::Key_7);
    QCOMPARE(edit->text(), QStringLiteral("47"));
    // Control characters are dropped: Enter, Escape, Ctrl+A, Ctrl+V.
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Escape);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    // Had Ctrl+A selected everything, Backspace would empty the box. "4" shows that Ctrl+A was
    // dropped and only the 7 was erased.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(edit->text(), QStringLiteral("4"));
    QVERIFY(driver->Answerer().boxes.isEmpty());
    // Tab is not swallowed by the filter: it still moves focus on to the stop box.
    QTest::keyClick(edit, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), driver->Child("txtIDStop"));
}

// Each row sets both boxes, clicks one with a mouse button and expects both states afterwards. For
// example, "left on Update" starts with only Insert ticked; Update becomes ticked and Insert
// unticked.
void TestMainForm::modeCoupling_data() {
    QTest::addColumn<bool>("insertBefore");
    QTest::addColumn<bool>("updateBefore");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("insertAfter");
    QTest::addColumn<bool>("updateAfter");
    QTest::newRow("left on Update")
        << true << false << "chkUpdate" << Qt::LeftButton << false << true;
    QTest::newRow("left on ticked Update")
        << false << true << "chkUpdate" << Qt::LeftButton << true << false;
    QTest::newRow("left on ticked Insert")
        << true << false << "chkInsert" << Qt::LeftButton << false << true;
    QTest::newRow("right on Update keeps it")
        << true << false << "chkUpdate" << Qt::RightButton << true << false;
    QTest::newRow("right restores one-ticked")
        << true << true << "chkUpdate" << Qt::RightButton << false << true;
    QTest::newRow("right on unticked pair")
        << false << false << "chkInsert" << Qt::RightButton << false << true;
    QTest::newRow("middle on Insert")
        << true << true << "chkInsert" << Qt::MiddleButton << true << false;
}

void TestMainForm::modeCoupling() {
    QFETCH(bool, insertBefore);
    QFETCH(bool, updateBefore);
    QFETCH(QString, clicked);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, insertAfter);
    QFETCH(bool, updateAfter);
    auto *insert = driver->Child<QCheckBox>("chkInsert");
    auto *update = driver->Child<QCheckBox>("chkUpdate");
    QVERIFY(insert->isChecked() && !update->isChecked()); // the state at open
    insert->setChecked(insertBefore);
    update->setChecked(updateBefore);
    // The click is sent with the row's mouse button, so left, right and middle clicks each take
    // their own path through the form.
    driver->Click(qPrintable(clicked), button);
    QCOMPARE(insert->isChecked(), insertAfter);
    QCOMPARE(update->isChecked(), updateAfter);
}

void TestMainForm::keyboardTogglesOnlyItsOwnBox() {
    auto *insert = driver->Child<QCheckBox>("chkInsert");
    auto *update = driver->Child<QCheckBox>("chkUpdate");
    // Space toggles only the focused box, unlike a left click: ticking Update leaves Insert
    // ticked.
    update->setFocus();
    QTest::keyClick(update, Qt::Key_Space);
    QVERIFY(update->isChecked());
    QVERIFY(insert->isChecked());
    insert->setFocus();
    QTest::keyClick(insert, Qt::Key_Space);
    // Space sent to each box unticks it without ticking its partner, so both boxes end up
    // unticked.
    QTest::keyClick(update, Qt::Key_Space);
    QVERIFY(!update->isChecked());
    QVERIFY(!insert->isChecked());
}

void TestMainForm::startMessages_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("stop");
    QTest::addColumn<QString>("size");
    QTest::addColumn<bool>("insert");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("blank");
    QTest::addColumn<QString>("message");
    // Each row breaks one rule and expects that rule's message. "stop below start" (10, 9) reports
    // the Start ID. 2147483648 is one past the largest 32-bit value and -2147483649 one below the
    // smallest. In update mode, no path, no "SET, if blank" and a size of 0 or below all count as
    // nothing to update.
    const QString start = "No valid Start ID.", stop = "No valid Stop ID.",
                  size = "No valid Archive Size.",
                  nothing = "Nothing to update: enter a path, tick \"SET, if blank\" or enter an "
                            "Archive Size.";
    QTest::newRow("empty start") << ""
                                 << "5"
                                 << "" << true << "" << false << start;
    QTest::newRow("letters in start") << "1a"
                                      << "5"
                                      << "" << true << "" << false << start;
    QTest::newRow("start beyond 32 bits") << "2147483648"
                                          << "2147483649"
                                          << "" << true << "" << false << start;
    QTest::newRow("empty stop") << "1"
                                << ""
                                << "" << true << "" << false << stop;
    QTest::newRow("stop below 32 bits") << "1"
                                        << "-2147483649"
                                        << "" << true << "" << false << stop;
    QTest::newRow("stop below start") << "10"
                                      << "9"
                                      << "" << true << "" << false << start;
    QTest::newRow("size not a number") << "1"
                                       << "2"
                                       << "5x" << true << "" << false << size;
    QTest::newRow("size beyond 32 bits") << "1"
                                         << "2"
                                         << "99999999999" << true << "" << false << size;
    QTest::newRow("update with nothing") << "1"
                                         << "2"
                                         << "" << false << "" << false << nothing;
    QTest::newRow("update with size 0") << "1"
                                        << "2"
                                        << "0" << false << "" << false << nothing;
    QTest::newRow("update with negative size") << "1"
                                               << "2"
                                               << "-4" << false << "" << false << nothing;
}

// Each message stops Start before anything runs and before the run
// parameters change; the server is remembered all the same.
void TestMainForm::startMessages() {
    QFETCH(QString, start);
    QFETCH(QString, stop);
    QFETCH(QString, size);
    QFETCH(bool, insert);
    QFETCH(QString, path);
    QFETCH(bool, blank);
    QFETCH(QString, message);
    const RunParameters before = Global::RunParams();
    // The server text is taken from the message, so different rows store different values; the
    // first rows store "srv-No val".
    driver->SetText("txtServer", "srv-" + message.left(6));
    driver->SetText("txtArchiveSize", size);
    driver->SetText("txtArchivePath", path);
    driver->Child<QCheckBox>("chkBlank_0")->setChecked(blank);
    driver->Start(start, stop, insert);

    const auto &boxes = driver->Answerer().boxes;
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].text, message);
    QCOMPARE(boxes[0].icon, QMessageBox::Information);
    QCOMPARE(boxes[0].title, QStringLiteral("Velmoor"));
    QCOMPARE(boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    // No progress caption was recorded, so no run began.
    QVERIFY(driver->Answerer().progressCaptions.isEmpty());
    QVERIFY(sameParameters(Global::RunParams(), before));
    QCOMPARE(ServerSetting::Read(), "srv-" + message.left(6));
}

// An empty server only warns; Start still goes on to check the IDs. Start 3 above stop 2 then
// gives the start message as the second box, and focus ends on the server box.
void TestMainForm::emptyServerWarnsAndGoesOn() {
    driver->SetText("txtServer", "");
    driver->Start("3", "2", true);
    const auto &boxes = driver->Answerer().boxes;
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes[0].text, QStringLiteral("No Database Server specified!"));
    QCOMPARE(boxes[0].icon, QMessageBox::Information);
    QCOMPARE(boxes[1].text, QStringLiteral("No valid Start ID."));
    QCOMPARE(ServerSetting::Read(), QString());
    QCOMPARE(driver->Form().focusWidget(), driver->Child("txtServer"));
}

void TestMainForm::progressWindowLayout() {
    ProgressForm progress(&driver->Form());
    QCOMPARE(progress.windowTitle(), QStringLiteral("Progress"));
    QVERIFY(!(progress.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(progress.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(progress.windowFlags() & Qt::WindowCloseButtonHint);
    // Equal minimum and maximum sizes make the progress window a fixed size.
    QCOMPARE(progress.minimumSize(), progress.maximumSize());
    auto *abort = progress.findChild<QPushButton *>("cmdAbort");
    QVERIFY(abort && abort->text() == QStringLiteral("Abort"));
    // The Abort button is at least as wide as the width its caption asks for.
    QVERIFY(abort->sizeHint().width() <= abort->width());
    QVERIFY(progress.findChild<ArchiveProgressBar *>("pb1"));
    // Different cache keys show the two windows carry different icons.
    QVERIFY(progress.windowIcon().cacheKey() != driver->Form().windowIcon().cacheKey());
    // Drawn at the main window's factor, so that the two look alike.
    QCOMPARE(progress.size(), ToPixels(4845, 1350, driver->Form().LayoutScale()));
}

// The next free ID is in its box before the button can be pressed again.
void TestMainForm::freeIdWrittenBeforeButtonEnabled() {
    TestRig::ResetTable();
    // Rows 1 to 41 make 42 the next free ID.
    TestRig::SeedRows(1, 41);
    auto *button = driver->Child("cmdGetFreeID");
    QList<bool> enabledWhenWritten;
    // Records whether the button is enabled each time the ID box changes. A single false entry
    // means the box was written once, while the button was still disabled.
    QObject::connect(driver->Child<QLineEdit>("txtIDStart"), &QLineEdit::textChanged,
                     [&](const QString &) { enabledWhenWritten << button->isEnabled(); });
    driver->Click("cmdGetFreeID");
    QCOMPARE(driver->Text("txtIDStart"), QStringLiteral("42"));
    QCOMPARE(enabledWhenWritten, QList<bool>{false});
    QVERIFY(button->isEnabled());
    // After the lookup, focus stays on the button that was clicked.
    QCOMPARE(QApplication::focusWidget(), button);
}

VELMOOR_TEST_MAIN(TestMainForm)
#include "test_mainform.moc"
