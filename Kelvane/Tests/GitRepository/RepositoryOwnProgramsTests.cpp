/*
 * Checks how git settings are sorted into those through which a repository itself can start a
 * program and those that cannot. The first test feeds hand-made settings one at a time to
 * namedProgram. The second parses a NUL-separated listing and passes the resulting list to the
 * queries for a named program, the ssh command and the hooks folder, so those expectations depend
 * on the parse succeeding.
 */
#include <kelvane/GitRepository/RepositoryOwnPrograms.h>

#include <gtest/gtest.h>

#include <string>

namespace repository_own_programs_tests {

using kelvane::RepositoryOwnPrograms;
using Setting = RepositoryOwnPrograms::Setting;

TEST(RepositoryOwnProgramsTest, OnlyTheRepositorysOwnSettingsThatStartAProgramCount) {
    struct Case { Setting setting; bool names; };
    // Scope, key and value all matter: a local credential.helper counts with "store" but not with
    // an empty value. The name between a key's first and last dot may itself hold dots, as in
    // remote.my.fork.uploadpack.
    const Case cases[] = {
        {{"local", "remote.origin.uploadpack", "/tmp/x"}, true},
        {{"local", "remote.my.fork.uploadpack", "x"}, true},
        {{"worktree", "core.sshcommand", "x"}, true},
        {{"local", "core.gitproxy", "x"}, true},
        {{"local", "core.alternaterefscommand", "x"}, true},
        {{"local", "core.hookspath", ".githooks"}, true},
        {{"local", "credential.helper", "store"}, true},
        {{"local", "credential.https://host.helper", "x"}, true},
        {{"local", "protocol.ext.allow", "always"}, true},
        {{"local", "protocol.allow", "user"}, true},
        {{"local", "remote.origin.url", "ext::sh -c x"}, true},
        {{"local", "url.ext::sh -c x.insteadof", "https://github.com/"}, true},
        // The user's own settings, and settings that start nothing.
        {{"global", "core.sshcommand", "x"}, false},
        {{"system", "credential.helper", "x"}, false},
        {{"command", "remote.origin.uploadpack", "x"}, false},
        {{"local", "credential.helper", ""}, false},
        {{"local", "protocol.ext.allow", "never"}, false},
        {{"local", "remote.origin.url", "https://github.com/o/r"}, false},
        {{"local", "url.https://mirror/.insteadof", "https://github.com/"}, false},
        {{"local", "remote.origin.receivepack", "x"}, false},
        {{"local", "core.sshcommand.extra", "x"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RepositoryOwnPrograms::namedProgram({c.setting}).has_value(), c.names)
            << c.setting.scope << " " << c.setting.key;
    }
}

TEST(RepositoryOwnProgramsTest, ReadsGitsListingWithScopesAndValuelessKeys) {
    // The explicit length of 103 keeps the embedded NULs and leaves out the literal's own
    // terminator; it must change with the text.
    const std::string listing("global\0core.hookspath\n~/hooks\0local\0core.bare\0local\0core.sshcommand\nssh -4\0"
                              "local\0a.b\nline one\nline two\0",
                              103);
    const auto settings = RepositoryOwnPrograms::parse(listing);
    ASSERT_TRUE(settings.has_value());
    // Stops here on a wrong count, since the indexing below is unchecked.
    ASSERT_EQ(settings->size(), 4u);
    EXPECT_EQ((*settings)[1].key, "core.bare");
    EXPECT_EQ((*settings)[1].value, "");
    // Only the first newline ends the key; later ones belong to the value.
    EXPECT_EQ((*settings)[3].value, "line one\nline two");
    // The global core.hookspath comes first in the list but is passed over for its scope.
    EXPECT_EQ(RepositoryOwnPrograms::namedProgram(*settings), "core.sshcommand");
    EXPECT_EQ(RepositoryOwnPrograms::sshCommand(*settings), "ssh -4");
    EXPECT_TRUE(RepositoryOwnPrograms::hooksChosenByUser(*settings));
    // A relative folder lies in each repository's files.
    EXPECT_FALSE(RepositoryOwnPrograms::hooksChosenByUser({{"global", "core.hookspath", ".githooks"}}));

    // These 15 bytes end without the closing NUL, so the cut-off listing is refused whole, while
    // an empty one is a valid list of no settings.
    EXPECT_EQ(RepositoryOwnPrograms::parse(std::string("local\0core.bare", 15)), std::nullopt);
    EXPECT_EQ(RepositoryOwnPrograms::parse(""), std::vector<Setting>{});
}

}  // namespace repository_own_programs_tests
