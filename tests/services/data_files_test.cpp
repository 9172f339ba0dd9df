/*
 * Checks how a number, the user's language and the ink combination decide which file a string or a
 * data block is read from. The fixture points the path prefix at the sandbox's printer folder
 * before each of its tests, so lookups find the files that the test writes. Language and
 * combination are changed between calls within one test, so neither may be remembered from the
 * first lookup.
 */
#include "services/data_files.h"

#include <gtest/gtest.h>

#include "services/ink_combination.h"
#include "services/string_files.h"
#include "support/sandbox.h"

namespace quilset {
namespace {

class DataFiles : public testing::Test {
protected:
    // The sandbox member is already constructed when this body runs, so its printer folder can be
    // used here.
    DataFiles() { SetPathPrefix(sandbox.Printer().Prefix()); }

    test::Sandbox sandbox;
};

// Entries count from 1, and text outside quotes is skipped. A doubled quote stands for one quote
// character. An entry that never closes ends at its last quote, so the text after it is lost;
// entry 0 is an empty text and not a missing one.
TEST(StringEntries, AreTheQuotedTexts) {
    const struct {
        std::string_view text;
        int32_t entry;
        std::optional<std::string> expected;
    } cases[] = {
        {R"(x "a""b", "c")", 1, R"(a"b)"},
        {R"(x "a""b", "c")", 2, "c"},
        {R"(x "a""b", "c")", 3, std::nullopt},
        {R"("" "c")", 1, ""},
        {R"("" "c")", 2, "c"},
        {R"("a" "b""never closed)", 2, R"(b")"},
        {R"("a" "b""never closed)", 3, std::nullopt},
        {R"("a")", 0, ""},
    };
    for (const auto& [text, entry, expected] : cases) {
        EXPECT_EQ(FindStringEntry(text, entry), expected) << text << ", entry " << entry;
    }
}

TEST_F(DataFiles, TheSharedStringFileOfTheUsersLanguageComesFirstAndAlone) {
    constexpr StringFile kFile{1008};
    sandbox.Printer().WriteStrings(1008, {"own", "second"});
    test::WriteText(sandbox.HostFolder() / "startup/Common_res/STR/F/STR01008", R"("shared")");
    // The shared file exists already, but in folder F, which is not the one for the language the
    // sandbox starts with.
    EXPECT_EQ(GetStringEntry(kFile, 1), "own");

    // LC_ALL outranks LC_MESSAGES, which outranks LANG, so it has to go before fr_CA can win over
    // de_DE.
    sandbox.SetEnvironment("LC_ALL", std::nullopt);
    sandbox.SetEnvironment("LANG", "de_DE.UTF-8");
    sandbox.SetEnvironment("LC_MESSAGES", "fr_CA");
    EXPECT_EQ(GetStringEntry(kFile, 1), "shared");
    // The printer's own file does have a second entry, but once a shared file is found no other is
    // searched.
    EXPECT_EQ(GetStringEntry(kFile, 2), std::nullopt);
    EXPECT_EQ(GetStringEntry(StringFile{1009}, 1), std::nullopt);
}

TEST_F(DataFiles, TheLanguageLetterFollowsTheUsersLanguage) {
    // The language part alone decides, not the country or the encoding. Russian has no letter of
    // its own here and falls back to E.
    const std::pair<const char*, const char*> cases[] = {
        {"C", "E"},     {"en_GB.UTF-8", "E"}, {"ru_RU", "E"},
        {"fr_CH", "F"}, {"de_AT.UTF-8", "G"}, {"es", "S"},
        {"it_IT", "I"}, {"ja_JP.eucJP", "J"}, {"pt_BR", "P"},
    };
    for (const auto& [locale, letter] : cases) {
        sandbox.SetEnvironment("LC_ALL", locale);
        EXPECT_EQ(StringFileBase("root"), std::string(R"(root_res\STR\)") + letter + R"(\STR00000)")
            << locale;
    }
    sandbox.SetEnvironment("LC_ALL", "C");
    EXPECT_EQ(BuildDataPath(DataFile::kStringFileBase, "p"), R"(p_res\STR\E\STR00000)");
}

TEST(PathNumbers, OverwriteTheTemplateOrAreRefused) {
    std::string path = "STR00000";
    // The second number overwrites the first in place, padded with zeros to the five digits of the
    // template.
    EXPECT_TRUE(SetPathNumber(path, 0) && SetPathNumber(path, 5003));
    EXPECT_EQ(path, "STR05003");

    path = "000.BIN";
    // The template has room for three characters. 1014 needs four and is refused; in -7 the sign
    // takes one, and the padding goes in front of it.
    EXPECT_FALSE(SetBinNumber(path, 1014));
    EXPECT_TRUE(SetBinNumber(path, -7));
    EXPECT_EQ(path, "0-7.BIN");
}

TEST_F(DataFiles, TheInkCombinationChoosesTheBlocks) {
    const printer_data::PrinterFolder& printer = sandbox.Printer();
    printer.WriteFileLists();
    printer.WriteDataBlock(printer_data::InkSet::kStandard, 1001, AsBytes("standard"));
    printer.WriteDataBlock(printer_data::InkSet::kAlternate, 1001, AsBytes("alternate"));

    // 0 and 10 lead to the standard set, 1 and 11 to the alternate one. 5 belongs to neither, so
    // no text is loaded, though the number itself is still stored.
    const std::pair<int32_t, std::string_view> cases[] = {
        {0, "standard"}, {10, "standard"}, {1, "alternate"}, {11, "alternate"}, {5, ""}};
    for (const auto& [combination, expected] : cases) {
        StoreInkCombination(combination);
        EXPECT_EQ(AsText(LoadDataBlock(1001)), expected) << combination;
        EXPECT_EQ(LoadInkCombination(), combination);
    }
}

}  // namespace
}  // namespace quilset
