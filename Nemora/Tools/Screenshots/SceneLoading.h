#pragma once

namespace nemora {

class RepositoryContext;

// Loads what the scene's repository shows first (at most `commitLimit`
// commits), waiting up to a minute while events run, then stops the
// background work the load started so that the picture holds still. Throws
// the load's failure, or when it did not end in time.
void loadForScene(RepositoryContext& context, int commitLimit);

}  // namespace nemora
