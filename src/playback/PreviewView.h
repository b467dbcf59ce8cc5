#pragma once

// What the preview follows and moves: the table's selection of index items.
class PreviewView
{
public:
    virtual ~PreviewView() = default;

    // The selected row, or -1 when none is.
    virtual int selectedRow() const = 0;

    virtual void selectRow (int row, bool deselectOthers) = 0;

    // The rows show whether the preview plays (they lock while it does).
    virtual void playStateChanged() = 0;
};
