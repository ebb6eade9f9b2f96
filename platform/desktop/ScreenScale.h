#pragma once
// One scale for the windows, never two multiplied.
//
// Qt takes a scale from the desktop (Xft.dpi 192 gives 2x) and multiplies it by
// QT_SCALE_FACTOR when that is set as well, so a 192 dpi desktop with
// QT_SCALE_FACTOR=2 would draw every window at 4x. A factor the user sets is
// taken as the whole scale instead. Call before the application object exists.
void SettleScaleFactor();
