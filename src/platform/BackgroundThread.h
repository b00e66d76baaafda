#pragma once

// Threads that work beside the window's thread on things the user does not wait for at that moment (reading a copy
// as it arrives) give way to the window's thread when both want a processor: a large copy being read does not keep
// the window from answering a key. Alone on the machine they run at full speed. The weight cannot be raised again
// (that takes a privilege), so it is only for threads that never hold up anything the user waits for, a quit included.
namespace BackgroundThread {

// Lowers the scheduling weight of the calling thread (a higher nice value for that thread alone); the window's
// thread keeps its own. Called once from the thread itself; calling it again changes nothing.
void giveWayToTheWindowThread();

} // namespace BackgroundThread
