#pragma once

#include <string>

#include "console/render/cell_painter.h"

namespace dornake {

// Draws the stale cells of the row, after an insert or delete of characters that
// shifts its cells into place where that costs less (with the move to the next stale
// cell). Each way is drawn on the terminal's state itself and undone from a journal of
// the cells it set.
void DrawRowCheapest(CellPainter& painter, int row, std::string& out);

}  // namespace dornake
