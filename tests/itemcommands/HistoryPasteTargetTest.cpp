#include "HistoryPasteTarget.h"

#include "Localization.h"
#include "MemoryKeyPoster.h"
#include "Workspace.h"

#include <gtest/gtest.h>

namespace {

TEST(HistoryPasteTarget, ThePasteTargetIsTheRememberedWindowsApplication)
{
    MemoryKeyPoster keys;
    MemoryWorkspace workspace;
    EXPECT_EQ(HistoryPasteTarget::pasteTargetApplication(keys, workspace), std::nullopt);
    EXPECT_EQ(HistoryPasteTarget::pasteTargetName(std::nullopt), u"Active App"_qs);

    RunningApplication editor;
    editor.name = u"Text Editor"_qs;
    keys.setActiveWindow(42);
    keys.rememberTargetWindow();
    workspace.setApplicationOfWindow(42, editor);
    const auto target = HistoryPasteTarget::pasteTargetApplication(keys, workspace);
    EXPECT_EQ(target, editor);
    EXPECT_EQ(HistoryPasteTarget::pasteTargetName(target), u"Text Editor"_qs);
    EXPECT_EQ(HistoryPasteTarget::pasteTargetName(RunningApplication()), u"Active App"_qs);
}

} // namespace
