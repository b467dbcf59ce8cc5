#pragma once

#include <juce_core/juce_core.h>

// Watches the files the process opens (open and fopen are wrapped for the whole program). While a
// folder is guarded, whatever is opened inside the folder's parent must be a regular file that
// really lies in the folder itself (links resolved) and be opened for reading only; anything else
// stops the run as a finding. The parent is the place for decoys: a name or a link that leads out of
// the folder opens one of them.
namespace OpenedFiles
{
void guard (const juce::File& folder);
void release();
} // namespace OpenedFiles
