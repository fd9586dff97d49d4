#pragma once

class QWidget;

// Covers `target` with a picture of how it looks now and fades that picture out over `durationMs`, so a
// change made right after the call (a new theme) blends in instead of jumping. Nothing when it is hidden.
void crossFade(QWidget *target, int durationMs = 200);
