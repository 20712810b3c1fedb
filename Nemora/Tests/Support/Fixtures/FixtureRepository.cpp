#include "Support/Fixtures/FixtureRepository.h"

#include "Support/Subprocess.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <system_error>

#ifndef NEMORA_FIXTURE_CACHE_DIR
#define NEMORA_FIXTURE_CACHE_DIR ""
#endif

namespace nemora::fixtures {

namespace fs = std::filesystem;
using kelvane::testing::EnvironmentChanges;
using kelvane::testing::ProcessOutput;
using kelvane::testing::runProcess;

namespace {

// Bump when the generated history changes, so an old cache is not reused.
constexpr auto largeHistoryCacheName = "history-50000-v1.git";

EnvironmentChanges environmentChanges(const FixtureRepository& fixture) {
    EnvironmentChanges changes;
    for (auto& [name, value] : fixture.environment()) changes.emplace_back(name, value);
    // A caller running inside a repository (a hook, say) must not redirect ours.
    for (const char* name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY",
                             "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_COMMON_DIR", "GIT_NAMESPACE"}) {
        changes.emplace_back(name, std::nullopt);
    }
    return changes;
}

std::string joined(const std::vector<std::string>& args) {
    std::string text = "git";
    for (const auto& argument : args) text += " " + argument;
    return text;
}

void writeFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Runs the build steps; every git run gets the next fixed date, so the
// hashes depend only on the steps.
class Builder {
public:
    explicit Builder(const FixtureRepository& fixture) : fixture_(fixture), environment_(environmentChanges(fixture)) {}

    ProcessOutput run(const fs::path& cwd, const std::vector<std::string>& args, const std::string& input = {},
                      const EnvironmentChanges& extra = {}) {
        const std::string date = std::to_string(1700000000 + 3600 * ++step_) + " +0000";
        EnvironmentChanges environment = environment_;
        environment.insert(environment.end(), extra.begin(), extra.end());
        environment.emplace_back("GIT_AUTHOR_DATE", date);
        environment.emplace_back("GIT_COMMITTER_DATE", date);
        std::vector<std::string> argv{"git"};
        argv.insert(argv.end(), args.begin(), args.end());
        return runProcess(argv, cwd, input, environment);
    }

    std::string gitIn(const fs::path& cwd, const std::vector<std::string>& args, const std::string& input = {},
                      const EnvironmentChanges& extra = {}) {
        ProcessOutput output = run(cwd, args, input, extra);
        if (output.exitCode != 0) {
            throw std::runtime_error(joined(args) + " exited " + std::to_string(output.exitCode) + ": " + output.err);
        }
        return output.out;
    }

    std::string git(const std::vector<std::string>& args) { return gitIn(fixture_.repository(), args); }

    void write(const std::string& relativePath, const std::string& content) {
        writeFile(fixture_.repository() / relativePath, content);
    }

