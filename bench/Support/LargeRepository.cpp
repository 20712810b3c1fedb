/*
 * Builds a large synthetic git repository once, keeps it on disk and hands the same instance to
 * each caller in the process. The first call of shared() runs the constructor, which reuses a
 * finished repository or has build() make one. build() writes a fast-import stream, lets git
 * import it, packs refs, writes the commit-graph, checks out main and then edits two files in the
 * working tree. The content comes from fixed arithmetic and seeds, so a rebuild gives the same
 * files and history.
 */
#include "Support/LargeRepository.h"

#include "Support/GitProcess.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace kelvane::bench {

namespace fs = std::filesystem;

namespace {

// Names the folder under the data root. A finished repository of this name is reused as it stands,
// so a change to the generated content needs a new name to take effect.
constexpr const char* dataVersion = "large-v2";
constexpr int bigLines = 86000;

const char* const words[] = {"value",  "größe",  "naïve", "count", "café",  "日本語", "buffer", "λόγος",
                             "index",  "données", "fetch", "Ærø",   "commit", "path",  "ünïcødé", "merge",
                             "return", "резерв",  "hash",  "😀",    "tree",   "blob",  "señal",   "parse"};
constexpr std::size_t wordCount = sizeof words / sizeof words[0];

struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The low bits of such a generator repeat with short periods, so only the top 31 bits are
        // used.
        return state >> 33;
    }
};

// One line of source-like text, about 50 bytes, some of it non-ASCII.
std::string textLine(Random& random, int number) {
    std::string line = (number % 7 == 0) ? "    " : "        ";
    const int count = 4 + static_cast<int>(random.next() % 5);
    for (int i = 0; i < count; ++i) {
        if (i) line += (i % 3 == 0) ? ", " : " ";
        line += words[random.next() % wordCount];
    }
    line += " = " + std::to_string(number) + ";\n";
    return line;
}

std::string bigText(int variant) {
    std::string text;
    text.reserve(static_cast<std::size_t>(bigLines) * 56);
    for (int line = 0; line < bigLines; ++line) {
        // Every fourth line differs between the variants, at an offset per variant.
        const bool changed = variant > 0 && line % 4 == (variant == 1 ? 0 : 2);
        Random random{static_cast<std::uint64_t>(line) * 7919u + (changed ? static_cast<std::uint64_t>(variant) : 0u)};
        text += textLine(random, changed ? line * 10 + variant : line);
    }
    return text;
}

// The number at the end keeps paths unique. For i = 150 the path is src/m50/p1/ünïcødé_150.txt, as
// 150 is a multiple of 50.
std::string smallFilePath(int i) {
    std::string name = (i % 50 == 0) ? "ünïcødé_" : "file_";
    return "src/m" + std::to_string(i % 100) + "/p" + std::to_string((i / 100) % 50) + "/" + name + std::to_string(i) +
           ".txt";
}

std::string stagingText(bool changed) {
    std::string text;
    for (int line = 1; line <= 200; ++line) {
        // The two changed lines lie far enough apart that git's default context leaves them in
        // separate hunks.
        if (changed && (line == 20 || line == 150)) {
            text += "changed line " + std::to_string(line) + " — geändert\n";
        } else {
            text += "line " + std::to_string(line) + " of the staging target\n";
        }
    }
    return text;
}

// fast-import reads exactly the announced number of bytes, so the length must be size() in bytes,
// not characters; non-ASCII text makes the two differ.
void data(std::ostream& out, const std::string& bytes) { out << "data " << bytes.size() << "\n" << bytes << "\n"; }

