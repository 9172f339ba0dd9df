#include "page_device/host_callbacks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "page_device/page_device_fixture.h"
#include "services/ink_combination.h"
#include "support/sandbox.h"

namespace quilset {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;
using Call = test::RecordingBackEnd::OptionCall;

class ExternalCommand : public testing::Test {
protected:
    // The command's result, with the answer as the host reads it.
    std::pair<int32_t, std::string> Run(std::string_view command, int32_t capacity = 8) {
        std::array<char, 16> buffer{};
        buffer.fill('#');
        const CommandAnswer answer = RunExternalCommand(
            command.data(), static_cast<int32_t>(command.size()), &record, backEnd);
        const int32_t status = DeliverAnswer(answer, buffer.data(), &capacity);
        if (capacity == 0 && buffer[0] == '#') return {status, "(none)"};
        EXPECT_EQ(buffer[capacity], '\0');
        return {status, std::string(buffer.data(), capacity)};
    }

    test::Sandbox sandbox;
    test::RecordingBackEnd backEnd;
    int record = 0;
};

TEST_F(ExternalCommand, SetsOptionsAndAnswers) {
    StoreInkCombination(0);
    void* const host = &record;
    const struct {
        std::string_view command;
        int32_t status;
        std::string answer;
        std::vector<Call> options;
        int saves;
    } cases[] = {
        {"00", 1, "OK", {}, 1},
        {"01", 0, "OK", {}, 0},
        {"12", 1, "HCD", {}, 0},
        {"13", 0, "OK", {}, 0},
        {"A1,B3", 0, "OK", {{6, 1, 0, host}, {7, 3, 0, host}}, 0},
        // The answer is the last item's, the status the last that an item set.
        {"12,A1", 1, "OK", {{6, 1, 0, host}}, 0},
        {"A1,12", 1, "HCD", {{6, 1, 0, host}}, 0},
        {"O1728", 0, "OK", {{kOptionRollWidth, 1, 1728, host}}, 0},
        {"O0000", 0, "OK", {{kOptionRollWidth, 0, 0, host}}, 0},
        {"Ka", 0, "OK", {{kOptionAutoTurn, 10, 0, host}}, 0},
        {"Fz,G0,H1,I2,J3",
         0,
         "OK",
         {{1, 35, 0, host}, {3, 0, 0, host}, {17, 1, 0, host}, {18, 2, 0, host}, {19, 3, 0, host}},
         0},
        {"C1,D2,E3,L4,M5,N6,P7,R8,S9,T0",
         0,
         "OK",
         {{8, 1, 0, host},
          {9, 2, 0, host},
          {10, 3, 0, host},
          {21, 4, 0, host},
          {22, 5, 0, host},
          {23, 6, 0, host},
          {25, 7, 0, host},
          {26, 8, 0, host},
          {17, 9, 0, host},
          {3, 0, 0, host}},
         0},
        {"dumpengine", -1, "OK", {}, 0},
        {"dumpengine2", 0, "OK", {}, 0},
        {"Q1,A1", 0, "OK", {{6, 1, 0, host}}, 0},
        // A value that is neither a digit nor a small letter still calls its option.
        {"AZ", 0, "OK", {{6, 0, 0, host}}, 0},
        {"00,AZ", 0, "OK", {{6, 0, 0, host}}, 1},
        // Anything but a comma after an item ends the command.
        {"A1;B2", 0, "OK", {{6, 1, 0, host}}, 0},
        {"A1,", 0, "OK", {{6, 1, 0, host}}, 0},
        {"", 0, "OK", {}, 0},
    };
    for (const auto& [command, status, answer, options, saves] : cases) {
        backEnd = {};
        EXPECT_EQ(Run(command), std::pair(status, answer)) << command;
        EXPECT_THAT(backEnd.options, ElementsAreArray(options)) << command;
        EXPECT_EQ(backEnd.saves, saves) << command;
    }
}

TEST_F(ExternalCommand, TellsTheInkSet) {
    const std::pair<int32_t, std::string_view> cases[] = {
        {0, "HCD"}, {1, "PPI"}, {2, "PP2"}, {10, "HCD"}, {11, "HCD"}};
    for (const auto& [inkCombination, answer] : cases) {
        StoreInkCombination(inkCombination);
        EXPECT_EQ(Run("12"), std::pair(1, std::string(answer))) << inkCombination;
    }
}

TEST_F(ExternalCommand, ReadsNothingBeyondItsEnd) {
    // A short item after a longer command: its missing value is not the old one.
    EXPECT_EQ(Run("B3,O1728"), std::pair(0, std::string("OK")));
    backEnd = {};
    const std::string longer = "B7";
    const CommandAnswer answer = RunExternalCommand(longer.data(), 1, &record, backEnd);
    EXPECT_EQ(answer.status, 0);
    EXPECT_THAT(backEnd.options, ElementsAre(Call{kOptionMedia, 0, 0, &record}));

    // A roll width cut short sets nothing.
    for (const std::string_view command : {"O172", "O1", "O"}) {
        backEnd = {};
        EXPECT_EQ(Run(command), std::pair(0, std::string("OK"))) << command;
        EXPECT_THAT(backEnd.options, IsEmpty()) << command;
    }

    // A zero byte ends the command early.
    backEnd = {};
    const std::string withZero("A1\0,B2", 6);
    static_cast<void>(RunExternalCommand(withZero.data(), 6, &record, backEnd));
    EXPECT_THAT(backEnd.options, ElementsAre(Call{kOptionPaperSource, 1, 0, &record}));
}

TEST_F(ExternalCommand, RefusesACommandOfMoreThan99Characters) {
    std::string command = "A1";
    while (command.size() < 99) command += ",A1";
    command.resize(99);
    EXPECT_EQ(Run(command).first, 0);
    EXPECT_EQ(backEnd.options.size(), 33U);

    backEnd = {};
    command += "1";
    EXPECT_EQ(Run(command), std::pair(0, std::string()));
    EXPECT_THAT(backEnd.options, IsEmpty());
    const CommandAnswer negative = RunExternalCommand("A1", -1, &record, backEnd);
    const CommandAnswer missing = RunExternalCommand(nullptr, 2, &record, backEnd);
    EXPECT_TRUE(negative.answer.empty() && missing.answer.empty());
    EXPECT_THAT(backEnd.options, IsEmpty());
}

TEST_F(ExternalCommand, AnAnswerThatDoesNotFitIsNotGiven) {
    StoreInkCombination(0);
    EXPECT_EQ(Run("00", 1), std::pair(0, std::string("(none)")));
    EXPECT_EQ(backEnd.saves, 1) << "the command still runs";
    EXPECT_EQ(Run("00", 2), std::pair(1, std::string("OK")));
    EXPECT_EQ(Run("12", 2), std::pair(0, std::string("(none)")));
    EXPECT_EQ(Run("12", 3), std::pair(1, std::string("HCD")));
    EXPECT_EQ(Run("00", -1), std::pair(0, std::string("(none)")));

    int32_t capacity = 8;
    EXPECT_EQ(DeliverAnswer({1, "OK"}, nullptr, &capacity), 0);
    EXPECT_EQ(capacity, 0);
    EXPECT_EQ(DeliverAnswer({1, "OK"}, nullptr, nullptr), 0);
}

TEST(TrayDetails, DescribeEveryTrayUpToTheHostsCount) {
    const EngineDescription description = test::SampleEngine();
    const struct {
        int32_t inputTrays;
        int32_t tray;
        bool exists;
    } cases[] = {
        {2, 0, true},       {2, 2, true},       {2, 3, false},
        {2, -40000, true},  {0x10002, 2, true},  // only the low 16 bits count
        {0xFFFF, 0, false},                      // which are signed: -1
        {0xFFFF, -1, true},
    };
    for (const auto& [inputTrays, tray, exists] : cases) {
        EngineRecord engine{};
        engine.inputTrays = inputTrays;
        TrayDetails details{};
        details.reserved[0] = 9;
        details.level = -1;
        EXPECT_EQ(FillTrayDetails(engine, tray, description, details), exists)
            << inputTrays << ", " << tray;
        if (!exists) {
            EXPECT_EQ(details.level, -1);
            continue;
        }
        EXPECT_EQ(details.mediaWidth, 3168);
        EXPECT_EQ(details.mediaHeight, 43200);
        EXPECT_STREQ(details.mediaType, "NormalPaper");
        EXPECT_STREQ(details.mediaColor, "White");
        EXPECT_EQ(details.reserved[0], 9);
        EXPECT_EQ(details.level, 1);
    }
}

}  // namespace
}  // namespace quilset
