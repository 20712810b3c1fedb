/*
 * Checks what the header of the working tree shows for each state of the repository, as a table of
 * inputs run through Content::make(). Conflicts, the operation in progress, the branch and the
 * names of a rebase go in; the detached mark, the kind of line, its label and the visibility of
 * the buttons come out. In these cases the buttons show exactly when no operation is in progress,
 * with or without conflicts.
 */
#include "Features/WorkingTree/WorkingTreeHeaderContent.h"

#include <gtest/gtest.h>

namespace working_tree_header_content_tests {

using namespace nemora;
using kelvane::ConflictOperation;
using Content = WorkingTreeHeaderContent;
using Line = WorkingTreeHeaderContent::Line;

TEST(WorkingTreeHeaderContentTest, EveryStateOfTheTreeHasItsLeftSideAndButtons) {
    const std::string onto = "0123456789abcdef";
    struct Case {
        std::string name;
        // The cases fill this by position, so a change in the order of its members would silently
        // shift their meaning.
        Content::Input input;
        bool detached;
        Line line;
        QString label;
        bool buttons;
    };
    // A missing branch marks a detached HEAD, except during a rebase. The rebase line needs both
    // names: with "topic" alone the header falls back to the conflict line or the line counts.
    // "All resolved" needs something staged as well as no conflicts.
    const std::vector<Case> cases{
        {"on a branch", {false, std::nullopt, "main"}, false, Line::lineStats, {}, true},
        {"conflicts without an operation", {true, std::nullopt, "main"}, false, Line::conflict,
         "workingTree.merge.conflictDetected", true},
        {"detached HEAD", {false, std::nullopt, std::nullopt}, true, Line::lineStats, {}, true},
        {"merge with conflicts", {true, ConflictOperation::merge, "main"}, false, Line::conflict,
         "workingTree.merge.conflictDetected", false},
        {"merge resolved", {false, ConflictOperation::merge, "main"}, false, Line::lineStats, {}, false},
        {"cherry-pick on a detached HEAD", {true, ConflictOperation::cherryPick, std::nullopt}, true, Line::conflict,
         "workingTree.cherryPick.conflictDetected", false},
        {"revert with conflicts", {true, ConflictOperation::revert, "main"}, false, Line::conflict,
         "workingTree.revert.conflictDetected", false},
        {"rebase with conflicts", {true, ConflictOperation::rebase, std::nullopt, {}, "topic", onto, false}, false,
         Line::rebase, "workingTree.rebase.conflictDetected", false},
        {"rebase resolved and staged", {false, ConflictOperation::rebase, std::nullopt, {}, "topic", onto, true}, false,
         Line::rebase, "workingTree.allConflictsResolved", false},
        {"rebase resolved, nothing staged", {false, ConflictOperation::rebase, std::nullopt, {}, "topic", onto, false},
         false, Line::rebase, "workingTree.rebase.conflictDetected", false},
        {"rebase without names, conflicted", {true, ConflictOperation::rebase, std::nullopt}, false, Line::conflict,
         "workingTree.rebase.conflictDetected", false},
        {"rebase without names, resolved", {false, ConflictOperation::rebase, std::nullopt, {}, "topic"}, false,
         Line::lineStats, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Content content = Content::make(c.input);
        EXPECT_EQ(content.showsDetachedHead, c.detached);
        EXPECT_EQ(content.line, c.line);
        EXPECT_EQ(content.labelKey, c.label);
        EXPECT_EQ(content.showsButtons, c.buttons);
        if (c.line == Line::rebase) {
            EXPECT_EQ(content.rebaseHead, "topic");
            // The target is cut to its first seven characters, so 0123456789abcdef becomes
            // 0123456.
            EXPECT_EQ(content.rebaseOntoShort, "0123456");
        }
    }
}

}  // namespace working_tree_header_content_tests
