/*
 * Tests the table of TeLanguage, which finds texts by name without regard to case. The first tests
 * fill it with AddText and read it back through GetText and Names. The loading tests register
 * names before they call LoadFromIni, since loading gives new texts to registered names and adds
 * none. The last one registers again after loading, when the loaded text has to stay.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TempDir.h"
#include "quillon/lang/Language.h"

namespace {

// Copies the names in the order of the table's own list, so that a test compares order and
// spelling in one step.
std::vector<std::string> NamesOf(const TeLanguage& table) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < table.Names().Count(); ++i) names.emplace_back(table.Names()[i]);
    return names;
}

TEST(TeLanguage, FirstRegistrationOfANameWinsWhateverItsCase) {
    TeLanguage table;
    table.AddText("Close", "A");
    table.AddText("CLOSE", "B");
    table.AddText("close", "C");
    EXPECT_EQ(table.GetText("close"), "A");
    EXPECT_EQ(table.GetText("CLOSE"), "A");
    // The duplicates add no entry, and the name keeps the spelling of its first registration.
    EXPECT_EQ(NamesOf(table), std::vector<std::string>{"Close"});
}

TEST(TeLanguage, UnknownNameGivesTheEmptyText) {
    TeLanguage table;
    EXPECT_EQ(table.GetText("BefExit"), "");
    table.AddText("BefExit", "确认要退出吗？");
    // Near misses: a name one letter short or with a blank at its end must not match, so neither
    // prefixes nor trimmed names count.
    EXPECT_EQ(table.GetText("BefExi"), "");
    EXPECT_EQ(table.GetText("BefExit "), "");
    EXPECT_EQ(table.GetText(""), "");
}

// Names arrive out of order and with a duplicate in between, so a name's
// place in the sorted list differs from its text's index.
TEST(TeLanguage, EveryNameKeepsItsOwnTextAsTheListGrows) {
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"TabSheet1.Label2", "源地址"}, {"FormCaption", "Quillon工具（完全免费） V1.03.026"},
        {"DisCap", "断开连接(&U)"},      {"ConCap", "连接(&S)"},
        {"tabsheet1.label2", "dup"},      {"Unit", "个"},
        {"BefExit", "确认要退出吗？"},    {"Panel1.Label17", "正在整理，请稍候..."},
        {"A", ""},                        {"RzPageControl1.TabSheet1", "整理"},
    };
    TeLanguage table;
    for (const auto& [name, text] : texts) table.AddText(name, text);
    for (const auto& [name, text] : texts) {
        // This entry repeats the first name in another case, so its own text "dup" was refused;
        // the lookup after the loop expects the first text.
        if (name == "tabsheet1.label2") continue;
        EXPECT_EQ(table.GetText(name), text) << name;
    }
    EXPECT_EQ(table.GetText("TABSHEET1.LABEL2"), "源地址");
    const auto names = NamesOf(table);
    // Ten entries give nine names. This is an ASSERT because front and back below need a list that
    // is not empty.
    ASSERT_EQ(names.size(), texts.size() - 1);
    EXPECT_EQ(names.front(), "A");
    EXPECT_EQ(names.back(), "Unit");
}

// One file and the texts expected after loading it. The map needs an entry for each name in
// kRegistered, since the test reads it with at, which throws on a missing key.
struct LoadCase {
    const char* name;
    std::optional<std::string> file;  // nullopt: no file at the path
    const char* section;
    std::map<std::string, std::string> expected;
};

// Lets GoogleTest print a case by its name instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const LoadCase& c) { return os << c.name; }

class LoadFromIniTest : public ::testing::TestWithParam<LoadCase> {};

const std::pair<const char*, const char*> kRegistered[] = {
    {"FormCaption", "Quillon工具（完全免费） V1.03.026"},
    {"BefExit", "确认要退出吗？"},
    {"TabSheet1.Button6", "同一域名在一起输出"},
};

TEST_P(LoadFromIniTest, EveryNameTakesTheFilesValueOrTheEmptyText) {
    const LoadCase& c = GetParam();
    testsupport::TempDir dir;
    // Without a file the path still points into the fresh folder, so nothing can exist there.
    const std::string path = c.file ? dir.Write("ToolsBig5.ini", *c.file) : dir / "ToolsBig5.ini";
    TeLanguage table;
    for (const auto& [name, text] : kRegistered) table.AddText(name, text);

    // Must follow the registrations, as only names already in the table receive a value.
    table.LoadFromIni(path, c.section);

    for (const auto& [name, text] : kRegistered) EXPECT_EQ(table.GetText(name), c.expected.at(name)) << name;
    // Keys of the file that nobody registered are not added.
    EXPECT_EQ(NamesOf(table), (std::vector<std::string>{"BefExit", "FormCaption", "TabSheet1.Button6"}));
    EXPECT_EQ(table.GetText("Extra"), "");
}

// EveryKey has keys in another case, and a value whose outer blanks and quotes must go.
// OnlyBefExit also matches its section in another case, and shows that a registered name without a
// key loses its text instead of keeping it.
const LoadCase kLoads[] = {
    {"EveryKey",
     "[ToolsFrm]\nformcaption=Quillon工具（完全免費）\nBEFEXIT=  \"確定要退出嗎？\"  \n"
     "TabSheet1.Button6=同一網域一起輸出\nExtra=x\n",
     "ToolsFrm",
     {{"FormCaption", "Quillon工具（完全免費）"}, {"BefExit", "確定要退出嗎？"}, {"TabSheet1.Button6", "同一網域一起輸出"}}},
    {"OnlyBefExit", "[ToolsFrm]\nBefExit=確定要退出嗎？\n", "toolsfrm",
     {{"FormCaption", ""}, {"BefExit", "確定要退出嗎？"}, {"TabSheet1.Button6", ""}}},
    {"OtherSectionOnly", "[BaseFrm]\nBefExit=x\nFormCaption=y\n", "ToolsFrm",
     {{"FormCaption", ""}, {"BefExit", ""}, {"TabSheet1.Button6", ""}}},
    {"EmptyFile", "", "ToolsFrm", {{"FormCaption", ""}, {"BefExit", ""}, {"TabSheet1.Button6", ""}}},
    {"MissingFile", std::nullopt, "ToolsFrm", {{"FormCaption", ""}, {"BefExit", ""}, {"TabSheet1.Button6", ""}}},
};

// The case name becomes part of the test name, where GoogleTest allows only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Files, LoadFromIniTest, ::testing::ValuesIn(kLoads),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(TeLanguage, RegistrationAfterLoadingKeepsTheLoadedText) {
    testsupport::TempDir dir;
    const std::string path = dir.Write("ToolsBig5.ini", "[ToolsFrm]\nBefExit=確定要退出嗎？\n");
    TeLanguage table;
    table.AddText("BefExit", "确认要退出吗？");
    table.LoadFromIni(path, "ToolsFrm");
    // The name is taken, so this changes nothing even though its text now comes from the file.
    table.AddText("BefExit", "again");
    table.AddText("Later", "后加");
    EXPECT_EQ(table.GetText("BefExit"), "確定要退出嗎？");
    EXPECT_EQ(table.GetText("Later"), "后加");
}

}  // namespace
