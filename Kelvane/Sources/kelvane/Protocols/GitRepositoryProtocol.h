#pragma once

#include <kelvane/Protocols/BranchReadable.h>
#include <kelvane/Protocols/BranchWritable.h>
#include <kelvane/Protocols/CherryPickWritable.h>
#include <kelvane/Protocols/CommitReadable.h>
#include <kelvane/Protocols/CommitWritable.h>
#include <kelvane/Protocols/ConflictReadable.h>
#include <kelvane/Protocols/ConflictWritable.h>
#include <kelvane/Protocols/DiffReadable.h>
#include <kelvane/Protocols/DiscardWritable.h>
#include <kelvane/Protocols/HistoryReadable.h>
#include <kelvane/Protocols/IgnoreWritable.h>
#include <kelvane/Protocols/MergeWritable.h>
#include <kelvane/Protocols/RebaseWritable.h>
#include <kelvane/Protocols/RefReadable.h>
#include <kelvane/Protocols/RemoteWritable.h>
#include <kelvane/Protocols/ResetWritable.h>
#include <kelvane/Protocols/RevertWritable.h>
#include <kelvane/Protocols/StagingWritable.h>
#include <kelvane/Protocols/StashReadable.h>
#include <kelvane/Protocols/StashWritable.h>
#include <kelvane/Protocols/TagWritable.h>
#include <kelvane/Protocols/WorkingTreeReadable.h>
#include <kelvane/Extensions/AsyncStream.h>
#include <kelvane/GitRepository/GitEvent.h>
#include <kelvane/GitRepository/GitWorkflow.h>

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
