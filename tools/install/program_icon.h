// A program's icon, made from its own picture: the last graphics snapshot
// of its demo (not the text screen), shown at 4:3 in a square of the
// picture's background colour, in the 16 colours of the screen. Each of
// the icon's pixels takes the colour that most of its part of the picture
// shows besides the background, so the one-pixel lines of a wire frame
// stay seen at every size.
#pragma once
#include <string>
#include <vector>

namespace rc::install {

// Writes the icon of `program` from the snapshots in `snapshots` (NNN.png)
// as OUT/SIZExSIZE/apps/ICON.png, ICON its name in the icon theme, for each
// size; false, with the reason, when the demo showed no graphics or a file
// cannot be read or written.
bool write_icons(const std::string& snapshots, const std::string& out, const std::string& icon,
                 const std::vector<int>& sizes, std::string* error);

}  // namespace rc::install
