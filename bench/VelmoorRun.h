#pragma once

class QWidget;

// A: Velmoor's own run in the real progress window, its completion message
// answered at once.
namespace VelmoorRun {

// The run, as its window sees it: from the bar's bounds (the run begins, before
// its open) to the bar set to the last number (after its close). The window is
// ProgressForm itself, with a clock read in its SetBarBounds and SetBarValue.
double Loop(QWidget &owner);

// The whole Start: from the click on Start in the main window to the progress
// window gone, less the fixed interval of Timer1 before the run begins.
double WholeStart(QWidget &mainForm);

} // namespace VelmoorRun
