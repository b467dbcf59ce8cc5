#pragma once

class Project;

// "Add Index Point" of the table's context menu: asks where in the track of the row the new index
// point starts (proposing the preview's position when it lies inside the track), checks the time as
// the Duration cell checks its own, and adds the point as one undoable edit.
namespace AddIndexPoint
{
// previewSeconds: where the preview stands on the disc.
void run (Project& project, double previewSeconds, int row);
} // namespace AddIndexPoint
