#pragma once
// Holds a dataset's bound controls while a window opens, moves or walks it, so they follow the
// final record once; they are released also when the work stops with an error.
#include "core/data/Dataset.h"

namespace lb {

class ControlsHeld {
public:
    explicit ControlsHeld(Dataset &ds) : m_ds(ds) { m_ds.DisableControls(); }
    ~ControlsHeld() { m_ds.EnableControls(); }
    ControlsHeld(const ControlsHeld &) = delete;
    ControlsHeld &operator=(const ControlsHeld &) = delete;

private:
    Dataset &m_ds;
};

} // namespace lb
