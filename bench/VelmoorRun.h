#pragma once

class QWidget;

// A: Velmoor's own run in the real progress window, its completion message
// answered at once.
namespace VelmoorRun {

// The loop: from the first statement (after the run's first yield) to the bar
// set to the last number. The window is ProgressForm itself, with a clock
// read in its Yield and SetBarValue.
double Loop(QWidget &owner);

// The whole Start: from the click on Start in the main window to the progress
// window gone, less the fixed interval of Timer1 before the run begins.
double WholeStart(QWidget &mainForm);

} // namespace VelmoorRun
