// The wait cursor of a command: the watch over each of the program's shown
// top-level windows from BeginWaitCursor to the matching EndWaitCursor
// (the calls nest; the outermost pair counts).
//
// The shape is put on the display's own windows (the top-level ones) in one
// request each, and the toolkit sets what it shows there again at the end.
// The toolkit's busy cursor instead gives it to every window of the program
// and takes it back from each, which costs more than a short command does,
// and hands each native control a state change that makes it draw itself
// again.
#pragma once

namespace gui {

void BeginWaitCursor();
void EndWaitCursor();

}  // namespace gui
