/*
 * Sets up a throwaway folder and a fixed git environment, then runs git commands there. The
 * constructor changes variables of the whole process, so a BenchScratch must exist before the git
 * calls that rely on them. newRepository() goes through git(), which turns a nonzero exit code
 * into an exception.
 */
#include "Support/BenchScratch.h"

#include "Support/Subprocess.h"

#include <cstdlib>
#include <stdexcept>

namespace kelvane::bench {

namespace fs = std::filesystem;

BenchScratch::BenchScratch() {
    std::string pattern = (fs::temp_directory_path() / "nemora-bench-XXXXXX").string();
    // mkdtemp writes the final name over the X's, so it needs the string's own buffer.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    setenv("HOME", root_.c_str(), 1);
    setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    setenv("LC_ALL", "C", 1);
    setenv("GIT_AUTHOR_NAME", "Bench", 1);
    setenv("GIT_AUTHOR_EMAIL", "bench@example.com", 1);
    setenv("GIT_COMMITTER_NAME", "Bench", 1);
    setenv("GIT_COMMITTER_EMAIL", "bench@example.com", 1);
}

BenchScratch::~BenchScratch() {
    // With an error_code, a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

fs::path BenchScratch::newRepository(const std::string& name) const {
    fs::path repo = root_ / name;
    fs::create_directories(repo);
    git(repo, {"init", "-q", "-b", "main"});
    return repo;
}

std::string git(const fs::path& repo, const std::vector<std::string>& args, const std::string& input) {
    std::vector<std::string> argv{"git"};
    argv.insert(argv.end(), args.begin(), args.end());
    auto output = kelvane::testing::runProcess(argv, repo, input);
    if (output.exitCode != 0) throw std::runtime_error("git " + (args.empty() ? "" : args[0]) + " failed: " + output.err);
    return output.out;
}

}  // namespace kelvane::bench
