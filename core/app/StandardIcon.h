#pragma once
// The style's standard icons, read one size at a time.
#include <QIcon>
#include <QStyle>

namespace lb {

// The icon `style` gives for `which`, alike at every size, mode, state and pixel ratio. The style reads every
// image of such an icon when it makes it (up to 128 pixels, both states of a folder), though a tool button
// draws only the 16-pixel one. Where the style draws its own images, this reads the 16-pixel image when it is
// first drawn and asks the style for the whole icon only when a larger size or the other state is wanted.
QIcon lazyStandardIcon(const QStyle *style, QStyle::StandardPixmap which);

} // namespace lb
