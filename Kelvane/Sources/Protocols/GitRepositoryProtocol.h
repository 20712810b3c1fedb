#pragma once

#include "Protocols/BranchReadable.h"
#include "Protocols/BranchWritable.h"
#include "Protocols/CherryPickWritable.h"
#include "Protocols/CommitReadable.h"
#include "Protocols/CommitWritable.h"
#include "Protocols/ConflictReadable.h"
#include "Protocols/ConflictWritable.h"
#include "Protocols/DiffReadable.h"
#include "Protocols/DiscardWritable.h"
#include "Protocols/HistoryReadable.h"
#include "Protocols/IgnoreWritable.h"
#include "Protocols/MergeWritable.h"
#include "Protocols/RebaseWritable.h"
#include "Protocols/RefReadable.h"
#include "Protocols/RemoteWritable.h"
#include "Protocols/ResetWritable.h"
#include "Protocols/RevertWritable.h"
#include "Protocols/StagingWritable.h"
#include "Protocols/StashReadable.h"
#include "Protocols/StashWritable.h"
#include "Protocols/TagWritable.h"
#include "Protocols/WorkingTreeReadable.h"
#include "Extensions/AsyncStream.h"
#include "GitRepository/GitEvent.h"
#include "GitRepository/GitWorkflow.h"

#include <filesystem>

namespace kelvane {

// Everything the application may ask of one open repository. Operations block
// the calling thread and are safe from any thread; failures are thrown as
// GitError (or the runner's own errors).
class GitRepositoryProtocol
    : public BranchReadable,
      public BranchWritable,
      public CherryPickWritable,
      public CommitReadable,
      public CommitWritable,
      public ConflictReadable,
      public ConflictWritable,
      public DiffReadable,
      public DiscardWritable,
      public HistoryReadable,
      public IgnoreWritable,
      public MergeWritable,
      public RebaseWritable,
      public RefReadable,
      public RemoteWritable,
      public ResetWritable,
      public RevertWritable,
      public StagingWritable,
      public StashReadable,
      public StashWritable,
      public TagWritable,
      public WorkingTreeReadable {
public:
    ~GitRepositoryProtocol() override = default;

    virtual const std::filesystem::path& url() const = 0;

    // A new, independent stream of every event sent after the call.
    virtual AsyncStream<GitEvent> events() = 0;

    virtual void executeWorkflow(const GitWorkflow& workflow) = 0;
};

}  // namespace kelvane