void writeStream(const fs::path& file) {
    std::ofstream out(file, std::ios::binary);
    const char* authors[] = {"Ada Lovelace <ada@example.com>", "Zoë Ünicode <zoe@example.org>",
                             "Grace Hopper <grace@example.net>", "Jürgen Ößwald <juergen@example.de>",
                             "山田 太郎 <taro@example.jp>"};
    auto header = [&](int mark, const std::string& title, const std::string& body) {
        const std::string who = authors[mark % 5];
        const std::string when = std::to_string(1500000000 + mark * 60) + " +0000";
        out << "commit refs/heads/main\nmark :" << mark << "\nauthor " << who << " " << when << "\ncommitter " << who
            << " " << when << "\n";
        data(out, body.empty() ? title + "\n" : title + "\n\n" + body + "\n");
        // Each commit names the one before it as parent, which keeps history a single line;
        // bigChange() counts back along it.
        if (mark > 1) out << "from :" << (mark - 1) << "\n";
    };

    header(1, "Import the tree", "");
    // The two paths left out of this count are the staging file, added in this same commit, and
    // the big file, added in commit 2. Together they bring the tree to fileCount.
    for (int i = 0; i < LargeRepository::fileCount - 2; ++i) {
        out << "M 100644 inline " << smallFilePath(i) << "\n";
        data(out, "file " + std::to_string(i) + "\nvalue " + std::to_string(i * 3) + "\nend\n");
    }
    out << "M 100644 inline " << LargeRepository::stagingFile << "\n";
    data(out, stagingText(false));
    header(2, "Add the data file", "");
    out << "M 100644 inline " << LargeRepository::bigFile << "\n";
    data(out, bigText(0));
    header(3, "Rewrite every fourth row of the data file", "The importer changed its rounding.");
    out << "M 100644 inline " << LargeRepository::bigFile << "\n";
    data(out, bigText(1));
    for (int mark = 4; mark <= LargeRepository::commitCount; ++mark) {
        std::string body;
        if (mark % 3 == 0) {
            body = "The previous behaviour dropped entries under load — this keeps them.\nIt also adds a check "
                   "for naïve callers.\nRefs #" + std::to_string(mark);
        }
        header(mark, "Change " + std::to_string(mark) + ": adjust módulo " + std::to_string(mark % 97), body);
        // Commit 4 rewrites file 148, commit 5 file 185; the modulus keeps the number within the
        // small files imported by commit 1.
        const int file = (mark * 37) % (LargeRepository::fileCount - 2);
        out << "M 100644 inline " << smallFilePath(file) << "\n";
        data(out, "file " + std::to_string(file) + "\nvalue " + std::to_string(mark) + "\nend\n");
    }
    // Refs at distinct commits: branches, remote branches, plain and annotated tags.
    for (int k = 0; k < LargeRepository::refCount; ++k) {
        // Every second commit from mark 4 gets one ref. The last, k = 19999, lands on mark 40002,
        // so raising refCount must keep 4 + k * 2 within commitCount.
        const int mark = 4 + k * 2;
        if (k < 12000) {
            out << "reset refs/heads/feature/topic-" << k << "-ärger\nfrom :" << mark << "\n\n";
        } else if (k < 16000) {
            out << "reset refs/remotes/origin/release/" << k << "\nfrom :" << mark << "\n\n";
        } else if (k < 19000) {
            out << "reset refs/tags/build-" << k << "\nfrom :" << mark << "\n\n";
        } else {
            out << "tag v" << k << ".0\nfrom :" << mark << "\ntagger Ada Lovelace <ada@example.com> "
                << (1500000000 + mark * 60) << " +0000\n";
            data(out, "Release " + std::to_string(k) + " — stable\n");
        }
    }
}

void check(const GitProcessResult& result, const char* what) {
    if (result.exitCode != 0) throw std::runtime_error(std::string("building the benchmark repository: ") + what);
}

}  // namespace

const LargeRepository& LargeRepository::shared() {
    static LargeRepository repository;
    return repository;
}

LargeRepository::LargeRepository() {
    const char* base = std::getenv("NEMORA_BENCH_DATA");
    const fs::path root = base && *base ? fs::path(base) : fs::path("/var/tmp/nemora-bench");
    path_ = root / dataVersion;
    if (fs::exists(path_ / ".git" / "nemora-bench-complete")) return;
    fs::create_directories(root);
    // The build happens in a sibling folder named by process id and is renamed into place only
    // when complete, so an interrupted build never appears under path_. Being under the same root
    // lets the rename stay within one file system.
    const fs::path building = root / (std::string(dataVersion) + ".building-" + std::to_string(getpid()));
    fs::remove_all(building);
    build(building);
    fs::remove_all(path_);
    fs::rename(building, path_);
}

void LargeRepository::build(const fs::path& into) const {
    fs::create_directories(into);
    check(runGitDirectly({"init", "-q", "-b", "main"}, into), "init");
    // Inside .git the stream cannot show up as an untracked file.
    const fs::path stream = into / ".git" / "import-stream";
    writeStream(stream);
    check(runGitDirectly({"fast-import", "--quiet"}, into, stream), "fast-import");
    fs::remove(stream);
    check(runGitDirectly({"pack-refs", "--all"}, into), "pack-refs");
    check(runGitDirectly({"commit-graph", "write", "--reachable"}, into), "commit-graph");
    // fast-import writes objects and refs but neither index nor working tree; this fills both from
    // main. It must come before the edits below, which it would overwrite.
    check(runGitDirectly({"reset", "-q", "--hard", "main"}, into), "checkout");
    {
        std::ofstream big(into / bigFile, std::ios::binary | std::ios::trunc);
        big << bigText(2);
        std::ofstream staging(into / stagingFile, std::ios::binary | std::ios::trunc);
        staging << stagingText(true);
    }
    // Settle the stat data so that status compares contents only where they changed.
    runGitDirectly({"update-index", "-q", "--refresh"}, into);
    // Written last, because the constructor takes this file as proof that every earlier step
    // finished.
    std::ofstream(into / ".git" / "nemora-bench-complete") << "ok\n";
}

std::string LargeRepository::bigChange() const {
    // main is commit 50,000, so main~49997 is commit 3, the one that writes variant 1 of the big
    // file. The cut to 40 characters drops the newline after the id.
    std::string id = runGitDirectly({"rev-parse", "main~" + std::to_string(commitCount - 3)}, path_).output;
    return id.substr(0, 40);
}

std::string LargeRepository::bigChangeParent() const {
    std::string id = runGitDirectly({"rev-parse", "main~" + std::to_string(commitCount - 2)}, path_).output;
    return id.substr(0, 40);
}

}  // namespace kelvane::bench
