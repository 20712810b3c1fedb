#pragma once

#include "Core/Services/FileOpening.h"

#include <vector>

namespace nemora::testing {

// Keeps every open and reveal request, one entry per call.
class RecordingFileOpener final : public FileOpening {
public:
    void open(const QStringList& paths) override { opened.push_back(paths); }
    void reveal(const QStringList& paths) override { revealed.push_back(paths); }

    std::vector<QStringList> opened;
    std::vector<QStringList> revealed;
};

}  // namespace nemora::testing
