// ReplacePhrase on text fields, and the whole run with recording fakes for
// the progress bar and the sound player.

#include "module1.h"
#include "reference.h"
#include "zumbrel/dictionary.h"
#include "zumbrel/engine.h"
#include "zumbrel/run.h"
#include "zumbrel/text_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zumbrel::CompressionDictionary;
using zumbrel::StringField;
using zumbrel::Module1::ReplacePhrase;

namespace {

// A string field that logs every change notification with the text it
// shows at that moment.
struct LoggedField {
    explicit LoggedField(std::string text, std::vector<std::string>& log, std::string name)
        : field(std::move(text)) {
        field.onChange = [this, &log, name] { log.push_back(name + ":" + field.Text()); };
    }
    StringField field;
};

TEST(ReplacePhrase, Cases) {
    struct Case {
        const char* name;
        std::string text;
        std::string phrase;
        std::string code;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"empty target", "", " the ", "[15 18]", ""},
        {"phrase at the very end", "to the", " the", "[15 25]", "to[15 25]"},
        {"phrase is the whole text", "...", "...", "[15 03]", "[15 03]"},
        {"runs of the phrase, text growing", "......", "...", "[15 03]", "[15 03][15 03]"},
        {"overlap: left one wins", "....", "...", "[15 03]", "[15 03]."},
        {"case variant untouched", "@the @THE @The ", "@The ", "[15 14]", "@the @THE [15 14]"},
        {"not found", "hello", "spi", "[17 FF]", "hello"},
        {"typed uppercase code kept", "[15 BD] be", " be", "[15 BD]", "[15 BD][15 BD]"},
        {"line breaks kept", "go\r\n\r\ngo", "go", "[17 C6]", "[17 C6]\r\n\r\n[17 C6]"},
        {"phrase longer than code", "You have to go", "You have", "[15 C2]", "[15 C2] to go"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        LoggedField target(c.text, log, "target");
        LoggedField scratch("previous", log, "scratch");
        ReplacePhrase(target.field, scratch.field, c.phrase, c.code);
        EXPECT_EQ(target.field.Text(), c.expected) << c.name;
        EXPECT_EQ(scratch.field.Text(), c.phrase) << c.name;

        // The scratch field always hears the phrase first; the target is
        // written only when its text changes.
        std::vector<std::string> expectedLog = {"scratch:" + c.phrase};
        if (c.expected != c.text) {
            expectedLog.push_back("target:" + c.expected);
        }
        EXPECT_EQ(log, expectedLog) << c.name;

        // A second call changes nothing but writes the scratch field again.
        log.clear();
        ReplacePhrase(target.field, scratch.field, c.phrase, c.code);
        EXPECT_EQ(target.field.Text(), c.expected) << c.name;
        EXPECT_EQ(log, std::vector<std::string>{"scratch:" + c.phrase}) << c.name;
    }
}

TEST(ReplacePhrase, ScratchIsNotifiedEvenWhenItAlreadyHoldsThePhrase) {
    std::vector<std::string> log;
    LoggedField target("abc", log, "target");
    LoggedField scratch("spi", log, "scratch");
    ReplacePhrase(target.field, scratch.field, "spi", "[17 FF]");
    EXPECT_EQ(log, std::vector<std::string>{"scratch:spi"});
}

TEST(ReplacePhrase, EachDictionaryEntryAloneMatchesTheReplaceAll) {
    // Every entry's phrase inside some text, against the plain replace-all.
    for (const auto& entry : CompressionDictionary()) {
        const std::string phrase(entry.phrase);
        const std::string text = "x" + phrase + phrase + "." + phrase.substr(1) + phrase;
        StringField target(text);
        StringField scratch;
        ReplacePhrase(target, scratch, phrase, std::string(entry.code));
        EXPECT_EQ(target.Text(), zumbrel::ReplaceAll(text, phrase, entry.code)) << entry.code;
        EXPECT_EQ(target.Text().find(phrase), std::string::npos) << entry.code;
    }
}

// Fakes that write every event into one log, so the order is checked too.
class RecordingBar : public zumbrel::ProgressBar {
public:
    explicit RecordingBar(std::vector<std::string>& log) : log_(log) {}
    float Value() const override { return value_; }
    void SetValue(float value) override {
        value_ = value;
        values.push_back(value);
        log_.push_back("bar:" + std::to_string(static_cast<int>(value)));
    }
    std::vector<float> values;

private:
    std::vector<std::string>& log_;
    float value_ = 37.0f;
};

class RecordingPlayer : public zumbrel::MediaPlayer {
public:
    explicit RecordingPlayer(std::vector<std::string>& log) : log_(log) {}
    void SetFileName(std::string_view fileName) override {
        log_.push_back("file:" + std::string(fileName));
    }
    void Play() override { log_.push_back("play"); }

private:
    std::vector<std::string>& log_;
};

struct RunResult {
    std::vector<std::string> log;
    std::vector<float> barValues;
    std::string text;
    std::string scratch;
    int targetWrites = 0;
};

RunResult RunOn(const std::string& text) {
    RunResult result;
    StringField target(text);
    StringField scratch("leftover");
    target.onChange = [&] { ++result.targetWrites; };
    scratch.onChange = [&] { result.log.push_back("scratch:" + scratch.Text()); };
    RecordingBar bar(result.log);
    RecordingPlayer player(result.log);
    zumbrel::RunCompression(target, scratch, bar, player);
    result.barValues = bar.values;
    result.text = target.Text();
    result.scratch = scratch.Text();
    return result;
}

// The sequence of events a run must produce, built from the table: the bar
// at 0, the scratch emptied, each phrase in order with the bar one higher
// after each raising entry, then 100, the sound, and 0.
std::vector<std::string> ExpectedEvents() {
    std::vector<std::string> events = {"bar:0", "scratch:"};
    int bar = 0;
    for (const auto& entry : CompressionDictionary()) {
        events.push_back("scratch:" + std::string(entry.phrase));
        if (entry.raise) {
            events.push_back("bar:" + std::to_string(++bar));
        }
    }
    events.insert(events.end(), {"bar:100", "file:Finished.wav", "play", "bar:0"});
    return events;
}

TEST(RunCompression, EventsInOrderOnEmptyText) {
    const RunResult result = RunOn("");
    EXPECT_EQ(result.log, ExpectedEvents());
    EXPECT_EQ(result.text, "");
    EXPECT_EQ(result.targetWrites, 0);
    EXPECT_EQ(result.scratch, "spi");

    std::vector<float> expectedBar = {0.0f};
    for (int k = 1; k <= 100; ++k) {
        expectedBar.push_back(static_cast<float>(k));
    }
    expectedBar.insert(expectedBar.end(), {100.0f, 0.0f});
    EXPECT_EQ(result.barValues, expectedBar);
}

TEST(RunCompression, CompressesWithOneWriteOfTheTarget) {
    const std::string text = "@The end... in the town\r\nI'm [15 01] here.";
    const RunResult result = RunOn(text);
    EXPECT_EQ(result.text, zumbrel::CompressReference(text));
    EXPECT_NE(result.text, text);
    EXPECT_EQ(result.targetWrites, 1);
    EXPECT_EQ(result.log, ExpectedEvents());

    // A second run finds nothing left to replace and leaves the target alone.
    const RunResult again = RunOn(result.text);
    EXPECT_EQ(again.text, result.text);
    EXPECT_EQ(again.targetWrites, 0);
    EXPECT_EQ(again.log, ExpectedEvents());
}

TEST(RunCompression, BarReadsBackItsOwnValue) {
    // A bar that shows a value the run did not write: the run counts on from
    // what it reads, in single precision.
    std::vector<std::string> log;
    class OffsetBar : public zumbrel::ProgressBar {
    public:
        float Value() const override { return value_ + 0.5f; }
        void SetValue(float value) override {
            value_ = value;
            values.push_back(value);
        }
        std::vector<float> values;

    private:
        float value_ = 0.0f;
    } bar;
    StringField target("x");
    StringField scratch;
    RecordingPlayer player(log);
    zumbrel::RunCompression(target, scratch, bar, player);
    ASSERT_EQ(bar.values.size(), 103u);
    EXPECT_EQ(bar.values[1], 1.5f);
    EXPECT_EQ(bar.values[2], 3.0f);
    EXPECT_EQ(bar.values[100], 150.0f);
    EXPECT_EQ(bar.values[101], 100.0f);
    EXPECT_EQ(bar.values[102], 0.0f);
}

} // namespace
