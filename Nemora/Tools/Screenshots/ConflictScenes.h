#pragma once

class QWidget;

namespace nemora {

struct ScreenshotContext;

// The suggestions sheet over a scratch merge stopped on one file, with
// suggestions for two of its blocks (one with an edit outside the blocks).
QWidget* makeSuggestionsSheetScene(ScreenshotContext& context);
// The batch progress page of a second round stopped on files that need the
// user, one row per file state.
QWidget* makeBatchProgressScene(ScreenshotContext& context);
// The same page while the first round runs: files resolved, resolving and
// waiting, the cancel button live.
QWidget* makeRunningBatchProgressScene(ScreenshotContext& context);
// The same page over the repository's changed files, every other one failed
// with a message naming it: how its rows draw the names on disk.
QWidget* makeRepositoryBatchProgressScene(ScreenshotContext& context);

}  // namespace nemora
