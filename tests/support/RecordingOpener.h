#pragma once
// A shell opener that records what the program hands to the desktop instead of opening it.
#include "core/controls/Shell.h"

#include <QStringList>

namespace lbtest {

struct RecordingOpener : lb::ShellOpener {
    QStringList opened;
    bool open(const QString &target) override
    {
        opened << target;
        return true;
    }
};

} // namespace lbtest
