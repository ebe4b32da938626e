#pragma once

class QWidget;

// Puts a window's frame, title bar included, centred over its owner's frame
// and on the owner's screen. Qt's own placement leaves the title bar out, so
// the window sits that much low.
void CentreOverOwner(QWidget *window);

// Centres now, with the owner's frame standing in for the window's own, and
// once more when the window manager has framed the window: for showEvent.
void PlaceOverOwner(QWidget *window);