    void commitAll(const std::string& message) {
        git({"add", "-A"});
        git({"commit", "-q", "-m", message});
    }

private:
    const FixtureRepository& fixture_;
    EnvironmentChanges environment_;
    int step_ = 0;
};

const std::string appV1 =
    "#include <stdio.h>\n"
    "\n"
    "int main(void) {\n"
    "    return 0;\n"
    "}\n";

std::string appWithGreeting(const std::string& greetLines, const std::string& greeting = "Hello, %s!") {
    return "#include <stdio.h>\n"
           "\n"
           "static void greet(const char *name) {\n"
           "    printf(\"" + greeting + "\\n\", name);\n"
           "}\n"
           "\n"
           "int main(void) {\n" +
           greetLines +
           "    return 0;\n"
           "}\n";
}

const std::string readmeV1 =
    "# Sample\n"
    "\n"
    "A repository that the tests, benchmarks and screenshots share.\n";

const std::string guideV1 =
    "# Guide\n"
    "\n"
    "Run `make` to build.\n";

const std::string guideV2 = guideV1 +
    "\n"
    "## Building\n"
    "\n"
    "The build needs a C compiler and make.\n";

void writeConfig(const FixtureRepository& fixture) {
    fs::create_directories(fixture.home() / ".config");
    writeFile(fixture.home() / ".gitconfig",
              "[user]\n\tname = Nemora Fixture\n\temail = fixture@example.com\n"
              "[init]\n\tdefaultBranch = main\n"
              "[commit]\n\tgpgsign = false\n"
              "[tag]\n\tgpgsign = false\n"
              "[advice]\n\tdetachedHead = false\n"
              "[core]\n\tautocrlf = false\n"
              "[url \"" + fixture.origin().string() + "\"]\n\tinsteadOf = " + FixtureRepository::gitHubURL + "\n");
}

// The history both small fixtures share: main with a merged feature branch,
// an unmerged bug-fix branch, a lightweight and an annotated tag, origin
// holding main, the feature branch, the tag and a branch of its own; main is
// one commit ahead of origin/main.
void buildSharedHistory(const FixtureRepository& fixture, Builder& b) {
    b.gitIn(fixture.root(), {"init", "-q", "--bare", "origin.git"});
    b.gitIn(fixture.root(), {"init", "-q", "repo"});

    b.write("README.md", readmeV1);
    b.write("src/app.c", appV1);
    b.write("docs/guide.md", guideV1);
    b.write("notes.txt", "Ideas for later.\n");
    b.commitAll("Initial commit");
    b.git({"tag", "v0.9"});

    b.write("src/app.c", appWithGreeting("    greet(\"world\");\n"));
    b.commitAll("Add the greeting");
    b.git({"tag", "-a", "v1.0", "-m", "Version 1.0"});

    b.git({"checkout", "-q", "-b", "feature/login"});
    b.write("src/login.c", "int login(const char *user, const char *password);\n");
    b.commitAll("Add the login form");
    b.write("src/login.c",
            "#include <string.h>\n\nint login(const char *user, const char *password) {\n"
            "    return user && password && strlen(password) >= 8;\n}\n");
    b.commitAll("Check the password length");

    b.git({"checkout", "-q", "main"});
    b.write("docs/guide.md", guideV2);
    b.commitAll("Explain the build");
    b.git({"merge", "-q", "--no-ff", "-m", "Merge branch 'feature/login'", "feature/login"});

    b.git({"checkout", "-q", "-b", "bugfix/typo"});
    b.write("README.md", "# Sample\n\nA repository that the tests, benchmarks and screenshots all share.\n");
    b.commitAll("Fix the wording of the readme");
    b.git({"checkout", "-q", "main"});

    b.git({"remote", "add", "origin", FixtureRepository::gitHubURL});
    b.git({"push", "-q", "-u", "origin", "main", "feature/login"});
    b.git({"push", "-q", "origin", "v1.0", "v1.0^{commit}:refs/heads/release/1.x"});
    b.git({"fetch", "-q", "origin"});

    b.write("src/app.c", appWithGreeting("    greet(\"World\");\n    puts(\"Goodbye.\");\n"));
    b.commitAll("Say goodbye");
}

void buildStandard(const FixtureRepository& fixture, Builder& b) {
    buildSharedHistory(fixture, b);

    b.write("README.md", "# Sample\n\nShared by tests.\n");
    b.git({"stash", "push", "-q", "-m", "Try a shorter introduction"});

    // Staged: a modification and a new file; then src/app.c changes again, so
    // it is both staged and unstaged.
    b.write("src/app.c",
            appWithGreeting("    greet(\"World\");\n    puts(\"Goodbye.\");\n", "Hello there, %s!"));
    b.write("src/util.c", "int clamp(int value, int low, int high);\n");
    b.git({"add", "--", "src/app.c", "src/util.c"});
    b.write("src/app.c", "/* A sample program. */\n" +
                             appWithGreeting("    greet(\"World\");\n    puts(\"Goodbye.\");\n", "Hello there, %s!"));

    // Unstaged: a modification and a deletion.
    b.write("docs/guide.md", guideV2 + "\nRun `make check` to test.\n");
    fs::remove(fixture.repository() / "notes.txt");

    // Untracked.
    b.write("TODO.txt", "Write the manual.\n");
    b.write("scratch/ideas.md", "# Ideas\n");
}

// Main and feature/greeting both change src/app.c and README.md and both
// add config.ini; docs/guide.md merges cleanly. The merge stops there.
void buildMergeConflict(const FixtureRepository& fixture, Builder& b) {
    buildSharedHistory(fixture, b);

    b.write("README.md", "# Sample\n\nShared by tests.\n");
    b.git({"stash", "push", "-q", "-m", "Try a shorter introduction"});

    b.git({"checkout", "-q", "-b", "feature/greeting", "main~1"});
    b.write("src/app.c", appWithGreeting("    greet(\"everyone\");\n"));
    b.write("README.md", "# Sample application\n\nA repository that the tests, benchmarks and screenshots share.\n");
    b.write("config.ini", "[greeting]\nname = everyone\n");
    b.write("docs/guide.md", guideV2 + "\n## Greeting\n\nThe program greets everyone.\n");
    b.commitAll("Greet everyone");

    b.git({"checkout", "-q", "main"});
    b.write("README.md", "# Sample project\n\nA repository that the tests, benchmarks and screenshots share.\n");
    b.write("config.ini", "[greeting]\nname = World\n");
    b.commitAll("Name the project");

    ProcessOutput merge = b.run(fixture.repository(), {"merge", "-q", "feature/greeting"});
    if (merge.exitCode != 1) throw std::runtime_error("the merge did not stop with conflicts: " + merge.out + merge.err);

    b.write("TODO.txt", "Write the manual.\n");
}

std::vector<std::string> lookAlikeCharacters() {
    return {"\xE2\x80\x8B", "\xE2\x80\x8C", "\xE2\x80\x8D", "\xE2\x81\xA0", "\xE2\x81\xA1",
            "\xE2\x81\xA2", "\xE2\x81\xA3", "\xE2\x81\xA4", "\xEF\xBB\xBF", "\xC2\xAD",
            "\xE1\xA0\x8E", "\xF3\xA0\x81\x81"};
}

// Names, messages and authors as a stranger's repository could carry them.
// The texts are the ones the display must show as written.
void buildHostile(const FixtureRepository& fixture, Builder& b) {
    buildSharedHistory(fixture, b);

    const std::string rlo = "\xE2\x80\xAE";  // U+202E RIGHT-TO-LEFT OVERRIDE
    const std::string rli = "\xE2\x81\xA7";  // U+2067 RIGHT-TO-LEFT ISOLATE
    b.write(rlo + "txt.exe", "not a text file\n");
    b.write("a\nb.txt", "two lines in a name\n");
    // Legal in git as nested folders, and it survives a clone.
    b.write("<img src='/tmp/nemora-hostile/pic.png'>", "a name shaped like markup\n");
    b.write("docs/R&D <b>notes</b>.md", "# Notes\n");
    b.git({"add", "-A"});
    b.gitIn(fixture.repository(),
            {"commit", "-q", "-m", "<h1>release</h1> & <a href='https://example.com'>click here</a>",
             "-m", "<img src='/dev/zero'>\nThe body's second line " + rlo + "gnp.exe"},
            {}, {{"GIT_AUTHOR_NAME", "Eve" + rlo + "gnp.exe"}, {"GIT_AUTHOR_EMAIL", "eve&amp;&lt;b&gt;@example.com"}});
    b.write("notes.txt", "Ideas & plans.\n");
    b.gitIn(fixture.repository(), {"commit", "-q", "-a", "-m", "Note " + rli + "the plans"},
            {}, {{"GIT_AUTHOR_NAME", "Ann &lt;b&gt; R&amp;D"}, {"GIT_AUTHOR_EMAIL", "ann@example.com"}});
    b.git({"branch", "<h1>release"});
    b.git({"branch", "fix-" + rlo + "gnp.exe"});
    b.git({"tag", "v2&<b>"});
    // On a branch of its own: a subject of 100,000 characters without a
    // space, and a path of some 3,800 bytes.
    b.git({"checkout", "-q", "-b", "long-names"});
    std::string deep;
    for (int level = 0; level < 18; ++level) deep += std::string(210, static_cast<char>('a' + level)) + "/";
    b.write(deep + "file.txt", "deep\n");
    b.git({"add", "-A"});
    std::string subject;
    while (subject.size() < 100000) subject += "subject-";
    b.gitIn(fixture.repository(), {"commit", "-q", "-F", "-"}, subject.substr(0, 100000));
    b.git({"checkout", "-q", "main"});

    // The working tree: hostile names among the changes, beside the change
    // to src/app.c that the diff screens show.
    b.write("src/app.c", "/* A sample program. */\n" + appWithGreeting("    greet(\"World\");\n    puts(\"Goodbye.\");\n"));
    b.write(rlo + "txt.exe", "changed\n");
    b.write("a\nb.txt", "changed\n");
    b.write("<b>new</b> " + rli + "txt.exe", "untracked\n");
    // Look-alikes: an untracked file and a branch per character drawn as
    // nothing (zero-width space, non-joiner, joiner, word joiner, the
    // invisible operators, byte-order mark, soft hyphen, Mongolian vowel
    // separator, a tag character), each reading "README.md" and "main".
    for (const std::string& invisible : lookAlikeCharacters()) {
        b.write("README" + invisible + ".md", "look-alike\n");
        b.git({"branch", "ma" + invisible + "in"});
    }

    // A remote whose server answers with markup on its error output.
    b.gitIn(fixture.root(), {"init", "-q", "--bare", "hostile.git"});
    b.git({"remote", "add", "hostile", fixture.hostileRemote().string()});
    b.git({"push", "-q", "hostile", "main"});
    b.git({"fetch", "-q", "hostile"});
    const fs::path hook = fixture.hostileRemote() / "hooks" / "pre-receive";
    writeFile(hook,
              "#!/bin/sh\n"
              "echo \"<a href='https://example.com/login'>Permission denied: click here to sign in again</a>\" >&2\n"
              "echo \"<img src='/dev/zero'> <h1>release & more</h1>\" >&2\n"
              "exit 1\n");
    fs::permissions(hook, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

// The fast-import stream of the large history: a main line in which every
// fiftieth step merges four commits of a topic branch, files under src/
// changing in turn, a few authors (some with non-ASCII names), multi-line
// messages now and then, and an annotated tag every 10,000 commits.
std::string largeHistoryStream(int commitCount) {
    static const char* authors[] = {"Ada Lovelace <ada@example.com>", "Zoë Ünicode <zoe@example.org>",
                                    "Grace Hopper <grace@example.net>", "Jürgen Ößwald <juergen@example.de>"};
    std::string stream;
    stream.reserve(static_cast<std::size_t>(commitCount) * 260);
    int made = 0;
    int mainTip = 0;
    std::string topicContent;
    auto commit = [&](const char* ref, int from, int merge, const std::string& message, const std::string& path,
                      const std::string& content) {
        const int mark = ++made;
        const std::string who = authors[mark % 4];
        const std::string when = std::to_string(1500000000 + mark * 600) + " +0000";
        stream += std::string("commit ") + ref + "\nmark :" + std::to_string(mark) + "\n";
        stream += "author " + who + " " + when + "\ncommitter " + who + " " + when + "\n";
        stream += "data " + std::to_string(message.size()) + "\n" + message;
        if (from) stream += "from :" + std::to_string(from) + "\n";
        if (merge) stream += "merge :" + std::to_string(merge) + "\n";
        stream += "M 100644 inline " + path + "\ndata " + std::to_string(content.size()) + "\n" + content + "\n";
        if (mark % 10000 == 0) {
            const std::string tag = "v" + std::to_string(mark / 10000) + ".0";
            const std::string tagMessage = "Release " + tag + "\n";
            stream += "tag " + tag + "\nfrom :" + std::to_string(mark) + "\ntagger " + who + " " + when + "\n";
            stream += "data " + std::to_string(tagMessage.size()) + "\n" + tagMessage;
        }
        return mark;
    };
    while (made < commitCount) {
        const int next = made + 1;
        if (next % 50 == 45 && commitCount - made >= 5) {
            int topicTip = mainTip;
            for (int k = 0; k < 4; ++k) {
                topicContent = "topic step " + std::to_string(made + 1) + "\n";
                topicTip = commit("refs/heads/topic", topicTip, 0, "Topic work " + std::to_string(made + 1) + "\n",
                                  "src/topic.txt", topicContent);
            }
            mainTip = commit("refs/heads/main", mainTip, topicTip, "Merge branch 'topic'\n", "src/topic.txt",
                             topicContent);
            continue;
        }
        std::string message = "Change " + std::to_string(next) + ": adjust module " + std::to_string(next % 97) +
                              " for the next release\n";
        if (next % 3 == 0) {
            message += "\nThe previous behaviour dropped entries under load.\nThis keeps them and adds a check.\n";
        }
        mainTip = commit("refs/heads/main", mainTip, 0, message, "src/module" + std::to_string(next % 200) + ".txt",
                         "value " + std::to_string(next) + "\n");
    }
    return stream;
}

// The generated history as a bare repository in the cache, made once: built
// beside its final name and renamed into place, so a concurrent or
// interrupted build never leaves a half-made cache behind.
fs::path cachedLargeHistory(const fs::path& cacheFolder, Builder& b) {
    const fs::path cached = cacheFolder / largeHistoryCacheName;
    if (fs::exists(cached / "HEAD")) return cached;
    fs::create_directories(cacheFolder);
    const fs::path building = cacheFolder / (std::string(largeHistoryCacheName) + ".building-" + std::to_string(getpid()));
    std::error_code ignored;
    fs::remove_all(building, ignored);
    b.gitIn(cacheFolder, {"init", "-q", "--bare", building.filename().string()});
    // fast-import grows and trims its heap for every object; where that system
    // call is slow the import takes minutes instead of seconds. Keeping the
    // top of the heap avoids it.
    b.gitIn(building, {"fast-import", "--quiet"}, largeHistoryStream(FixtureRepository::largeHistoryCommitCount),
            {{"GLIBC_TUNABLES", "glibc.malloc.top_pad=67108864:glibc.malloc.trim_threshold=268435456"}});
    b.gitIn(building, {"symbolic-ref", "HEAD", "refs/heads/main"});
    std::error_code renamed;
    fs::rename(building, cached, renamed);
    if (renamed) fs::remove_all(building, ignored);  // another build got there first
    if (!fs::exists(cached / "HEAD")) throw std::runtime_error("cannot cache the large history in " + cached.string());
    return cached;
}

void buildLargeHistory(const FixtureRepository& fixture, Builder& b, const fs::path& cacheFolder) {
    const fs::path cached = cachedLargeHistory(cacheFolder, b);
    b.gitIn(fixture.root(), {"clone", "-q", "--bare", "--local", "--", cached.string(), "origin.git"});
    b.gitIn(fixture.root(), {"clone", "-q", "--", FixtureRepository::gitHubURL, "repo"});
}

}  // namespace

FixtureRepository FixtureRepository::create(FixtureKind kind, const fs::path& root, const fs::path& cacheFolder) {
    fs::create_directories(root);
    if (!fs::is_empty(root)) throw std::runtime_error("the fixture folder is not empty: " + root.string());
    FixtureRepository fixture(fs::canonical(root));
    writeConfig(fixture);
    Builder builder(fixture);
    switch (kind) {
    case FixtureKind::standard: buildStandard(fixture, builder); break;
    case FixtureKind::mergeConflict: buildMergeConflict(fixture, builder); break;
    case FixtureKind::hostile: buildHostile(fixture, builder); break;
    case FixtureKind::largeHistory:
        buildLargeHistory(fixture, builder, cacheFolder.empty() ? defaultCacheFolder() : cacheFolder);
        break;
    }
    return fixture;
}

fs::path FixtureRepository::defaultCacheFolder() {
    if (const char* folder = std::getenv("NEMORA_FIXTURE_CACHE"); folder && *folder) return folder;
    if (*NEMORA_FIXTURE_CACHE_DIR) return NEMORA_FIXTURE_CACHE_DIR;
    return fs::temp_directory_path() / "nemora-fixture-cache";
}

std::vector<std::pair<std::string, std::string>> FixtureRepository::environment() const {
    return {
        {"HOME", home().string()},
        {"XDG_CONFIG_HOME", (home() / ".config").string()},
        {"XDG_CACHE_HOME", (home() / ".cache").string()},
        {"XDG_DATA_HOME", (home() / ".local/share").string()},
        {"GIT_CONFIG_NOSYSTEM", "1"},
        {"GIT_CONFIG_GLOBAL", (home() / ".gitconfig").string()},
        {"GIT_TERMINAL_PROMPT", "0"},
        {"LC_ALL", "C"},
    };
}

std::string FixtureRepository::git(const std::vector<std::string>& args) const {
    return gitIn(repository(), args);
}

std::string FixtureRepository::gitIn(const fs::path& folder, const std::vector<std::string>& args,
                                     int expectedExitCode) const {
    std::vector<std::string> argv{"git"};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOutput output = runProcess(argv, folder, {}, environmentChanges(*this));
    if (output.exitCode != expectedExitCode) {
        throw std::runtime_error(joined(args) + " exited " + std::to_string(output.exitCode) + ": " + output.err);
    }
    return output.out;
}

}  // namespace nemora::fixtures
