/*
 * Builds a throwaway git repository under the temporary folder and runs git in it for tests. The
 * constructor points the process environment at its own home before it runs git, and the
 * destructor deletes the whole tree. Git calls end in gitIn(); git() fixes the folder to repo_,
 * and gitOK() adds a test failure on a nonzero exit. The environment belongs to the whole process,
 * so the fixture built last decides which configuration git reads.
 */
#include "Support/GitFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kelvane::testing {

namespace fs = std::filesystem;

GitFixture::GitFixture(bool initRepository) {
    std::string pattern = (fs::temp_directory_path() / "nemora-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name
    // afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    // Resolving symlinks here gives root_ the same spelling as paths that git reports resolved.
    root_ = fs::canonical(pattern);
    home_ = root_ / "home";
    repo_ = root_ / "repo";
    fs::create_directories(home_);
    fs::create_directories(repo_);

    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
    setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    setenv("GIT_CONFIG_GLOBAL", (home_ / ".gitconfig").c_str(), 1);
    setenv("LC_ALL", "C", 1);
    setenv("GIT_TERMINAL_PROMPT", "0", 1);
    // When inherited, for example from a git hook, these would override the repository, work tree
    // or index that git finds from its working folder.
    unsetenv("GIT_DIR");
    unsetenv("GIT_WORK_TREE");
    unsetenv("GIT_INDEX_FILE");
    {
        // The block closes the stream, so the settings are written out before git init reads them.
        // The default branch is named because pushToBareOrigin() pushes main.
        std::ofstream config(home_ / ".gitconfig");
        config << "[user]\n\tname = Test User\n\temail = test@example.com\n"
               << "[init]\n\tdefaultBranch = main\n"
               << "[commit]\n\tgpgsign = false\n"
               << "[tag]\n\tgpgsign = false\n"
               << "[advice]\n\tdetachedHead = false\n";
    }
    if (initRepository) gitOK({"init", "-q"});
}

GitFixture::~GitFixture() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

ProcessOutput GitFixture::git(const std::vector<std::string>& args, const std::string& input) const {
    return gitIn(repo_, args, input);
}

ProcessOutput GitFixture::gitIn(const fs::path& cwd, const std::vector<std::string>& args,
                                const std::string& input) const {
    std::vector<std::string> argv{"git"};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProcess(argv, cwd, input);
}

std::string GitFixture::gitOK(const std::vector<std::string>& args, const std::string& input) const {
    ProcessOutput result = git(args, input);
    if (result.exitCode != 0) {
        std::string joined;
        for (const auto& a : args) joined += " " + a;
        // ADD_FAILURE doesn't stop the test, so the output is returned even after a failed run.
        ADD_FAILURE() << "git" << joined << " exited " << result.exitCode << ": " << result.err;
    }
    return result.out;
}

void GitFixture::write(const std::string& relativePath, const std::string& content) const {
    fs::path path = repo_ / relativePath;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string GitFixture::read(const std::string& relativePath) const {
    std::ifstream in(repo_ / relativePath, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

bool GitFixture::exists(const std::string& relativePath) const {
    return fs::exists(repo_ / relativePath);
}

std::string GitFixture::commitFile(const std::string& relativePath, const std::string& content,
                                   const std::string& message) {
    write(relativePath, content);
    gitOK({"add", "--", relativePath});
    gitOK({"commit", "-q", "-m", message});
    return head();
}

std::string GitFixture::head() const {
    std::string out = gitOK({"rev-parse", "HEAD"});
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

fs::path GitFixture::makeBareOrigin(const std::string& address) {
    fs::path bare = root_ / "origin.git";
    gitIn(root_, {"init", "-q", "--bare", bare.string()});
    // --global lands in the fixture's own .gitconfig through GIT_CONFIG_GLOBAL, so the rewrite
    // also holds for clones made beside the repository.
    if (!address.empty()) gitOK({"config", "--global", "url." + bare.string() + ".insteadOf", address});
    return bare;
}

fs::path GitFixture::addBareOrigin(const std::string& address) {
    fs::path bare = makeBareOrigin(address);
    gitOK({"remote", "add", "origin", address.empty() ? bare.string() : address});
    return bare;
}

fs::path GitFixture::pushToBareOrigin(const std::string& address) {
    fs::path bare = addBareOrigin(address);
    // main needs at least one commit by now, or git has nothing to push under that name.
    gitOK({"push", "-q", "-u", "origin", "main"});
    return bare;
}

fs::path GitFixture::cloneWithWorkTreeElsewhere(const std::string& name, const std::string& workTree) {
    const fs::path clone = root_ / name;
    gitIn(root_, {"clone", "-q", repo_.string(), clone.string()});
    fs::create_directories(root_ / workTree);
    gitIn(clone, {"config", "core.worktree", (root_ / workTree).string()});
    // The clone first checked its files out in its own folder; the reset writes them into the new
    // work tree, now that core.worktree names it.
    gitIn(clone, {"reset", "-q", "--hard"});
    return clone;
}

}  // namespace kelvane::testing
