#pragma once

// What every window and control of the program tells screen readers beyond what Qt says itself: the interfaces of
// the shared kit and of each window's own controls. Installed once, after the application object is made and before
// the first window is shown (a control's interface is kept once made); installing again does nothing.
void installAccessibleInterfaces();
