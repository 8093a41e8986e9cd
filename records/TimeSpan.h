#pragma once
// The time-span dialog on a work record: the window's "Zeitraum" button.

namespace lb {

class Dataset;

// The time-span dialog (shared Fgettime): saves pending edits, presets it from the record, and on OK
// takes the day and times (an end before the start lies on the following day), normalises and saves.
// False when the dialog was cancelled.
bool bttimeClick(Dataset &std);

} // namespace lb
