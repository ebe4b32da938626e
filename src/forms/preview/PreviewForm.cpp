#include "forms/preview/PreviewForm.h"

#include "forms/CentreOverOwner.h"
#include "forms/Icons.h"
#include "sql/NumberText.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
// Wide enough for a statement with two paths on a line.
constexpr int kTextColumns = 90;
// Longer statements scroll.
constexpr int kTextLines = 5;

QString rangeText(const Preview::Summary &summary) {
    if (summary.startID == summary.stopID)
        return QStringLiteral("the number %1").arg(NumberText(summary.startID));
    return QStringLiteral("the numbers %1 to %2")
        .arg(NumberText(summary.startID), NumberText(summary.stopID));
}

QString modeLine(const Preview::Summary &summary) {
    return summary.insert ? QStringLiteral("Insert a row for %1.").arg(rangeText(summary))
                          : QStringLiteral("Update the rows of %1.").arg(rangeText(summary));
}

// What the rows already there mean for this run.
QString consequence(const Preview::Summary &summary) {
    const auto counted = [&summary](qint64 number) {
        return summary.existing ? QStringLiteral(" (%1)").arg(NumberText(number)) : QString();
    };
    if (summary.insert) {
        if (summary.existing == 0)
            return QStringLiteral("No number of the range has a row yet.");
        return QStringLiteral("If ArchiveID is a key, the inserts of numbers that already have a "
                              "row%1 may be refused; the run stops at the first one refused.")
            .arg(counted(summary.existing.value_or(0)));
    }
    const qint64 without = summary.statements - summary.existing.value_or(0);
    if (summary.existing && without == 0)
        return QStringLiteral("Every number of the range has a row.");
    return QStringLiteral("The statements of numbers without a row%1 change nothing.")
        .arg(counted(without));
}
} // namespace

QString PreviewForm::StatementsLine(const Preview::Summary &summary) {
    return QStringLiteral("Statements: ") + NumberText(summary.statements);
}

QString PreviewForm::ExistingLine(const Preview::Summary &summary) {
    const QString head = QStringLiteral("Numbers in the range that already have a row: ");
    if (summary.existing)
        return head + NumberText(*summary.existing);
    // Drivers end some descriptions with a line break, which would stand before the ")".
    const QString why = summary.failure ? summary.failure->description.trimmed() : QString();
    return head + QStringLiteral("unknown (%1)").arg(why);
}

PreviewForm::PreviewForm(const Preview::Summary &summary, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("PreviewForm"));
    setWindowTitle(QStringLiteral("Preview"));
    setWindowIcon(MainWindowIcon());
    setModal(true);

    auto *buttons = new QDialogButtonBox(this);
    cmdStart = buttons->addButton(QStringLiteral("Start"), QDialogButtonBox::AcceptRole);
    cmdStart->setObjectName(QStringLiteral("cmdStart"));
    cmdCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label("lblMode", modeLine(summary)));
    layout->addWidget(label("lblStatements", StatementsLine(summary)));
    layout->addWidget(label("lblFirst", QStringLiteral("First statement:")));
    layout->addWidget(statementBox("txtFirst", summary.first));
    layout->addWidget(label("lblLast", QStringLiteral("Last statement:")));
    layout->addWidget(statementBox("txtLast", summary.last));
    layout->addWidget(label("lblExisting", ExistingLine(summary)));
    layout->addWidget(label("lblConsequence", consequence(summary)));
    // A text that does not fit its column: Start would refuse the run, so it is off here.
    if (summary.refusal) {
        layout->addWidget(
            label("lblRefusal", *summary.refusal + QStringLiteral(" Start would write nothing.")));
        cmdStart->setEnabled(false);
    }
    layout->addWidget(buttons);
    // Nothing in it gains from more room: no maximize button, no stretching.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Enter must not start a run by accident: the focus and the default are on Cancel.
    cmdStart->setAutoDefault(false);
    cmdCancel->setDefault(true);
    cmdCancel->setFocus();
}

void PreviewForm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        PlaceOverOwner(this);
}

QLabel *PreviewForm::label(const char *name, const QString &text) {
    auto *widget = new QLabel(text, this);
    widget->setObjectName(QLatin1String(name));
    widget->setWordWrap(true);
    // The driver's description of a failure is worth copying too.
    widget->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return widget;
}

QPlainTextEdit *PreviewForm::statementBox(const char *name, const QString &text) {
    auto *box = new QPlainTextEdit(text, this);
    box->setObjectName(QLatin1String(name));
    box->setReadOnly(true);
    // Read-only text is selectable by mouse only; copying by keyboard needs this.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box->setTabChangesFocus(true);
    box->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const QFontMetrics metrics(box->font());
    box->setMinimumWidth(metrics.averageCharWidth() * kTextColumns);
    box->setFixedHeight(metrics.lineSpacing() * kTextLines + 2 * box->frameWidth() +
                        int(2 * box->document()->documentMargin()));
    return box;
}
