#pragma once

class CommandPaletteListView;

// What the palette tells assistive technology: it is a dialog over the window, named by what its field asks for,
// and its list is a list of its section titles and commands only. The dividers between untitled sections are drawn
// rows of the view, not items: they have no place among the list's children, and the list's selection events name
// a command by its place among those children.
namespace CommandPaletteAccessibility {

// Makes the palettes and their lists answer as above; once per process, before the first is asked.
void install();
// The place of a row among the list's accessible children; -1 for a divider or a row out of range.
int childIndexOfRow(const CommandPaletteListView &view, int row);

} // namespace CommandPaletteAccessibility
