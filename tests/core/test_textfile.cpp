// Text-mode reading and writing as byte-level round trips.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "textfile.h"
#include "textsink.h"

using namespace qv;

namespace {

std::vector<std::string> Lines(const std::string& bytes, size_t buf) {
    std::istringstream in(bytes);
    TextReader r(in);
    std::vector<std::string> out;
    std::string line;
    while (r.ReadLine(line, buf)) out.push_back(line);
    return out;
}

TEST(TextModeReading, DropsCarriageReturnsAnywhere) {
    EXPECT_EQ(Lines("x\r\ny", 250), (std::vector<std::string>{"x\n", "y"}));
    EXPECT_EQ(Lines("a\rb\r\r\n", 250), (std::vector<std::string>{"ab\n"}));
}

TEST(TextModeReading, CtrlZEndsTheFile) {
    EXPECT_EQ(Lines("one\ntw\x1ao\nthree\n", 250), (std::vector<std::string>{"one\n", "tw"}));
}

TEST(TextModeReading, LongLineSplitsAtBufferSize) {
    std::string line(300, 'a');
    auto got = Lines(line + "\n", 250);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], std::string(249, 'a'));
    EXPECT_EQ(got[1], std::string(51, 'a') + "\n");
    EXPECT_EQ(Lines(line + "\n", TextReader::kWholeLine), (std::vector<std::string>{line + "\n"}));
}

TEST(TextModeReading, EmptyFileAndLastLineWithoutLineFeed) {
    EXPECT_TRUE(Lines("", 250).empty());
    EXPECT_EQ(Lines("\n\nz", 250), (std::vector<std::string>{"\n", "\n", "z"}));
}

TEST(TextModeReading, NulBytesAreOrdinaryBytes) {
    std::string bytes("a\0b\n", 4);
    EXPECT_EQ(Lines(bytes, 250), (std::vector<std::string>{bytes}));
}

TEST(TextModeWriting, LineFeedBecomesCrLf) {
    EXPECT_EQ(ToTextMode("a\nb"), "a\r\nb");
    StringSink sink;
    sink.Write("a\n");
    sink.Write("\n\nb");
    EXPECT_EQ(sink.Bytes(), "a\r\n\r\n\r\nb");
}

TEST(TextModeWriting, RoundTripKeepsTheText) {
    std::string text = "COMM x\n!\n  0   6 \nlast";
    std::istringstream in(ToTextMode(text));
    TextReader r(in);
    std::string all, line;
    while (r.ReadLine(line, 250)) all += line;
    EXPECT_EQ(all, text);
}

TEST(TextModeWriting, LimitedSinkRefusesToGrowPastItsLimit) {
    StringSink sink(4);
    sink.Write("abcd");
    EXPECT_THROW(sink.Write("e"), ESinkFull);
}

}  // namespace
